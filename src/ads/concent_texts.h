// The consent dialog's eleven labels in each of its eleven languages.
#pragma once
#include <array>
#include <string_view>

namespace aranea::ads {

// The languages in the order of the language list.
enum class Lengua { Ingles, Frances, Italiano, Aleman, Bulgaria, Grecia, espanol, portugal, polonia, Sueco, Dinamarca };
inline constexpr int kLenguas = 11;

struct ConcentTexts {
    std::string_view nativo;     // the language's own name, on its button in the list
    std::string_view b_idioma;   // the language's English name, on the language button
    std::string_view titulo;
    std::string_view continuar;  // accept
    std::string_view cancelar;   // decline
    std::string_view texto3;     // what personalised adverts are
    std::string_view texto2;     // age statement (15)
    std::string_view texto4;     // what declining means
    std::string_view texto7;     // exit question
    std::string_view texto8;     // the terms toggle
    std::string_view Salir;      // exit
    std::string_view NoSalir;    // cancel the exit
};

// UTF-8 texts of one language.
const ConcentTexts& textos(Lengua l);
// Every language in list order.
const std::array<Lengua, kLenguas>& lenguas();
// The language of a device language name ("Spanish", as the device reports it); English for
// a language the dialog does not have.
Lengua lengua_de(std::string_view device_language);

}  // namespace aranea::ads
