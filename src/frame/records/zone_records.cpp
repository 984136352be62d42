/*
 * Keeps a best score and a trophy count per zone. Operations first point rutaArchivo at a zone's
 * file, then move values between it and the two shared fields, where callers find them afterwards.
 */
#include "frame/records/zone_records.h"

#include <algorithm>
#include <limits>

namespace aranea::frame {

ZoneRecords::ZoneRecords(std::string data_dir) : files_(std::move(data_dir)) {}

void ZoneRecords::Cargar() {
    const DatosAGuardar r = files_.load(rutaArchivo);
    puntuacionMaxima = r.puntuacionMaxima;
    cantidadtrofeos = r.cantidadtrofeos;
}

core::Status ZoneRecords::Guardar() {
    return files_.save(rutaArchivo, DatosAGuardar{puntuacionMaxima, cantidadtrofeos});
}

std::int32_t ZoneRecords::cargarpuntos(int zone) {
    // An out-of-range zone returns before rutaArchivo and the fields are touched.
    if (zone < 1 || zone > 5) return 0;
    rutaArchivo = files_.path(ScoreFiles::zone_file(zone));
    Cargar();
    return puntuacionMaxima;
}

void ZoneRecords::ponercero(int zone) {
    rutaArchivo = files_.path(ScoreFiles::zone_file(zone));
    puntuacionMaxima = 0;
    cantidadtrofeos = 0;
    (void)Guardar();  // logged by the file layer; the reset has no other outcome to report
}

// Trophies add up whether or not the score is a new best. The sum is made in 64 bits and clamped,
// so 2147483640 + 10 becomes 2147483647.
bool ZoneRecords::resultadojuego(int score, int trophies, std::string_view nickname) {
    rutaArchivo = files_.path(ScoreFiles::zone_file(num_scena));
    Cargar();
    // A trophy count kept for years must not wrap into a negative number.
    const auto grown = std::clamp<std::int64_t>(std::int64_t(cantidadtrofeos) + trophies,
                                                std::numeric_limits<std::int32_t>::min(),
                                                std::numeric_limits<std::int32_t>::max());
    bool upload = false;
    if (puntuacionMaxima < score) {
        puntuacionMaxima = score;
        cantidadtrofeos = std::int32_t(grown);
        // A best under the name "Player" is stored like any other but not reported for upload.
        upload = nickname != "Player";
    } else {
        cantidadtrofeos = std::int32_t(grown);
    }
    (void)Guardar();
    return upload;
}

void ZoneRecords::actualizarRanking(int zone) {
    // Leaves num_scena alone, so reading another zone does not change where the next result goes.
    rutaArchivo = files_.path(ScoreFiles::zone_file(zone));
    Cargar();
}

}  // namespace aranea::frame
