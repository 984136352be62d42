/*
 * Reads the command line in one left-to-right pass into an Options value, stopping at the first
 * bad argument with a message. Flags set a bool, while the other options consume the argument
 * after them. A repeated option overwrites its earlier value, except --set, whose pairs pile up in
 * the order given.
 */
#include "app/options.h"

#include <charconv>

namespace aranea::app {
namespace {

// from_chars stops at the first character it cannot use, so success alone is not enough: "12x"
// yields 12 but leaves p short of the end and is refused. Empty text and overflow set ec.
template <class T>
bool parse_number(const std::string& s, T& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

std::string usage() {
    return "usage: aranea [options]\n"
           "  --headless            no window, dummy audio, simulate at full speed\n"
           "  --data-dir DIR        persistent data directory\n"
           "  --config FILE         configuration file (JSON object)\n"
           "  --set KEY=VALUE       override one configuration value\n"
           "  --seed N              seed of the random generator\n"
           "  --scene NAME          start in Menu, Local or Juego\n"
           "  --autoplay            a bot plays through the touch controls\n"
           "  --quit-after SECONDS  quit after this much game time\n"
           "  --screenshot FILE     write the last frame as PNG\n"
           "  --event-log FILE      write match events as JSON lines\n"
           "  --bench               print frame and simulation statistics at exit\n"
           "  --assets DIR          packaged assets directory\n"
           "  --print-outcome       print how the match ended\n"
           "  --window WxH          window size in pixels (default 1280x720)\n";
}

core::Result<Options> parse_options(const std::vector<std::string>& args) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the value and moves i past it, so the loop does not read it
        // as an option. It is taken whatever it looks like: "--scene --bench" makes "--bench" the
        // scene name. At the end of the list out stays untouched.
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") o.headless = true;
        else if (a == "--autoplay") o.autoplay = true;
        else if (a == "--bench") o.bench = true;
        else if (a == "--print-outcome") o.print_outcome = true;
        else if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--data-dir") { if (!value(o.data_dir)) return core::Status::fail(a + " needs a directory"); }
        else if (a == "--config") { if (!value(o.config_file)) return core::Status::fail(a + " needs a file"); }
        else if (a == "--scene") { if (!value(o.scene)) return core::Status::fail(a + " needs a scene name"); }
        else if (a == "--screenshot") { if (!value(o.screenshot)) return core::Status::fail(a + " needs a file"); }
        else if (a == "--event-log") { if (!value(o.event_log)) return core::Status::fail(a + " needs a file"); }
        else if (a == "--assets") { if (!value(o.assets_dir)) return core::Status::fail(a + " needs a directory"); }
        else if (a == "--seed") {
            uint64_t s = 0;
            // For an unsigned type from_chars accepts no minus sign, so "-1" fails instead of
            // wrapping to a huge seed.
            if (!value(v) || !parse_number(v, s)) return core::Status::fail("--seed needs a non-negative integer");
            o.seed = s;
        } else if (a == "--quit-after") {
            double s = 0;
            // Written as !(s >= 0) because from_chars can parse "nan", which a plain s < 0 test
            // would let through.
            if (!value(v) || !parse_number(v, s) || !(s >= 0)) return core::Status::fail("--quit-after needs seconds >= 0");
            o.quit_after = s;
        } else if (a == "--set") {
            if (!value(v)) return core::Status::fail("--set needs KEY=VALUE");
            auto eq = v.find('=');
            // The split is at the first '=', so "a=b=c" sets a to "b=c". An empty value is
            // accepted, an empty key is not.
            if (eq == std::string::npos || eq == 0) return core::Status::fail("--set needs KEY=VALUE, got " + v);
            o.settings.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else if (a == "--window") {
            auto x = v.npos;
            int ww = 0, wh = 0;
            if (value(v)) x = v.find('x');
            // x is still npos when the value is absent or holds no 'x', and that test ends the
            // chain first. "800x600" gives 800 and 600; "800x600x2" leaves "600x2", which does not
            // parse.
            if (x == v.npos || !parse_number(v.substr(0, x), ww) || !parse_number(v.substr(x + 1), wh) ||
                ww < 64 || wh < 64 || ww > 8192 || wh > 8192)
                return core::Status::fail("--window needs WIDTHxHEIGHT between 64 and 8192, got " + v);
            o.window_width = ww;
            o.window_height = wh;
        } else {
            return core::Status::fail("unknown option " + a);
        }
    }
    return o;
}

}  // namespace aranea::app
