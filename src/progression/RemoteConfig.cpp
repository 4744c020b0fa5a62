/*
 * Brings the remote values in at start-up and hands them to the systems they drive. Waking starts
 * a coroutine that chooses a source, initializes and signs in when the internet is reachable,
 * subscribes to completed fetches and then requests one. Each response comes back through
 * ApplyRemoteSettings, which sets the network rates and decides about the update prompt. That
 * decision and the prompt handler are kept per App rather than in the component, so the static
 * methods work without an instance.
 */
#include "progression/RemoteConfig.hpp"

#include <memory>

#include "platform/engine/App.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/services/JsonFileConfigSource.hpp"
#include "progression/RemoteSettings.hpp"

namespace bw {

namespace {

struct RemoteConfigState {
    std::function<void()> showUpdatePrompt;
    bool updateAvailable = false;
    bool updatePromptRequested = false;
};

// Outcome of one asynchronous call; an empty error means success.
struct Pending {
    bool done = false;
    std::string error;
};

}  // namespace

int32_t RemoteConfig::Get(RemoteInt k) { return RemoteSettings::Of(App::current()).Get(k); }
int64_t RemoteConfig::Get(RemoteLong k) { return RemoteSettings::Of(App::current()).Get(k); }
float RemoteConfig::Get(RemoteFloat k) { return RemoteSettings::Of(App::current()).Get(k); }
// The reference points into the App's settings, so its text can change when the values are
// resolved again; copy it to keep it.
const std::string& RemoteConfig::Get(RemoteString k) { return RemoteSettings::Of(App::current()).Get(k); }

void RemoteConfig::SetUpdatePromptHandler(App& app, std::function<void()> handler) {
    app.state<RemoteConfigState>().showUpdatePrompt = std::move(handler);
}
bool RemoteConfig::UpdateAvailable(App& app) { return app.state<RemoteConfigState>().updateAvailable; }
bool RemoteConfig::UpdatePromptRequested(App& app) { return app.state<RemoteConfigState>().updatePromptRequested; }

void RemoteConfig::Deserialize(const FieldReader& fields) { fields.read("configPath", configPath); }

void RemoteConfig::Awake() {
    // An instance that does not win the binding stops here, so it starts no coroutine and
    // subscribes to nothing.
    if (!bindFirstKept(*this, this)) return;
    StartCoroutine(Creation());
}

void RemoteConfig::OnDestroy() {
    // The subscribed callback captures this component, so it must be removed before the component
    // goes. Zero means Creation never got as far as subscribing.
    if (fetchHandler_) RemoteConfigService::Of(app()).removeFetchCompleted(fetchHandler_);
    fetchHandler_ = 0;
}

Routine RemoteConfig::Creation() {
    // Any failure leaves the built-in defaults in force, without a word to the player.
    try {
        auto& service = RemoteConfigService::Of(app());
        if (!service.source() && !configPath.empty())
            service.setSource(std::make_unique<JsonFileConfigSource>(app().assetsDir() / configPath));
        // Without internet only initialization and sign-in are skipped; the subscription and the
        // fetch request still follow.
        if (service.internetReachable()) {
            co_await InitializeRemoteConfigAsync();
            if (initializeFailed_) co_return;
        }
        // Subscribed before the request, so that a fetch completing at once is not missed.
        fetchHandler_ = service.addFetchCompleted([this](const ConfigResponse& r) { ApplyRemoteSettings(r); });
        FetchConfigs();
    } catch (...) {
    }
}

Routine RemoteConfig::InitializeRemoteConfigAsync() {
    // Cleared on entry so that an earlier failure does not decide this attempt. The flag is how
    // the outcome reaches Creation.
    initializeFailed_ = false;
    try {
        auto& service = RemoteConfigService::Of(app());
        // Shared with the callbacks, which may outlive this routine.
        auto init = std::make_shared<Pending>();
        service.InitializeAsync([init](const std::string& e) {
            // The error is stored before done is set, because the waiting routine reads it as soon
            // as done is true.
            init->error = e;
            init->done = true;
        });
        // The callback may already have run inside the call, in which case there is nothing to
        // wait for.
        if (!init->done) {
            // A named awaiter: GCC 12 destroys a temporary one twice when the routine is stopped mid-wait.
            WaitUntil initialized{[init] { return init->done; }};
            co_await initialized;
        }
        if (!init->error.empty()) {
            initializeFailed_ = true;
            co_return;
        }
        if (!service.IsSignedIn()) {
            auto signIn = std::make_shared<Pending>();
            service.SignInAnonymouslyAsync([signIn](const std::string& e) {
                signIn->error = e;
                signIn->done = true;
            });
            if (!signIn->done) {
                WaitUntil signedIn{[signIn] { return signIn->done; }};
                co_await signedIn;
            }
            if (!signIn->error.empty()) initializeFailed_ = true;
        }
    } catch (...) {
        // An exception from the service counts the same as a reported error, so Creation stops
        // before subscribing.
        initializeFailed_ = true;
    }
}

void RemoteConfig::FetchConfigs() { RemoteConfigService::Of(app()).FetchConfigs(userAttributes, appAttributes); }

void RemoteConfig::ApplyRemoteSettings(const ConfigResponse& response) {
    switch (response.requestOrigin) {
        case ConfigOrigin::Remote: Log::Info("New settings loaded this session; update values accordingly."); break;
        case ConfigOrigin::Cached:
            Log::Info("No settings loaded this session; using cached values from a previous session.");
            break;
        case ConfigOrigin::Default: Log::Info("No settings loaded this session; using default values."); break;
    }

    auto& state = app().state<RemoteConfigState>();
    // Of compares generations and resolves again if needed, so the reads below already see the
    // values this response brought.
    const auto& settings = RemoteSettings::Of(app());
    auto& net = NetClient::of(app());
    net.setSendRate(settings.Get(RemoteInt::Network_SendRate));
    net.setSerializationRate(settings.Get(RemoteInt::Network_SerializationRate));
    net.KeepAliveInBackground = static_cast<float>(settings.Get(RemoteInt::Network_KeepAliveInBackground));

    // The built-in AppVersion is 0, so without a remote value no update is reported. With build
    // 119, a remote 120 means an update and 119 does not.
    state.updateAvailable = settings.Get(RemoteInt::AppVersion) > kBuildVersion;
    if (state.updateAvailable) {
        Log::Info("Application want to Update");
        if (app().scenes().activeSceneIndex() == 0) {
            // Recorded before the handler is tried, so the request can still be found through
            // UpdatePromptRequested when no handler has been set yet.
            state.updatePromptRequested = true;
            if (state.showUpdatePrompt) state.showUpdatePrompt();
        }
    }
}

}  // namespace bw
