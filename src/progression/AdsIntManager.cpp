/*
 * Flies a promotional banner in rounds driven by the remote settings. Awake hides it and
 * subscribes to completed config fetches; Start and each such fetch launch a Banner routine if a
 * caption is set. A round shows the banner, plays its animation to the end, hides it and waits for
 * the timeout. A tap records the link in the App's state before handing it to the opener, if one
 * is set.
 */
#include "progression/AdsIntManager.hpp"

#include "core/Extensions.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Log.hpp"
#include "platform/services/RemoteConfigService.hpp"
#include "progression/RemoteSettings.hpp"

namespace bw {

namespace {
struct BrowserState {
    std::function<void(const std::string&)> open;
    std::string last;
};
}  // namespace

void AdsAircraft::Deserialize(const FieldReader& f) { BW_READ_FIELDS(f, text, button, anime); }

void AdsIntManager::Deserialize(const FieldReader& f) { BW_READ_FIELDS(f, aircraft); }

std::function<void(const std::string&)>& AdsIntManager::opener(App& app) { return app.state<BrowserState>().open; }
const std::string& AdsIntManager::lastOpened(App& app) { return app.state<BrowserState>().last; }

void AdsIntManager::show(bool shown) {
    if (AdsAircraft* a = aircraft.get()) a->gameObject().SetActive(shown);
}

void AdsIntManager::Awake() {
    show(false);
    fetchListener_ = RemoteConfigService::Of(app()).addFetchCompleted(
        [this](const ConfigResponse& r) { ApplyRemoteSettings(r); });
}

// The listener captures `this`, so it must not outlive the component.
void AdsIntManager::OnDestroy() { RemoteConfigService::Of(app()).removeFetchCompleted(fetchListener_); }

void AdsIntManager::Start() {
    if (!RemoteSettings::Of(app()).Get(RemoteString::AdsIntegration_Aircraft_Text).empty()) StartCoroutine(Banner());
}

void AdsIntManager::ApplyRemoteSettings(const ConfigResponse&) {
    // A fetch starts a further flight beside one already under way, as the settings say.
    if (!RemoteSettings::Of(app()).Get(RemoteString::AdsIntegration_Aircraft_Text).empty()) StartCoroutine(Banner());
}

Routine AdsIntManager::Banner() {
    co_await WaitForSeconds{RemoteSettings::Of(app()).Get(RemoteFloat::AdsIntegration_Aircraft_Delay)};
    for (;;) {
        // Settings are read afresh each round, so a new caption appears on the next flight and an
        // emptied one ends the routine.
        const RemoteSettings& rs = RemoteSettings::Of(app());
        const std::string caption = rs.Get(RemoteString::AdsIntegration_Aircraft_Text);
        if (caption.empty()) co_return;
        AdsAircraft* a = aircraft.get();
        if (!a) co_return;
        if (Text* t = a->text.get()) t->text = caption;
        show(true);
        ++flights;
        if (Button* b = a->button.get()) {
            // The handler captures the App, not this component, and reads the link when tapped, so
            // a link changed during the flight is the one opened.
            App* owner = &app();
            Extensions::SetListener(b->onClick, [owner] {
                const std::string url = RemoteSettings::Of(*owner).Get(RemoteString::AdsIntegration_Aircraft_Url);
                if (url.empty()) return;
                BrowserState& s = owner->state<BrowserState>();
                s.last = url;
                Log::Info("Banner link: {}", url);
                if (s.open) s.open(url);
            });
        }
        if (WidgetAnimation* an = a->anime.get()) {
            an->Play();
            // A looping clip would hold the routine here, since isPlaying stays true for it.
            // Without an animation the banner is hidden again in the same step.
            co_await WaitWhile{[an] { return an->isPlaying(); }};
        }
        show(false);
        co_await WaitForSeconds{RemoteSettings::Of(app()).Get(RemoteFloat::AdsIntegration_Aircraft_Timeout)};
    }
}

}  // namespace bw
