/*
 * Keeps a best score per zone and level, each pair in its own file. Zone and level choose
 * rutaArchivo, then Cargar fills puntuacionMaxima from it or Guardar writes it back. Even a plain
 * query moves both fields to the file it read, so a bare Guardar afterwards would write there.
 */
#include "frame/records/level_records.h"

namespace aranea::frame {

LevelRecords::LevelRecords(std::string data_dir) : files_(std::move(data_dir)) {}

void LevelRecords::choose(LevelFamily family, int level) {
    rutaArchivo = files_.path(ScoreFiles::level_file(family, level));
}

void LevelRecords::Cargar() { puntuacionMaxima = files_.load(rutaArchivo).puntuacionMaxima; }

core::Status LevelRecords::Guardar() { return files_.save(rutaArchivo, DatosAGuardar{puntuacionMaxima, 0}); }

void LevelRecords::resultadolocal(int score) {
    if (num_scena != 1 && num_scena != 2) return;
    choose(num_scena == 1 ? LevelFamily::zone1 : LevelFamily::zone2, num_nivel);
    Cargar();
    // Strictly greater: with 500 stored, 500 writes nothing and 501 replaces the file. A missing
    // file reads as 0, so a score of 0 creates none.
    if (puntuacionMaxima < score) {
        puntuacionMaxima = score;
        (void)Guardar();  // logged by the file layer
    }
}

std::int32_t LevelRecords::record() { return recordNiveles(num_scena, num_nivel); }

std::int32_t LevelRecords::recordNiveles(int zone, int level) {
    choose(zone == 1 ? LevelFamily::zone1 : LevelFamily::zone2, level);
    Cargar();
    return puntuacionMaxima;
}

std::int32_t LevelRecords::puntuacioncampo1() { return recordNiveles(1, 3); }

void LevelRecords::ponercero(int zone, int level) {
    if (zone != 1 && zone != 2) return;
    choose(zone == 1 ? LevelFamily::zone1 : LevelFamily::zone2, level);
    puntuacionMaxima = 0;
    (void)Guardar();
}

}  // namespace aranea::frame
