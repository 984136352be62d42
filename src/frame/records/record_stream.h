// The score record DatosAGuardar as the binary object stream stored in every score file.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/status.h"

namespace aranea::frame {

// The stored record: best score and trophy count (always 0 in a level file).
struct DatosAGuardar {
    std::int32_t puntuacionMaxima = 0;
    std::int32_t cantidadtrofeos = 0;
    bool operator==(const DatosAGuardar&) const = default;
};

// Name of the library that defines the record class, written into every stream we produce.
inline constexpr std::string_view kRecordLibraryName =
    "Aranea, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";

// Name of the record class, and of its two members, as they appear in the stream.
inline constexpr std::string_view kRecordClassName = "DatosAGuardar";
inline constexpr std::string_view kMemberBest = "puntuacionMaxima";
inline constexpr std::string_view kMemberTrophies = "cantidadtrofeos";

// The complete stream of one record: header, library, class with its two Int32 members,
// the two values and the end marker, all little-endian. Root id 1, library id 2.
std::string encode_record(std::int32_t puntuacionMaxima, std::int32_t cantidadtrofeos,
                          std::string_view library_name = kRecordLibraryName);

// Reads one record back. Takes the members by name from the class named "DatosAGuardar";
// any library name, any consistent ids and any member order are accepted, and bytes after the
// end record are ignored. A truncated, damaged or foreign stream fails with the reason and the
// byte offset; never reads past the end.
core::Result<DatosAGuardar> decode_record(std::string_view bytes);

}  // namespace aranea::frame
