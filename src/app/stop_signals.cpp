#include "app/stop_signals.h"

#include <csignal>

namespace aranea::app {
namespace {
volatile std::sig_atomic_t g_stop = 0;
extern "C" void on_stop(int) { g_stop = 1; }
}  // namespace

void catch_stop_signals() {
    struct sigaction a {};
    a.sa_handler = on_stop;
    sigemptyset(&a.sa_mask);
    a.sa_flags = 0;  // no restart: a sleeping frame wakes at once
    sigaction(SIGTERM, &a, nullptr);
    sigaction(SIGINT, &a, nullptr);
}

bool stop_requested() { return g_stop != 0; }

}  // namespace aranea::app
