#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/engine/Component.hpp"
#include "platform/engine/SceneSingleton.hpp"
#include "platform/services/RemoteConfigService.hpp"
#include "progression/RemoteKeys.hpp"

namespace bw {

class App;

// Starts the remote configuration service once per run, fetches the values and applies the ones that
// belong to nobody else (network rates, the update prompt). Every other reader uses the typed Get().
class RemoteConfig : public Component, public SceneSingleton<RemoteConfig> {
public:
    static constexpr int kBuildVersion = 119;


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

    // The main menu's update prompt (which also hides the start menu, settings, money offer and rate panel),
    // shown by ApplyRemoteSettings when a newer version is out and the main menu is the active scene.
    static void SetUpdatePromptHandler(App& app, std::function<void()> handler);

    // What the last ApplyRemoteSettings decided, for the main menu to pick up.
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
