// The public ranking pages of the service: GET /, /zone/N, /trophies, /player/NAME and the
// files under /web/. Pages are made once per change of the ranking and kept plain and gzipped
// with an entity tag, like the download.
#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/ranking/ranking_store.h"
#include "server/ranking/web/art_pack.h"
#include "server/ranking/web/ranking_board.h"
#include "server/ranking/web/search_cache.h"

namespace aranea::ranking_server::web {

// Where the packaged art is looked for when the service is given no other place.
std::string default_art_dir();

struct WebRequest {
    std::string path;                       // decoded path
    std::optional<std::string> page, q, mark;  // query values given once (repeated: absent)
    std::string if_none_match;              // header values, empty when absent
    std::string accept_encoding;
};

struct WebReply {
    int status = 200;
    const char* type = "text/html; charset=utf-8";
    std::shared_ptr<const std::string> body;   // never null
    std::string etag;                          // empty: none
    bool gzipped = false;
    std::string location;                      // for a redirect
    std::string cache_control;
    // Every header of the answer but its type and length: the security ones always.
    std::vector<std::pair<const char*, std::string>> headers() const;
};

// Headers every answer of the site carries: no script, nothing from another origin.
inline constexpr const char* kContentSecurityPolicy =
    "default-src 'none'; style-src 'self'; img-src 'self'; form-action 'self'; base-uri 'none'; "
    "frame-ancestors 'none'";

class WebSite {
public:
    // art_dir: the packaged art ("<assets>/art"); read once, at the first request for a file.
    explicit WebSite(std::string art_dir);

    // True for the paths this site answers.
    static bool handles(const std::string& path);
    // path as the access log may keep it: a permalink's nickname left out.
    static std::string loggable(const std::string& path);
    // True for the requests that look a name up (a board's ?q=, a marked page, a permalink):
    // the ones a client pays for from its search budget.
    static bool searches(const std::string& path, const WebRequest& request);
    // The answer to a GET (or HEAD) of one of those paths; reads the store only when its
    // change stamp moved. Searches are answered from a bounded cache while the content stays.
    WebReply answer(const WebRequest& request, RankingStore& store);
    // Search answers kept now (for tests of the bound).
    size_t searches_kept() const { return searches_.size(); }

private:
    struct Rendered {
        std::shared_ptr<const std::string> plain, gzip;
    };
    // One ranking as read from the store, with the pages already made from it.
    struct Snapshot {
        explicit Snapshot(std::vector<Entry> e) : board(std::move(e)) {}
        RankingBoard board;
        std::mutex mutex;
        std::map<std::pair<int, int>, Rendered> pages;   // (view, page)
    };

    std::shared_ptr<Snapshot> current(RankingStore& store);
    const ArtPack& art();
    std::string style_address();
    WebReply page(const std::string& html, int status, const WebRequest& r, const std::string& etag);
    WebReply board_page(Snapshot& s, int view, const WebRequest& r);
    WebReply player_page(Snapshot& s, const std::string& name, const WebRequest& r);
    WebReply static_file(const std::string& name, const WebRequest& r);
    // Where a search's answer is kept: the board's content tag, the kind of search, its view
    // and page, and what was asked.
    static std::string search_key(const RankingBoard& board, char kind, int view, int page, const std::string& text);
    static CachedAnswer rendered(std::string html, int status, const std::string& etag);
    static WebReply reply_of(const CachedAnswer& answer, const WebRequest& r);

    std::string art_dir_;
    std::once_flag art_once_;
    std::unique_ptr<ArtPack> art_;

    std::mutex snapshot_mutex_;
    std::optional<uint64_t> stamp_;
    std::shared_ptr<Snapshot> snapshot_;
    SearchCache searches_;
};

}  // namespace aranea::ranking_server::web
