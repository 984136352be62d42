// The page's static files: avatar, flag and medal sprite sheets made from the packaged art, the
// night sky behind the page, and the stylesheet that places every sprite.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace aranea::ranking_server::web {

struct StaticFile {
    std::shared_ptr<const std::string> plain;
    std::shared_ptr<const std::string> gzip;   // null when compressing does not pay (pictures)
    std::string etag;                          // quoted digest of plain
    const char* type = "application/octet-stream";
};

// Grid of a sprite sheet: cells of cell_w x cell_h, columns a row, count cells.
struct SheetGrid {
    int cell_w, cell_h, columns, count;
    int rows() const { return (count + columns - 1) / columns; }
};

inline constexpr SheetGrid kAvatarGrid{80, 80, 8, 64};
inline constexpr SheetGrid kFlagGrid{48, 32, 17, 204};
inline constexpr SheetGrid kMedalGrid{48, 48, 4, 4};   // none, bronze, silver, gold

// Avatars, flags and the sky are painted art: JPEG, laid on the rows' colour (the page crops
// avatars round and shows flags whole, so nothing shows through). Medals keep their clear edge.
enum class SheetFormat { jpeg, png };
inline constexpr unsigned char kSheetBackdrop[3] = {0x1b, 0x1a, 0x24};
inline constexpr int kJpegQuality = 85;

class ArtPack {
public:
    // Reads the art under art_dir ("<assets>/art") once. A picture that cannot be read leaves
    // its cell clear and is counted in missing(); the page still works without pictures.
    explicit ArtPack(const std::string& art_dir);

    // The file served at /web/<name>, or null.
    const StaticFile* file(const std::string& name) const;
    int missing() const { return missing_; }

private:
    std::map<std::string, StaticFile> files_;
    int missing_ = 0;
};

// The pictures in files laid out on grid, each scaled into its cell keeping its shape, encoded
// as format; missing counts the files that could not be read. Empty when encoding fails.
std::string build_sheet(const std::vector<std::string>& files, const SheetGrid& grid, SheetFormat format,
                        int& missing);

// The stylesheet: the page's look plus one class a sprite (.a0.., .f0.., .m0..).
std::string stylesheet();

}  // namespace aranea::ranking_server::web
