// Device services: system language, screen size, keep awake, open an address, back key, quit.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace aranea::core {

class Device {
public:
    // The system language as an English name ("English", "Spanish", "French", "German",
    // "Italian", "Portuguese", "Russian", "Greek", ...; "Unknown" when not recognised).
    static std::string system_language();
    static void set_system_language(const std::string& name);  // override (tests, config)
    // Maps an ISO 639-1 code ("es", "pt-BR", "ru_RU.UTF-8") to its English name.
    static std::string language_name(const std::string& code);

    // Screen (window) size in pixels; the window backend keeps it current.
    static int screen_width();
    static int screen_height();
    static void set_screen_size(int w, int h);
    // Asks for a display resolution. A window answers it (and the screen size stays what the
    // window really has); without one the screen takes the size asked for.
    static void request_resolution(int w, int h);
    static void set_resolution_handler(std::function<void(int w, int h)> fn);
    static float dpi();
    static void set_dpi(float d);

    static void keep_awake(bool on);
    static bool keeping_awake();

    // Opens an address in the browser or store. Headless: only recorded and logged.
    static void open_url(const std::string& url);
    static const std::vector<std::string>& opened_urls();
    static void set_headless(bool headless);
    static bool headless();

    // The back key (Escape, Android back) went down this frame; the input backend sets it.
    static bool back_pressed();
    static void set_back_pressed(bool down);

    // Ends the application through the configured exit hook (the frame loop stops).
    static void quit();
    static void set_quit_handler(std::function<void()> fn);
    static bool quit_called();
    static void reset_for_tests();
};

}  // namespace aranea::core
