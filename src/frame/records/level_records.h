// The six single-player level record files: one per zone (1, 2) and difficulty level (1 to 3).
#pragma once
#include <cstdint>
#include <string>

#include "frame/records/score_files.h"

namespace aranea::frame {

class LevelRecords {
public:
    // The files live in data_dir (no trailing slash).
    explicit LevelRecords(std::string data_dir);

    // Best score of the file last read or written, its path, and the current zone and level.
    std::int32_t puntuacionMaxima = 0;
    std::string rutaArchivo;
    int num_scena = 0;
    int num_nivel = 0;

    // puntuacionMaxima from the file at rutaArchivo; 0 when it is missing or damaged.
    void Cargar();
    // Replaces the file at rutaArchivo with puntuacionMaxima and a trophy count of 0.
    core::Status Guardar();
    // Stores score for num_scena 1 or 2 at num_nivel when it beats the stored best; any other
    // zone changes nothing.
    void resultadolocal(int score);
    // Best of num_scena and num_nivel; a zone other than 1 reads the zone-2 family.
    std::int32_t record();
    // Best of a zone and level; a zone other than 1 reads the zone-2 family.
    std::int32_t recordNiveles(int zone, int level);
    // Best of zone 1 at the expert level.
    std::int32_t puntuacioncampo1();
    // Writes 0 into the file of zone 1 or 2 at level; any other zone changes nothing.
    void ponercero(int zone, int level);

    const ScoreFiles& files() const { return files_; }
private:
    void choose(LevelFamily family, int level);
    ScoreFiles files_;
};

}  // namespace aranea::frame
