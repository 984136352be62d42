#include "multiplayer/archivo_asiento.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <vector>

#include "platform/core/files.h"
#include "platform/core/log.h"

namespace aranea::multiplayer {
namespace {

// The lock lives in a file of its own: the seat file is replaced whole on every write.
int lock_file(const std::filesystem::path& seat) {
    const std::string path = seat.string() + ".lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

std::filesystem::path ArchivoAsiento::ruta_de(const std::filesystem::path& dir, int k) {
    return dir / (k == 0 ? std::string("seat.json") : "seat-" + std::to_string(k) + ".json");
}

std::unique_ptr<ArchivoAsiento> ArchivoAsiento::tomar(const std::string& player) {
    return tomar(std::filesystem::path(core::DataDir::path()), player);
}

std::unique_ptr<ArchivoAsiento> ArchivoAsiento::tomar(const std::filesystem::path& dir, const std::string& player) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // Every file nobody holds is held for the choice, then all but the chosen one let go.
    struct Libre {
        int k, fd;
        int rank;  // 0 this player's seat, 1 no seat stored, 2 another player's seat
    };
    std::vector<Libre> libres;
    for (int k = 0; k < ArchivoAsientoTunables::files; ++k) {
        const int fd = lock_file(ruta_de(dir, k));
        if (fd < 0) continue;
        const auto a = Asiento::leer(ruta_de(dir, k));
        const int rank = !a ? 1 : (a->jugador.empty() || a->jugador == player) ? 0 : 2;
        libres.push_back({k, fd, rank});
    }
    const Libre* best = nullptr;
    for (const auto& l : libres)
        if (!best || l.rank < best->rank) best = &l;
    std::unique_ptr<ArchivoAsiento> taken;
    for (const auto& l : libres) {
        if (&l == best) {
            // The holder's player, for games starting beside it on the folder.
            const bool told = ::ftruncate(l.fd, 0) == 0 &&
                              ::pwrite(l.fd, player.data(), player.size(), 0) == ssize_t(player.size());
            if (!told) core::log_warning("rooms", "a seat file's lock does not say its player: a second game may take the same name");
            taken.reset(new ArchivoAsiento(ruta_de(dir, l.k), l.fd));
        } else {
            ::close(l.fd);
        }
    }
    return taken;
}

std::vector<std::string> ArchivoAsiento::en_uso(const std::filesystem::path& where) {
    const std::filesystem::path dir = where.empty() ? std::filesystem::path(core::DataDir::path()) : where;
    std::vector<std::string> out;
    for (int k = 0; k < ArchivoAsientoTunables::files; ++k) {
        const std::string path = ruta_de(dir, k).string() + ".lock";
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
            char name[128];
            const ssize_t n = ::pread(fd, name, sizeof name, 0);
            if (n > 0) out.emplace_back(name, std::size_t(n));
        }
        ::close(fd);
    }
    return out;
}

ArchivoAsiento::~ArchivoAsiento() {
    if (fd_ >= 0) ::close(fd_);
}

void ArchivoAsiento::olvidar() const {
    std::error_code ec;
    std::filesystem::remove(ruta_, ec);
}

}  // namespace aranea::multiplayer
