// The floor the ranking service is measured against: the same server library with the same
// loop, thread and connection settings, answering "hello" to every request.
#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

MHD_Result answer(void*, MHD_Connection* c, const char*, const char*, const char*, const char*, size_t*,
                  void** req_cls) {
    // Answered on the call after the headers, as the service does: an answer queued inside the
    // first call makes the library close the connection, which no kept-alive client wants.
    static int marker;
    if (*req_cls == nullptr) {
        *req_cls = &marker;
        return MHD_YES;
    }
    static const char body[] = "hello";
    MHD_Response* r = MHD_create_response_from_buffer(5, const_cast<char*>(body), MHD_RESPMEM_PERSISTENT);
    MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, "text/plain");
    MHD_Result ok = MHD_queue_response(c, 200, r);
    MHD_destroy_response(r);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    int port = 8089;
    unsigned threads = 8;
    // Options come in pairs, so a last option without a value is skipped.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--port")) port = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--threads")) threads = static_cast<unsigned>(std::atoi(argv[i + 1]));
    }
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGINT);
    sigaddset(&s, SIGTERM);
    // Blocked before the daemon creates its pool, whose threads inherit the mask; otherwise SIGINT
    // could end the process in one of them instead of waking sigwait below.
    pthread_sigmask(SIG_BLOCK, &s, nullptr);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The options are variadic, so each value must have the type the library reads: unsigned for
    // the counts, size_t for the memory limit.
    MHD_Daemon* d = MHD_start_daemon(MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_ITC, 0, nullptr, nullptr, &answer,
                                     nullptr, MHD_OPTION_SOCK_ADDR, &addr, MHD_OPTION_THREAD_POOL_SIZE, threads,
                                     MHD_OPTION_LISTEN_BACKLOG_SIZE, 4096u, MHD_OPTION_CONNECTION_TIMEOUT, 5u,
                                     MHD_OPTION_CONNECTION_MEMORY_LIMIT, size_t(16 * 1024),
                                     MHD_OPTION_CONNECTION_LIMIT, 60000u, MHD_OPTION_END);
    if (!d) {
        std::fprintf(stderr, "hello: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("hello listening on 127.0.0.1:%d\n", port);
    std::fflush(stdout);
    int sig = 0;
    sigwait(&s, &sig);
    MHD_stop_daemon(d);
    return 0;
}
