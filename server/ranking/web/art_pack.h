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
    std::shared_ptr<const std::string> gzip;   // null when compressing does not pay (PNG)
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

// A PNG of the pictures in files laid out on grid, each scaled into its cell keeping its shape;
// missing counts the files that could not be read. Empty when encoding fails.
std::string build_sheet(const std::vector<std::string>& files, const SheetGrid& grid, int& missing);

// The stylesheet: the page's look plus one class a sprite (.a0.., .f0.., .m0..).
std::string stylesheet();

}  // namespace aranea::ranking_server::web
