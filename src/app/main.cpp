/*
 * Parses the command line and hands the options to run; a bad one exits with 2 and the usage on
 * stderr, while help exits with 0.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/options.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto options = aranea::app::parse_options(args);
    if (!options) {
        std::fprintf(stderr, "aranea: %s\n%s", options.why().c_str(), aranea::app::usage().c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(aranea::app::usage().c_str(), stdout);
        return 0;
    }
    return aranea::app::run(*options);
}
