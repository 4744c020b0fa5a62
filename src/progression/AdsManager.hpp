#pragma once
#include <cstdint>
#include <string_view>

#include "platform/engine/Component.hpp"
#include "platform/engine/Object.hpp"
#include "platform/engine/SceneSingleton.hpp"

namespace bw {

class App;
class Text;

enum class AdvertKind : uint8_t { Interstitial, RewardedVideo, RewardedInterstitial };
enum class AdvertOutcome : uint8_t { FailedToLoad, Failed, Closed, Rewarded };

// An advertising provider's report on an advert it was asked for (raised with raiseEvent on the asking App).
struct AdvertReport {
    AdvertKind kind = AdvertKind::Interstitial;
    AdvertOutcome outcome = AdvertOutcome::Closed;
};

// The game's way to ask for adverts. One per App, made on first use and kept across scenes: the provider
// named by the device setting "AdsProvider" ("development", or "development-fail" for one whose every
// advert fails), otherwise the do-nothing manager.
class AdsManager : public SceneSingleton<AdsManager> {
public:
    static constexpr std::string_view kProviderSetting = "AdsProvider";

    // The App's manager, made when there is none yet.
    static AdsManager& inst();

    bool ignoreAdRequest = false;  // an end-screen advert paid out
    bool Initialized() const { return initialized_; }
    void setInitialized(bool v) { initialized_ = v; }

    virtual void Initialize() = 0;
    virtual void ShowInterstitial() = 0;
    virtual void ShowRewardedVideo() = 0;
    virtual void ShowRewardedInterstitialAd() = 0;

    // The last match's end-screen advert: -1 none asked for, 0 asked for and not paid, 1 paid. The save
    // system writes no cloud save on pause while it is 0.
    static int& rewardID(App& app);

protected:
    AdsManager() = default;
    ~AdsManager() = default;

private:
    bool initialized_ = false;
};

// The advertising manager of this game: it shows nothing and reports nothing.
class RewardedAdManager : public Component, public AdsManager {
public:
    void Initialize() override {}
    void ShowInterstitial() override {}
    void ShowRewardedVideo() override {}
    void ShowRewardedInterstitialAd() override {}

protected:
    void Awake() override;
    void OnDestroy() override;
};

// A development provider: every advert is a short full-screen countdown (the prefab "DevAdvert", its text
// counting the seconds down), after which it reports a reward or a closed advert; with `fail` it reports
// each advert as failed in the next frame instead.
class DevAdsManager : public Component, public AdsManager {
public:
    float seconds = 3;
    bool fail = false;

    void Initialize() override { setInitialized(true); }
    void ShowInterstitial() override { show(AdvertKind::Interstitial); }
    void ShowRewardedVideo() override { show(AdvertKind::RewardedVideo); }
    void ShowRewardedInterstitialAd() override { show(AdvertKind::RewardedInterstitial); }

    bool showing() const { return showing_; }

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void show(AdvertKind kind);
    void finish();
    bool showing_ = false;
    AdvertKind kind_ = AdvertKind::Interstitial;
    double endsAt_ = 0;
    Ref<GameObject> screen_;
    Ref<Text> countdown_;
};

}  // namespace bw
