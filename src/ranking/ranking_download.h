// The menu's ranking download in the background: it waits for the connectivity answer, then
// fetches the document on the frame's HTTP client, so the menu keeps drawing and answering.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/http/client.h"

namespace aranea::ranking {

class RankingDownload {
public:
    enum class Outcome {
        none,        // nothing ended this frame
        offline,     // the connectivity answer was "no": nothing was sent
        failed,      // no connection, an error status: nothing is shown (a body past the cap shows its first rows)
        no_ranking,  // the answer "false"
        document,    // a document body (a "not modified" answer gives the copy kept from before)
    };
    // nullopt while the connectivity check is still out; then whether it reached the network.
    using Connectivity = std::function<std::optional<bool>()>;

    RankingDownload() = default;
    ~RankingDownload();   // a download still out is dropped; its answer reaches no one
    // A copy (a component copied from a template) starts idle: a download belongs to one owner.
    RankingDownload(const RankingDownload&) {}
    RankingDownload& operator=(const RankingDownload&) { return *this; }

    // Asks for one download; one already asked for or running takes this request too.
    void request();
    // Moves on by one frame. The body of a document outcome goes to body.
    Outcome poll(http::Client* client, const Connectivity& online, std::string& body);
    // A download asked for and not yet ended (the loading dots show while this holds).
    bool busy() const { return step_ != Step::idle; }
    // "", ".", "..", "..." cycling at three a second of real time while busy.
    std::string dots(double real_seconds) const;

    // The copy kept for "not modified" answers: its tag and body (process-wide, for this run).
    static void forget_kept_copy();

private:
    enum class Step { idle, waiting_for_check, downloading };
    struct Pending;
    Step step_ = Step::idle;
    std::shared_ptr<Pending> pending_;
};

}  // namespace aranea::ranking
