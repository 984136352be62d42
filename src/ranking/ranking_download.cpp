#include "ranking/ranking_download.h"

#include <mutex>

#include "platform/core/log.h"
#include "ranking/ranking_document.h"
#include "ranking/ranking_protocol.h"

namespace aranea::ranking {
namespace {

constexpr const char* kWhere = "ranking download";

// The last document this run received, with its tag: a current copy is answered "not
// modified" and read from here instead of over the network again.
struct KeptCopy {
    std::string etag;
    std::string body;
};
KeptCopy& kept() {
    static KeptCopy k;
    return k;
}

}  // namespace

struct RankingDownload::Pending {
    http::RequestId id = 0;
    std::optional<http::Response> response;
};

// The client may already be gone when the menu is (a world torn down): the answer of a download
// still out only finds its pending state expired, so nothing here touches the client.
RankingDownload::~RankingDownload() = default;

void RankingDownload::forget_kept_copy() { kept() = {}; }

void RankingDownload::request() {
    if (step_ == Step::idle) step_ = Step::waiting_for_check;
}

RankingDownload::Outcome RankingDownload::poll(http::Client* client, const Connectivity& online, std::string& body) {
    if (step_ == Step::waiting_for_check) {
        std::optional<bool> known = online ? online() : std::optional<bool>(false);
        if (!known) return Outcome::none;
        if (!*known) {
            step_ = Step::idle;
            return Outcome::offline;
        }
        const std::string base = base_address();
        if (base.empty() || !client) {   // no service configured: nothing to download
            step_ = Step::idle;
            return Outcome::failed;
        }
        http::GetOptions o;
        o.timeout_ms = download_timeout_ms();
        o.max_body_bytes = kMaxRankingBytes;
        o.keep_prefix = true;   // a larger document still shows its first rows
        o.accept_gzip = true;
        if (!kept().body.empty()) o.if_none_match = kept().etag;
        pending_ = std::make_shared<Pending>();
        std::weak_ptr<Pending> into = pending_;
        pending_->id = client->get(download_url(base), o, [into](const http::Response& r) {
            if (auto p = into.lock()) p->response = r;
        });
        step_ = Step::downloading;
        return Outcome::none;
    }
    if (step_ != Step::downloading || !pending_ || !pending_->response) return Outcome::none;

    http::Response r = std::move(*pending_->response);
    pending_.reset();
    step_ = Step::idle;
    if (r.ok && r.status == 304 && !kept().body.empty()) {
        body = kept().body;
        return Outcome::document;
    }
    // An error status or a broken transfer is a failed download; nothing is shown.
    if (!r.succeeded()) {
        if (!r.ok) core::log_info(kWhere, r.error);
        return Outcome::failed;
    }
    if (is_no_ranking(r.body)) return Outcome::no_ranking;
    if (r.truncated) core::log_info(kWhere, "the ranking is larger than the menu reads; its first rows are shown");
    if (!r.etag.empty()) kept() = {r.etag, r.body};
    body = std::move(r.body);
    return Outcome::document;
}

std::string RankingDownload::dots(double real_seconds) const {
    if (!busy()) return {};
    int n = static_cast<int>(real_seconds * 3.0) % 4;
    return std::string(static_cast<size_t>(n < 0 ? 0 : n), '.');
}

}  // namespace aranea::ranking
