// The shard's operator endpoint: /health (200 serving, 503 draining) and /metrics in the
// Prometheus text format, served on a thread of the HTTP library.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/core/status.h"
#include "server/rooms/service_options.h"

namespace aranea::rooms {

class AdminEndpoint {
public:
    using StatsFn = std::function<ServiceStats()>;   // called on the HTTP thread
    using DrainingFn = std::function<bool()>;
    AdminEndpoint(StatsFn stats, DrainingFn draining);
    ~AdminEndpoint();  // stops serving
    AdminEndpoint(const AdminEndpoint&) = delete;
    AdminEndpoint& operator=(const AdminEndpoint&) = delete;

    // Listens on HOST:PORT (port 0 picks a free one). Fails with the reason.
    core::Status open(const std::string& address);
    std::string address() const;  // HOST:PORT actually bound

    static std::string metrics_text(const ServiceStats& s);

    struct Impl;
private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace aranea::rooms
