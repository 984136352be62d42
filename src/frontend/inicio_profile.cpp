// Inicio: nickname registration and change with the ranking service, avatar and flag grids.
#include "frame/check_internet.h"
#include "frontend/inicio.h"
#include "frontend/item.h"
#include "frontend/item_avat.h"
#include "frontend/lista_avatar.h"
#include "frontend/lista_bandera.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/preferences.h"
#include "platform/core/world.h"
#include "platform/http/client.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/text.h"
#include "ranking/ranking_protocol.h"

namespace aranea::frontend {
namespace {

// A missing CheckInternet instance counts as offline, so callers take their no-internet branch
// instead of reading through null.
bool online() {
    auto* ci = frame::CheckInternet::HayInternet;
    return ci && ci->siinternet;
}

void set_text(const Inicio::TextRef& t, std::string s) {
    if (t) t->text = std::move(s);
}

void set_color(const Inicio::TextRef& t, render::Color c) {
    if (t) t->color = c;
}

void pressable(const core::Ref<ui::Button>& b, bool on) {
    if (b) b->interactable = on;
}

std::string typed(const core::Ref<ui::InputField>& f) { return f ? f->text() : std::string(); }

void empty_field(const core::Ref<ui::InputField>& f) {
    if (f) f->set_text("");
}

constexpr render::Color kRed{1, 0, 0, 1};
constexpr render::Color kGrey{0.5f, 0.5f, 0.5f, 1};

}  // namespace

// Rejects the empty string and exactly two spellings of the placeholder name. The comparison is
// case-sensitive and nothing is trimmed, so "PLAYER" and "Player1" both pass.
bool Inicio::nombre_valido(const std::string& name) {
    return !name.empty() && name != "Player" && name != "player";
}

// Also the way back after a rejected name or a failed registration: when online it reopens the
// panel with an empty field and turns the save button, which Savenuevo switched off, on again.
void Inicio::nuevoNickname() {
    CerrarPanel();
    if (online()) {
        PanelAbierto = "nuevonick";
        AbrirPanel();
        set_text(TexNiknuevo, "Enter Your Nickname");
        empty_field(NickName1);
        pressable(botonsavenuevo, true);
    } else {
        PanelAbierto = "PanelnoInternet";
        AbrirPanel();
    }
}

// The button goes off first so that a second press does not start another request while one is
// pending. Clearing swchangeNick drops an earlier answer that resultado_nick has not handled yet.
// The typed name waits in myNickName until savename stores it.
void Inicio::Savenuevo() {
    pressable(botonsavenuevo, false);
    swchangeNick = false;
    myNickName = typed(NickName1);
    if (nombre_valido(myNickName)) {
        start_sequence(alta(myNickName));
    } else {
        set_color(TexEnternuevo, kRed);
        nuevoNickname();
    }
}

void Inicio::Salirnuevo() {
    CerrarPanel();
    PanelAbierto = "PanelnoNick";
    AbrirPanel();
}

void Inicio::CancelarnoNick() {
    CerrarPanel();
    nuevoNickname();
}

void Inicio::SalirNoNick() {
    auto& prefs = core::Preferences::current();
    prefs.set_string("NickName", "Player");
    nickname = prefs.get_string("NickName");
    set_text(Tex_nombre, nickname);
    CerrarPanel();
    Principal();
}

void Inicio::ModifiNickname() {
    if (!online()) {
        CerrarPanel();
        PanelAbierto = "PanelnoInternet";
        AbrirPanel();
        return;
    }
    const std::string stored = core::Preferences::current().get_string("NickName");
    // The placeholder means no nickname was registered, so there is nothing to rename and the
    // registration panel opens instead.
    if (stored == "Player") {
        nuevoNickname();
        return;
    }
    set_text(TexNikmodifi1, stored);
    set_text(TexNikmodifi, " Enter new nickname");
    empty_field(NickName2);
    CerrarPanel();
    PanelAbierto = "modifinick";
    AbrirPanel();
    pressable(botonsavemodifi, true);
}

// Follows the same path as Savenuevo, but the request carries two names, the stored one and the
// typed one. The preference keeps the old name until savename runs, so a refused rename leaves it
// in place.
void Inicio::Savemodifi() {
    pressable(botonsavemodifi, false);
    swchangeNick = false;
    myNickName = typed(NickName2);
    if (nombre_valido(myNickName)) {
        start_sequence(modifi(core::Preferences::current().get_string("NickName"), myNickName));
    } else {
        set_color(TexEntermodifi, kRed);
        ModifiNickname();
    }
}

void Inicio::Salirmodifi() {
    set_color(TexEntermodifi, kGrey);
    CerrarPanel();
    Principal();
}

core::Sequence Inicio::alta(std::string name) {
    return nick_request(ranking::register_url(ranking::base_address(), name, core::Preferences::current().install_secret()), 1);
}

core::Sequence Inicio::modifi(std::string name, std::string namenew) {
    return nick_request(
        ranking::rename_url(ranking::base_address(), name, namenew, core::Preferences::current().install_secret()), 2);
}

// Shared by alta (kind 1) and modifi (kind 2); the kind stays in enterModifi so that
// resultado_nick knows which panel to reopen. controlsave starts at 0 and keeps that value when
// there is no client or take yields nothing, which resultado_nick reports as "Connection error".
core::Sequence Inicio::nick_request(std::string url, int kind) {
    controlsave = 0;
    enterModifi = kind;
    auto* client = world().system<http::Client>();
    if (client) {
        ++requests_in_flight_;
        http::RequestId id = client->get(url);
        co_await core::wait_until([client, id] { return client->is_done(id); });
        --requests_in_flight_;
        if (auto r = client->take(id)) controlsave = ranking::nickname_answer(*r);
    } else {
        core::log_warning("menu", "no HTTP client in this world; the nickname request fails");
    }
    // Raised last, once controlsave has its final value: resultado_nick acts on this flag and
    // would otherwise take the initial 0 for a failed connection.
    swchangeNick = true;
}

// Turns a finished request into the next panel. It returns at once until nick_request raises
// swchangeNick, and every branch lowers the flag again, so one answer is handled once.
void Inicio::resultado_nick() {
    if (!swchangeNick) return;
    const char* message = nullptr;
    switch (controlsave) {
        case 1:
            swchangeNick = false;
            savename();
            return;
        case 2: message = "NickName already exists"; break;
        case 3: message = "The action could not be performed"; break;
        default: message = "Connection error"; break;
    }
    set_text(Texerrornuevo, message);
    set_text(Texerrormodifi, message);
    swchangeNick = false;
    // Runs beside the menu: the message is already set when the panel reopens below, and
    // aviso_error blanks it after the notice time.
    start_sequence(aviso_error());
    if (enterModifi == 1) nuevoNickname();
    else ModifiNickname();
}

core::Sequence Inicio::aviso_error() {
    co_await core::wait_seconds(MenuTunables::notice_clear);
    set_text(Texerrornuevo, "");
    set_text(Texerrormodifi, "");
}

// Reached when the service answered 1. This is where the accepted name enters the preferences, and
// actualizar then asks for a new ranking download.
void Inicio::savename() {
    auto& prefs = core::Preferences::current();
    prefs.set_string("NickName", myNickName);
    nickname = prefs.get_string("NickName");
    set_text(Tex_nombre, nickname);
    actualizar();
    CerrarPanel();
    Principal();
}

void Inicio::entraravatares() {
    CerrarPanel();
    PanelAbierto = "Panelavatar";
    AbrirPanel();
}

// Reads the stored index back so that the picture and indexavat agree with the preference. Without
// a stored "Avatar" both stay as they are.
void Inicio::Saliravatares() {
    CerrarPanel();
    Principal();
    auto& prefs = core::Preferences::current();
    if (prefs.has_key("Avatar")) {
        indexavat = prefs.get_int("Avatar");
        if (mAvatar) mAvatar->sprite = avatar_sprite(indexavat);
    }
}

void Inicio::Avatarseleccionada(int id_avatar) {
    if (mAvatar) mAvatar->sprite = avatar_sprite(id_avatar);
    // Has to be stored before Saliravatares, which reads the key back and would otherwise restore
    // the previous picture.
    core::Preferences::current().set_int("Avatar", id_avatar);
    Saliravatares();
}

void Inicio::Sinavatar() { Avatarseleccionada(0); }

void Inicio::entrarbanderas() {
    CerrarPanel();
    PanelAbierto = "Panelbanderas";
    AbrirPanel();
}

void Inicio::Salirbanderas() {
    CerrarPanel();
    Principal();
}

// Sets indexbandera directly, where the avatar path gets its index by reading the preference back.
void Inicio::Banderaseleccionada(int id_bandera) {
    if (Flag) Flag->sprite = flag_sprite(id_bandera);
    core::Preferences::current().set_int("Banderas", id_bandera);
    indexbandera = id_bandera;
    CerrarPanel();
    Principal();
}

void Inicio::Sinbandera() { Banderaseleccionada(0); }

// Builds one cell per flag under the grid, with Ids 0 to 203. Each call adds a full set and
// removes none, so it is meant for an empty grid.
void Inicio::GenerateItemsB() {
    if (!item || !grid) return;
    for (int i = 0; i < kFlagCount; ++i) {
        core::Object* cell = world().instantiate(*item, glm::vec3(0), glm::quat(1, 0, 0, 0), &grid->object());
        cell->transform().set_local_position(glm::vec3(0));
        // The Id must match the index given to flag_sprite: the cell shows it as its label and
        // hands it to Banderaseleccionada when pressed.
        if (auto* it = cell->get<Item>()) it->Id = i;
        if (auto* img = cell->get<ui::Image>()) {
            img->sprite = flag_sprite(i);
            ponerbandera = img;
        }
    }
    if (scrollRect) scrollRect->set_normalized_position({1.0f, scrollRect->normalized_position().y});
}

// Avatar counterpart of GenerateItemsB, with Ids 0 to 63 that come back through
// Avatarseleccionada.
void Inicio::GenerateItemsA() {
    if (!itemav || !gridav) return;
    for (int i = 0; i < kAvatarCount; ++i) {
        core::Object* cell = world().instantiate(*itemav, glm::vec3(0), glm::quat(1, 0, 0, 0), &gridav->object());
        cell->transform().set_local_position(glm::vec3(0));
        if (auto* it = cell->get<ItemAvat>()) it->Id = i;
        if (auto* img = cell->get<ui::Image>()) img->sprite = avatar_sprite(i);
    }
    if (scrollRectav) scrollRectav->set_normalized_position({1.0f, scrollRectav->normalized_position().y});
}

}  // namespace aranea::frontend
