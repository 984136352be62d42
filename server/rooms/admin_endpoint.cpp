#include "server/rooms/admin_endpoint.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>

#include <cstdio>
#include <cstring>

namespace aranea::rooms {

struct AdminEndpoint::Impl {
    StatsFn stats;
    DrainingFn draining;
    MHD_Daemon* daemon = nullptr;
    std::string host;
    int port = 0;
};

namespace {

MHD_Result answer(MHD_Connection* conn, unsigned code, const std::string& body, const char* type) {
    MHD_Response* r = MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
    if (!r) return MHD_NO;
    MHD_add_response_header(r, "Content-Type", type);
    MHD_Result ok = MHD_queue_response(conn, code, r);
    MHD_destroy_response(r);
    return ok;
}

MHD_Result on_request(void* cls, MHD_Connection* conn, const char* url, const char* method, const char*,
                      const char*, size_t* upload_size, void** state) {
    auto* m = static_cast<AdminEndpoint::Impl*>(cls);
    if (!*state) {  // the first call only announces the request
        static int marker;
        *state = &marker;
        return MHD_YES;
    }
    if (*upload_size) {
        *upload_size = 0;  // nothing here takes a body
        return MHD_YES;
    }
    if (std::strcmp(method, "GET") != 0 && std::strcmp(method, "HEAD") != 0)
        return answer(conn, MHD_HTTP_METHOD_NOT_ALLOWED, "GET only\n", "text/plain");
    if (std::strcmp(url, "/health") == 0) {
        bool draining = m->draining();
        return answer(conn, draining ? MHD_HTTP_SERVICE_UNAVAILABLE : MHD_HTTP_OK, draining ? "draining\n" : "serving\n",
                      "text/plain");
    }
    if (std::strcmp(url, "/metrics") == 0)
        return answer(conn, MHD_HTTP_OK, AdminEndpoint::metrics_text(m->stats()), "text/plain; version=0.0.4");
    return answer(conn, MHD_HTTP_NOT_FOUND, "/health or /metrics\n", "text/plain");
}

bool split(const std::string& hp, std::string* host, int* port) {
    auto c = hp.rfind(':');
    if (c == std::string::npos || c == 0) return false;
    *host = hp.substr(0, c);
    char* end = nullptr;
    long p = std::strtol(hp.c_str() + c + 1, &end, 10);
    if (c + 1 >= hp.size() || *end != '\0' || p < 0 || p > 65535) return false;
    *port = int(p);
    return true;
}

// Label values in the text format escape backslash, quote and newline.
std::string label(const std::string& v) {
    std::string out;
    for (char ch : v) {
        if (ch == '\\' || ch == '"') { out += '\\'; out += ch; }
        else if (ch == '\n') out += "\\n";
        else out += ch;
    }
    return out;
}

void metric(std::string& out, const char* name, const char* type, const char* help, double value) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.17g", value);
    out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n" + name + " " + buf + "\n";
}

void by_reason(std::string& out, const char* name, const char* help, const std::map<std::string, long>& counts) {
    out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " counter\n";
    for (auto& [reason, n] : counts) out += std::string(name) + "{reason=\"" + label(reason) + "\"} " + std::to_string(n) + "\n";
}

}  // namespace

AdminEndpoint::AdminEndpoint(StatsFn stats, DrainingFn draining) : impl_(std::make_unique<Impl>()) {
    impl_->stats = std::move(stats);
    impl_->draining = std::move(draining);
}

AdminEndpoint::~AdminEndpoint() {
    if (impl_->daemon) MHD_stop_daemon(impl_->daemon);
}

core::Status AdminEndpoint::open(const std::string& address) {
    std::string host;
    int port = 0;
    if (!split(address, &host, &port)) return core::Status::fail("admin address must be HOST:PORT, got " + address);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(std::uint16_t(port));
    if (inet_pton(AF_INET, host.c_str(), &sin.sin_addr) != 1) return core::Status::fail("admin host must be an IPv4 address, got " + host);
    impl_->daemon = MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_ERROR_LOG, 0, nullptr, nullptr, &on_request,
                                     impl_.get(), MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&sin),
                                     MHD_OPTION_CONNECTION_LIMIT, 16u, MHD_OPTION_CONNECTION_TIMEOUT, 5u, MHD_OPTION_END);
    if (!impl_->daemon) return core::Status::fail("cannot serve the admin endpoint on " + address + " (in use?)");
    const MHD_DaemonInfo* info = MHD_get_daemon_info(impl_->daemon, MHD_DAEMON_INFO_BIND_PORT);
    impl_->host = host;
    impl_->port = info ? int(info->port) : port;
    return core::Status::ok();
}

std::string AdminEndpoint::address() const { return impl_->host + ":" + std::to_string(impl_->port); }

std::string AdminEndpoint::metrics_text(const ServiceStats& s) {
    std::string out;
    metric(out, "aranea_rooms_players", "gauge", "Connections seated in a room.", double(s.players));
    metric(out, "aranea_rooms_rooms", "gauge", "Rooms held by this shard.", double(s.rooms));
    metric(out, "aranea_rooms_connections", "gauge", "Open connections.", double(s.connections));
    metric(out, "aranea_rooms_held_seats", "gauge", "Seats waiting for their player's return.", double(s.held_seats));
    metric(out, "aranea_rooms_draining", "gauge", "1 while the shard drains for a stop.", s.draining ? 1 : 0);
    metric(out, "aranea_rooms_datagrams_in_total", "counter", "Datagrams received.", double(s.datagrams_in));
    metric(out, "aranea_rooms_datagrams_out_total", "counter", "Datagrams sent.", double(s.datagrams_out));
    metric(out, "aranea_rooms_datagrams_dropped_total", "counter", "Sends the kernel refused.", double(s.datagrams_dropped));
    metric(out, "aranea_rooms_messages_per_second", "gauge", "Messages received a second.", s.messages_per_s);
    metric(out, "aranea_rooms_bytes_in_per_second", "gauge", "Message bytes received a second.", s.bytes_in_per_s);
    metric(out, "aranea_rooms_bytes_out_per_second", "gauge", "Message bytes sent a second.", s.bytes_out_per_s);
    metric(out, "aranea_rooms_refusals_total", "counter", "Requests refused.", double(s.refused));
    metric(out, "aranea_rooms_kicks_total", "counter", "Connections closed for breaking limits.", double(s.kicked));
    by_reason(out, "aranea_rooms_refusals_by_reason_total", "Requests refused, by reason.", s.refusals_by_reason);
    by_reason(out, "aranea_rooms_kicks_by_reason_total", "Connections closed, by reason.", s.kicks_by_reason);
    return out;
}

}  // namespace aranea::rooms
