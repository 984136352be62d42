// Where the match directors send their adverts: the banner and the interstitial. The default
// only logs "ad" events until the advert layer installs its own hook.
#pragma once
#include <memory>

namespace aranea::match {

class AdvertHook {
public:
    virtual ~AdvertHook() = default;
    virtual void show_interstitial();
    virtual void show_banner();
    virtual void hide_banner();
    // Interstitials shown through this hook since it was installed.
    int interstitials() const { return interstitials_; }

    // The hook in use (the logging default until set). set(nullptr) restores the default.
    static AdvertHook& current();
    static void set(std::shared_ptr<AdvertHook> hook);
    // Non-personalised adverts unless the stored consent "Police" is 1.
    static bool non_personalised();

protected:
    int interstitials_ = 0;
};

}  // namespace aranea::match
