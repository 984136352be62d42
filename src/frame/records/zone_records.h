// The five multiplayer zone score files and the rule by which a match result updates them.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "frame/records/score_files.h"

namespace aranea::frame {

class ZoneRecords {
public:
    // The files live in data_dir (no trailing slash).
    explicit ZoneRecords(std::string data_dir);

    // Values of the file last read or written, its path, and the zone of the current match.
    std::int32_t puntuacionMaxima = 0;
    std::int32_t cantidadtrofeos = 0;
    std::string rutaArchivo;
    int num_scena = 0;

    // Both fields from the file at rutaArchivo; zeros when it is missing or damaged.
    void Cargar();
    // Replaces the file at rutaArchivo with the two fields; a failure is logged and returned.
    core::Status Guardar();
    // Best score of a zone 1 to 5; any other zone gives 0 and touches no file.
    std::int32_t cargarpuntos(int zone);
    // Writes zeros into the zone's file, creating it.
    void ponercero(int zone);
    // Applies a match result (trophies 0 or 1) to the file of num_scena. True when the score
    // is a new best and nickname is not "Player": the caller then uploads this zone's values.
    bool resultadojuego(int score, int trophies, std::string_view nickname);
    // Loads the zone's file for a pending upload; the values to send are in the fields.
    void actualizarRanking(int zone);

    const ScoreFiles& files() const { return files_; }
private:
    ScoreFiles files_;
};

}  // namespace aranea::frame
