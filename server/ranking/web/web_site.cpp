#include "server/ranking/web/web_site.h"

#include <cstdio>

#include "server/ranking/document_encoding.h"
#include "server/ranking/input_rules.h"
#include "server/ranking/web/html_text.h"
#include "server/ranking/web/ranking_pages.h"

#ifndef ARANEA_RANKING_ART_DIR
#define ARANEA_RANKING_ART_DIR "assets/art"
#endif

namespace aranea::ranking_server::web {
namespace {

constexpr int64_t kMaxPageNumber = 1000000;
// Pages kept per ranking (about 25 KB each, plain and gzipped); a crawl past them is rendered
// on each request rather than held.
constexpr size_t kMaxCachedPages = 512;
constexpr const char* kPageCaching = "no-cache";                  // always revalidated by tag
constexpr const char* kFileCaching = "public, max-age=3600";

std::shared_ptr<const std::string> shared(std::string s) { return std::make_shared<const std::string>(std::move(s)); }

std::string hex_digest(const std::string& s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

bool wants_gzip(const WebRequest& r) { return !r.accept_encoding.empty() && accepts_gzip(r.accept_encoding); }

WebReply not_modified(const std::string& etag, const char* caching) {
    WebReply w;
    w.status = 304;
    w.body = shared({});
    w.etag = etag;
    w.cache_control = caching;
    return w;
}

bool fresh(const WebRequest& r, const std::string& etag) {
    return !r.if_none_match.empty() && etag_matches(r.if_none_match, etag);
}

}  // namespace

std::string default_art_dir() { return ARANEA_RANKING_ART_DIR; }

std::vector<std::pair<const char*, std::string>> WebReply::headers() const {
    std::vector<std::pair<const char*, std::string>> h = {{"Content-Security-Policy", kContentSecurityPolicy},
                                                          {"X-Content-Type-Options", "nosniff"},
                                                          {"Referrer-Policy", "no-referrer"},
                                                          {"Vary", "Accept-Encoding"}};
    if (!etag.empty()) h.emplace_back("ETag", etag);
    if (!cache_control.empty()) h.emplace_back("Cache-Control", cache_control);
    if (!location.empty()) h.emplace_back("Location", location);
    if (gzipped) h.emplace_back("Content-Encoding", "gzip");
    return h;
}

std::string WebSite::loggable(const std::string& path) {
    return path.rfind("/player/", 0) == 0 ? "/player/-" : path;
}

WebSite::WebSite(std::string art_dir) : art_dir_(std::move(art_dir)) {}

bool WebSite::handles(const std::string& path) {
    return path == "/" || path == "/trophies" || path.rfind("/zone/", 0) == 0 || path.rfind("/player/", 0) == 0 ||
           path.rfind("/web/", 0) == 0;
}

bool WebSite::searches(const std::string& path, const WebRequest& r) {
    if (path.rfind("/web/", 0) == 0) return false;
    if (path.rfind("/player/", 0) == 0) return true;
    return (r.q && !r.q->empty()) || r.mark;
}

const ArtPack& WebSite::art() {
    std::call_once(art_once_, [this] {
        art_ = std::make_unique<ArtPack>(art_dir_);
        if (art_->missing())
            std::fprintf(stderr, "aranea-ranking: %d pictures missing under %s; the pages show blanks\n",
                         art_->missing(), art_dir_.c_str());
    });
    return *art_;
}

std::string WebSite::style_address() {
    const StaticFile* css = art().file("style.css");
    std::string v = css ? css->etag.substr(1, css->etag.size() - 2) : "0";
    return "/web/style.css?v=" + v;
}

std::shared_ptr<WebSite::Snapshot> WebSite::current(RankingStore& store) {
    // The stamp is asked before the lock: on a shared database it is a round trip, and every
    // page would queue behind it. One rebuild at a time; requests that arrive meanwhile wait for
    // it rather than repeat it.
    const std::optional<uint64_t> now = store.change_stamp();
    std::lock_guard lock(snapshot_mutex_);
    if (snapshot_ && now && stamp_ == now) return snapshot_;
    std::optional<uint64_t> stamp;
    auto entries = store.entries_with_stamp(stamp);
    if (!entries) return nullptr;
    snapshot_ = std::make_shared<Snapshot>(std::move(entries.value()));
    stamp_ = stamp;
    return snapshot_;
}

WebReply WebSite::page(const std::string& html, int status, const WebRequest& r, const std::string& etag) {
    WebReply w;
    w.status = status;
    w.etag = etag;
    w.cache_control = kPageCaching;
    if (wants_gzip(r)) {
        std::string z = gzip_bytes(html);
        if (!z.empty()) {
            w.body = shared(std::move(z));
            w.gzipped = true;
            return w;
        }
    }
    w.body = shared(html);
    return w;
}

WebReply WebSite::board_page(Snapshot& s, int view, const WebRequest& r) {
    const RankingBoard& board = s.board;
    if (r.q) {
        if (r.q->empty()) {
            WebReply w;
            w.status = 303;
            w.location = view_path(view);
            w.body = shared({});
            return w;
        }
        // A search is asked of every instance and by anyone: kept by the content it names.
        const std::string key = search_key(board, 'q', view, 0, *r.q);
        if (auto hit = searches_.find(key)) return reply_of(*hit, r);
        CachedAnswer a;
        if (auto found = board.find(view, *r.q); found && board.anyone(view)) {
            const int at = int(board.place(view, *found) / kRowsPerPage) + 1;
            a.status = 303;
            a.location = view_path(view) + "?page=" + std::to_string(at) + "&mark=" +
                         url_component(board.entries()[*found].name) + "#me";
            a.plain = shared({});
        } else {
            BoardPage p;
            p.view = view;
            p.query = *r.q;
            // Where nobody scored, the page says so; naming the player missing would mislead.
            if (board.anyone(view)) p.note = "No player named \u201C" + *r.q + "\u201D in this ranking.";
            a = rendered(render_board(board, p, style_address()), 200, {});
        }
        searches_.put(key, a);
        return reply_of(a, r);
    }

    int number = 1;
    if (r.page) {
        auto n = parse_decimal(*r.page, kMaxPageNumber);
        if (!n || *n < 1 || *n > board.pages(view))
            return page(render_message("No such page", "This ranking has " + std::to_string(board.pages(view)) +
                                                           " page(s).", style_address()),
                        404, r, {});
        number = int(*n);
    }

    std::string etag = "\"" + board.tag() + "-v" + std::to_string(view) + "-p" + std::to_string(number);
    if (r.mark) {
        auto marked = board.find_exact(*r.mark);
        if (marked) {
            etag += "-m" + hex_digest(*r.mark) + "\"";
            if (fresh(r, etag)) return not_modified(etag, kPageCaching);
            const std::string key = search_key(board, 'm', view, number, *r.mark);
            if (auto hit = searches_.find(key)) return reply_of(*hit, r);
            BoardPage p;
            p.view = view;
            p.page = number;
            p.marked = marked;
            p.query = board.entries()[*marked].name;
            CachedAnswer a = rendered(render_board(board, p, style_address()), 200, etag);
            searches_.put(key, a);
            return reply_of(a, r);
        }
    }
    etag += "\"";
    if (fresh(r, etag)) return not_modified(etag, kPageCaching);

    Rendered rendered;
    {
        std::lock_guard lock(s.mutex);
        auto it = s.pages.find({view, number});
        if (it != s.pages.end()) {
            rendered = it->second;
        } else {
            BoardPage p;
            p.view = view;
            p.page = number;
            std::string html = render_board(board, p, style_address());
            std::string z = gzip_bytes(html);
            rendered = {shared(std::move(html)), z.empty() ? nullptr : shared(std::move(z))};
            if (s.pages.size() < kMaxCachedPages) s.pages.emplace(std::make_pair(view, number), rendered);
        }
    }
    WebReply w;
    w.etag = etag;
    w.cache_control = kPageCaching;
    w.gzipped = rendered.gzip && wants_gzip(r);
    w.body = w.gzipped ? rendered.gzip : rendered.plain;
    return w;
}

WebReply WebSite::player_page(Snapshot& s, const std::string& name, const WebRequest& r) {
    auto found = s.board.find_exact(name);
    std::string etag;
    if (found) {
        etag = "\"" + s.board.tag() + "-n" + hex_digest(s.board.entries()[*found].name) + "\"";
        if (fresh(r, etag)) return not_modified(etag, kPageCaching);
    }
    const std::string key = search_key(s.board, 'n', 0, 0, name);
    if (auto hit = searches_.find(key)) return reply_of(*hit, r);
    CachedAnswer a = found ? rendered(render_player(s.board, *found, style_address()), 200, etag)
                           : rendered(render_message("No such player",
                                                     "Nobody named \u201C" + name + "\u201D is on the ranking.",
                                                     style_address()),
                                      404, {});
    searches_.put(key, a);
    return reply_of(a, r);
}

std::string WebSite::search_key(const RankingBoard& board, char kind, int view, int page, const std::string& text) {
    std::string key = board.tag();
    key += '\n';
    key += kind;
    key += std::to_string(view) + ':' + std::to_string(page) + '\n';
    key += text;
    return key;
}

CachedAnswer WebSite::rendered(std::string html, int status, const std::string& etag) {
    CachedAnswer a;
    a.status = status;
    a.etag = etag;
    std::string z = gzip_bytes(html);
    a.plain = shared(std::move(html));
    if (!z.empty()) a.gzip = shared(std::move(z));
    return a;
}

WebReply WebSite::reply_of(const CachedAnswer& a, const WebRequest& r) {
    WebReply w;
    w.status = a.status;
    w.location = a.location;
    w.etag = a.etag;
    if (a.location.empty()) w.cache_control = kPageCaching;
    w.gzipped = a.gzip && wants_gzip(r);
    w.body = w.gzipped ? a.gzip : a.plain;
    return w;
}

WebReply WebSite::static_file(const std::string& name, const WebRequest& r) {
    const StaticFile* f = art().file(name);
    if (!f) return page(render_message("Not found", "No such file.", style_address()), 404, r, {});
    if (fresh(r, f->etag)) return not_modified(f->etag, kFileCaching);
    WebReply w;
    w.type = f->type;
    w.etag = f->etag;
    w.cache_control = kFileCaching;
    w.gzipped = f->gzip && wants_gzip(r);
    w.body = w.gzipped ? f->gzip : f->plain;
    return w;
}

WebReply WebSite::answer(const WebRequest& r, RankingStore& store) {
    if (r.path.rfind("/web/", 0) == 0) return static_file(r.path.substr(5), r);
    std::shared_ptr<Snapshot> s = current(store);
    if (!s) return page(render_message("Ranking unavailable", "Please try again in a moment.", style_address()), 503, r, {});

    if (r.path == "/") return board_page(*s, 0, r);
    if (r.path == "/trophies") return board_page(*s, kTrophyView, r);
    if (r.path.rfind("/zone/", 0) == 0) {
        const std::string n = r.path.substr(6);
        if (n.size() == 1 && n[0] >= '1' && n[0] < '1' + kZones) return board_page(*s, n[0] - '1', r);
    } else if (r.path.rfind("/player/", 0) == 0 && r.path.size() > 8) {
        return player_page(*s, r.path.substr(8), r);
    }
    return page(render_message("Not found", "There is no page at this address.", style_address()), 404, r, {});
}

}  // namespace aranea::ranking_server::web
