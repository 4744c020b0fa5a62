/*
 * Creates the advert manager on first use, choosing its type by a provider name from the
 * preferences, and implements the development one, which imitates adverts with a timer. Its show
 * starts the timer and puts up a screen, Update counts down, and finish raises the outcome as
 * events. Both types bind themselves as the shared instance in Awake, which is how later calls to
 * inst find them.
 */
#include "progression/AdsManager.hpp"

#include <cmath>
#include <string>

#include "platform/engine/App.hpp"
#include "platform/engine/Events.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Log.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/prefs/Prefs.hpp"
#include "platform/ui/Text.hpp"

namespace bw {

namespace {
struct AdvertState {
    int rewardID = -1;
};
}  // namespace

int& AdsManager::rewardID(App& app) { return app.state<AdvertState>().rewardID; }

AdsManager& AdsManager::inst() {
    if (AdsManager* m = SceneSingleton<AdsManager>::inst()) return *m;
    App& app = App::current();
    std::string provider = app.prefs().GetString(kProviderSetting);
    GameObject* g = GameObject::Create("AdsManager");
    if (provider == "development" || provider == "development-fail") {
        auto* dev = g->AddComponent<DevAdsManager>();
        dev->fail = provider == "development-fail";
        return *dev;
    }
    // An empty setting is the normal case and passes without a warning.
    if (!provider.empty()) Log::Warning("AdsProvider '{}' is not known; adverts do nothing", provider);
    return *g->AddComponent<RewardedAdManager>();
}

void RewardedAdManager::Awake() { bindFirstKept(*this, this); }
void RewardedAdManager::OnDestroy() { unbindInstance(app(), this); }

void DevAdsManager::Awake() { bindFirstKept(*this, this); }

void DevAdsManager::OnDestroy() { unbindInstance(app(), this); }

void DevAdsManager::show(AdvertKind kind) {
    // One advert runs at a time: a request during another changes nothing and raises no report.
    if (showing_) return;
    Log::Info("Development advert: {}", fail ? "fails" : "shown");
    showing_ = true;
    kind_ = kind;
    // A provider answers later, never inside the request: a failure comes in the next frame.
    endsAt_ = app().time().realtimeSinceStartup + (fail ? 0 : seconds);
    if (fail) return;
    // The timer is already running, so the advert ends and reports in the same way if no screen
    // comes up.
    if (GameObject* s = app().scenes().Instantiate("DevAdvert", {0, 0, 0}, 0, &gameObject())) {
        screen_ = s;
        if (GameObject* t = s->FindChild("Countdown")) countdown_ = t->GetComponent<Text>();
    }
}

void DevAdsManager::Update() {
    if (!showing_) return;
    double left = endsAt_ - app().time().realtimeSinceStartup;
    // Rounded up, so 2.3 seconds left reads 3 and 0 appears only when the time is over; the max
    // keeps a late frame from showing a negative number.
    if (Text* t = countdown_.get()) t->text = std::to_string(static_cast<int>(std::ceil(std::max(left, 0.0))));
    if (left <= 0) finish();
}

void DevAdsManager::finish() {
    showing_ = false;
    if (fail) {
        raiseEvent(AdvertReport{kind_, kind_ == AdvertKind::Interstitial ? AdvertOutcome::FailedToLoad
                                                                         : AdvertOutcome::Failed});
        return;
    }
    if (GameObject* s = screen_.get()) Destroy(s);
    // A completed advert of another kind raises two reports, Rewarded and then Closed; an
    // interstitial raises Closed alone.
    if (kind_ != AdvertKind::Interstitial) raiseEvent(AdvertReport{kind_, AdvertOutcome::Rewarded});
    raiseEvent(AdvertReport{kind_, AdvertOutcome::Closed});
}

}  // namespace bw
