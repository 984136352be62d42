// The room service of a game with no configured address: the one on the loopback address, or
// one this game starts there as a process of its own, so it outlives the game that started it.
#pragma once
#include <string>

#include "platform/core/config.h"
#include "platform/core/status.h"

namespace aranea::app {

struct RoomsHostSettings {
    std::string address;          // loopback HOST:PORT
    std::string program;          // path of the aranea-rooms binary
    std::string log_path;         // its output; empty: discarded
    int peer_timeout_ms = 30000;  // what the started service waits for a silent player
    int idle_exit_s = 60;         // a started service ends this long after its last player
    int probe_ms = 400;           // wait for an answer to one probe
    double start_wait_s = 5;      // wait for a started service to answer
};

struct RoomsHostFound {
    std::string address;
    int pid = 0;  // the service this call started; 0 when one was already there
};

class RoomsHost {
public:
    // The settings this process uses: "rooms_local_address", the binary beside this one,
    // a log in data_dir, the configured peer time-out.
    static RoomsHostSettings from_config(const core::Config& c, const std::string& data_dir);
    // Probes the address; when nothing answers, starts the service there detached (its own
    // session, no tie to this process) and waits until it answers.
    static core::Result<RoomsHostFound> find_or_start(const RoomsHostSettings& s);
    // Makes the game's loopback look-up go through find_or_start with these settings.
    static void install(RoomsHostSettings s);
    // Writes the service starts noted since the last call into the event log; the look-up runs
    // off the game thread, so the frame loop calls this where the log's clock may be read.
    static void flush_events();
};

}  // namespace aranea::app
