#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/engine/Component.hpp"
#include "platform/services/RemoteConfigService.hpp"
#include "progression/RemoteKeys.hpp"

namespace bw {

class App;

// Starts the remote configuration service once per run, fetches the values and applies the ones that
// belong to nobody else (network rates, the update prompt). Every other reader uses the typed Get().
class RemoteConfig : public Component {
public:
    static constexpr int kBuildVersion = 119;

    static RemoteConfig* inst();

    UserAttributes userAttributes;
    AppAttributes appAttributes;
    // The settings document standing in for the service (relative to the assets folder); used when the
    // App's service has no source yet. Empty: nothing is fetched and cached or default values apply.
    std::string configPath;

    Routine InitializeRemoteConfigAsync();
    void FetchConfigs();
    void ApplyRemoteSettings(const ConfigResponse& response);

    // The current App's value of a setting, or its built-in default.
    static int32_t Get(RemoteInt k);
    static int64_t Get(RemoteLong k);
    static float Get(RemoteFloat k);
    static const std::string& Get(RemoteString k);

    struct NetworkRates {
        int32_t sendRate = 30;
        int32_t serializationRate = 30;
        int32_t keepAliveInBackground = 60;
        bool operator==(const NetworkRates&) const = default;
    };
    // Hooks for the room client and the main menu: called from ApplyRemoteSettings.
    static void SetNetworkRatesHandler(App& app, std::function<void(const NetworkRates&)> handler);
    static void SetUpdatePromptHandler(App& app, std::function<void()> handler);

    // What the last ApplyRemoteSettings decided, for the main menu to pick up.
    static NetworkRates LastAppliedRates(App& app);
    static bool UpdateAvailable(App& app);
    static bool UpdatePromptRequested(App& app);

    void Deserialize(const FieldReader& fields) override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    Routine Creation();
    int fetchHandler_ = 0;
    bool initializeFailed_ = false;
};

}  // namespace bw
