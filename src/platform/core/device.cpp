/*
 * Holds the device state as process-wide variables and passes requests on to SDL or to installed
 * handlers. The window side pushes in the size, dpi and back key, and the game reads them back
 * through plain getters. Headless mode, the initial state, keeps the screen saver and address
 * calls away from SDL while still recording what was asked. Nothing here takes a lock, so callers
 * on several threads need their own ordering.
 */
#include "platform/core/device.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>

#include "platform/core/log.h"

namespace aranea::core {
namespace {
std::string g_language_override;
int g_w = 1280, g_h = 720;
float g_dpi = 96.0f;
bool g_keep_awake = false;
bool g_headless = true;
bool g_back = false;
bool g_quit = false;
std::vector<std::string> g_opened;
std::function<void()> g_quit_handler;
std::function<void(int, int)> g_resolution_handler;
}  // namespace

std::string Device::language_name(const std::string& code) {
    static const std::map<std::string, std::string> names = {
        {"af", "Afrikaans"}, {"ar", "Arabic"}, {"eu", "Basque"}, {"be", "Belarusian"},
        {"bg", "Bulgarian"}, {"ca", "Catalan"}, {"zh", "Chinese"}, {"cs", "Czech"},
        {"da", "Danish"}, {"nl", "Dutch"}, {"en", "English"}, {"et", "Estonian"},
        {"fo", "Faroese"}, {"fi", "Finnish"}, {"fr", "French"}, {"de", "German"},
        {"el", "Greek"}, {"he", "Hebrew"}, {"hu", "Hungarian"}, {"is", "Icelandic"},
        {"id", "Indonesian"}, {"it", "Italian"}, {"ja", "Japanese"}, {"ko", "Korean"},
        {"lv", "Latvian"}, {"lt", "Lithuanian"}, {"nb", "Norwegian"}, {"no", "Norwegian"},
        {"pl", "Polish"}, {"pt", "Portuguese"}, {"ro", "Romanian"}, {"ru", "Russian"},
        {"sr", "SerboCroatian"}, {"hr", "SerboCroatian"}, {"sk", "Slovak"}, {"sl", "Slovenian"},
        {"es", "Spanish"}, {"sv", "Swedish"}, {"th", "Thai"}, {"tr", "Turkish"},
        {"uk", "Ukrainian"}, {"vi", "Vietnamese"},
    };
    // Only the leading letters count, in lower case: "pt-BR" gives "pt" and so Portuguese,
    // "ru_RU.UTF-8" gives "ru" and so Russian. An empty code finds no entry and yields "Unknown".
    std::string c;
    for (char ch : code) {
        if (!std::isalpha(static_cast<unsigned char>(ch))) break;
        c.push_back(char(std::tolower(static_cast<unsigned char>(ch))));
    }
    auto it = names.find(c);
    return it == names.end() ? "Unknown" : it->second;
}

// Tries the override, then SDL's first preferred locale, then the environment, and finally falls
// back to English. A locale from SDL that is not in the table ends the search with "Unknown"; the
// environment is not consulted then.
std::string Device::system_language() {
    if (!g_language_override.empty()) return g_language_override;
    if (SDL_Locale* loc = SDL_GetPreferredLocales()) {
        // Copied before the free, because the language string belongs to the block SDL returned.
        std::string code = loc[0].language ? loc[0].language : "";
        SDL_free(loc);
        if (!code.empty()) return language_name(code);
    }
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v && std::string(v) != "C" && std::string(v) != "POSIX") return language_name(v);
    }
    return "English";
}

void Device::set_system_language(const std::string& name) { g_language_override = name; }
int Device::screen_width() { return g_w; }
int Device::screen_height() { return g_h; }
void Device::set_screen_size(int w, int h) {
    // Both sizes must be positive or neither changes, so a zero height cannot leave a new width
    // beside an old height.
    if (w > 0 && h > 0) { g_w = w; g_h = h; }
}
void Device::request_resolution(int w, int h) {
    // With a handler installed the stored size stays as it is until set_screen_size is called.
    if (g_resolution_handler) g_resolution_handler(w, h);
    else set_screen_size(w, h);
}
void Device::set_resolution_handler(std::function<void(int, int)> fn) { g_resolution_handler = std::move(fn); }
float Device::dpi() { return g_dpi; }
void Device::set_dpi(float d) { if (d > 0) g_dpi = d; }

void Device::keep_awake(bool on) {
    g_keep_awake = on;
    if (!g_headless) {
        if (on) SDL_DisableScreenSaver();
        else SDL_EnableScreenSaver();
    }
}
bool Device::keeping_awake() { return g_keep_awake; }

void Device::open_url(const std::string& url) {
    // Recorded before the attempt, so opened_urls also lists addresses that failed to open.
    g_opened.push_back(url);
    if (g_headless) {
        log_info("device", "open " + url);
        return;
    }
    if (SDL_OpenURL(url.c_str()) != 0) log_warning("device", std::string("cannot open address: ") + SDL_GetError());
}
const std::vector<std::string>& Device::opened_urls() { return g_opened; }
void Device::set_headless(bool h) { g_headless = h; }
bool Device::headless() { return g_headless; }

bool Device::back_pressed() { return g_back; }
void Device::set_back_pressed(bool down) { g_back = down; }

void Device::quit() {
    // Set before the handler runs, so quit_called is already true inside it.
    g_quit = true;
    if (g_quit_handler) g_quit_handler();
}
void Device::set_quit_handler(std::function<void()> fn) { g_quit_handler = std::move(fn); }
bool Device::quit_called() { return g_quit; }

// Dpi, headless mode, the keep-awake flag and the resolution handler keep their values across this
// reset.
void Device::reset_for_tests() {
    g_language_override.clear();
    g_opened.clear();
    g_back = g_quit = false;
    g_quit_handler = nullptr;
    g_w = 1280;
    g_h = 720;
}

}  // namespace aranea::core
