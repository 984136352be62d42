// The seat file this running game owns among the games that share one data directory. Each
// game holds a lock on its own file while it runs (the system lets it go when the game ends or
// crashes), so no running game reads or writes another's seat, and a game started again takes
// the seat a stopped game of the same player left.
#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "multiplayer/asiento.h"

namespace aranea::multiplayer {

struct ArchivoAsientoTunables {
    static constexpr int files = 16;  // seat files in one data directory: games running at once
};

class ArchivoAsiento {
public:
    // Takes a seat file nobody holds in dir: first one whose stored seat is of player (or names
    // no player), else the first with no seat stored, else the first free one. nullptr when
    // every file is held or the directory cannot be written.
    static std::unique_ptr<ArchivoAsiento> tomar(const std::filesystem::path& dir, const std::string& player);
    // As tomar, in the game's data directory.
    static std::unique_ptr<ArchivoAsiento> tomar(const std::string& player);
    // Players of the games now holding a seat file in dir (the data directory when empty).
    static std::vector<std::string> en_uso(const std::filesystem::path& dir = {});
    ~ArchivoAsiento();  // lets the file go (its seat stays for a later start)
    ArchivoAsiento(const ArchivoAsiento&) = delete;
    ArchivoAsiento& operator=(const ArchivoAsiento&) = delete;

    // The seat file's path ("seat.json" first, as single-file installs had it, then "seat-N.json").
    const std::filesystem::path& ruta() const { return ruta_; }
    bool guardar(const Asiento& a) const { return a.guardar(ruta_); }
    std::optional<Asiento> leer() const { return Asiento::leer(ruta_); }
    // The match is over or left for good: nothing to return to.
    void olvidar() const;

    // The path of seat file k of dir (tests).
    static std::filesystem::path ruta_de(const std::filesystem::path& dir, int k);

private:
    ArchivoAsiento(std::filesystem::path ruta, int lock_fd) : ruta_(std::move(ruta)), fd_(lock_fd) {}
    std::filesystem::path ruta_;
    int fd_ = -1;  // open lock file, locked
};

}  // namespace aranea::multiplayer
