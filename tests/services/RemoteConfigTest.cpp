/*
 * Follows remote settings from a served JSON file to the places that read them: the typed getters,
 * the network client, the update prompt and the banner. A Device gives each test a temporary
 * folder for the settings document and the App's store. A test usually starts an App on it, opens
 * an AppScope so the static accessors answer for that App, loads a scene holding the settings
 * component and steps frames until the fetch is through. Where the values came from is judged by
 * log lines, so their exact wording matters here. SlowService replaces the file source where the
 * order of start-up, sign-in and fetch is under test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

#include "platform/engine/App.hpp"
#include "platform/engine/ComponentRegistry.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/prefs/Prefs.hpp"
#include "platform/services/FixedConfigSource.hpp"
#include "platform/services/JsonFileConfigSource.hpp"
#include "progression/RemoteConfig.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Text.hpp"
#include "progression/AdsIntManager.hpp"
#include "progression/RemoteSettings.hpp"

using namespace bw;
namespace fs = std::filesystem;

namespace {

// Each text names one origin of the values. The cached and default lines share their first half,
// so the whole sentence is needed to tell them apart.
constexpr const char* kFetched = "New settings loaded this session; update values accordingly.";
constexpr const char* kCached = "No settings loaded this session; using cached values from a previous session.";
constexpr const char* kDefaults = "No settings loaded this session; using default values.";

// A device: its store lives in a folder that outlasts the App, as a phone's does between runs.
struct Device {
    fs::path dir;
    fs::path settingsFile;
    // The process id separates test runs in progress at the same time, and the object's address
    // separates devices alive together in one process.
    Device() {
        dir = fs::temp_directory_path() /
              ("bw_remote_" + std::to_string(::getpid()) + "_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
        fs::create_directories(dir);
        settingsFile = dir / "settings.json";
    }
    // Tests declare the Device before the App, so the App is destroyed first and its store folder
    // still exists while it shuts down.
    ~Device() { fs::remove_all(dir); }

    // The temporary stream truncates the old document and closes at the end of the statement, so
    // the new text is complete on disk before the next line runs.
    void serve(const std::string& json) const { std::ofstream(settingsFile) << json; }
    void stopServing() const { fs::remove(settingsFile); }

    // Every App started on the same Device opens the same store folder. That is how a second start
    // sees what the first one cached.
    std::unique_ptr<App> start() const {
        AppConfig cfg;
        cfg.name = "device";
        cfg.echoLog = false;
        cfg.dataDir = dir / "store";
        cfg.registerComponents = [](ComponentRegistry& r) { r.add<RemoteConfig>("RemoteConfig"); };
        return std::make_unique<App>(cfg);
    }
    // The first scene with the settings object, pointed at this device's settings document.
    std::string firstScene(int buildIndex = 0) const {
        // The path is pasted into the JSON without escaping, so the temporary folder's name must
        // hold no quote or backslash.
        return R"({"name":"First","buildIndex":)" + std::to_string(buildIndex) +
               R"(,"objects":[{"name":"RemoteConfig","components":[{"type":"RemoteConfig","configPath":")" +
               settingsFile.string() + R"("}]}]})";
    }
};

// A test pairs this sum with one count: if the fetched line appears once and the sum is 1, neither
// of the other two origins was announced.
size_t originLines(App& app) { return app.log().count(kFetched) + app.log().count(kCached) + app.log().count(kDefaults); }

}  // namespace

TEST(RemoteConfig, KeyTableMatchesTheSettingsTheGameReads) {
    // The expected keys and defaults are spelled out by hand instead of being read from the table
    // under test, so a changed key or default shows up as a failure.
    struct IntCase { RemoteInt k; const char* key; int32_t def; } ints[] = {
        {RemoteInt::Network_SendRate, "Network.SendRate", 30},
        {RemoteInt::Network_SerializationRate, "Network.SerializationRate", 30},
        {RemoteInt::Network_KeepAliveInBackground, "Network.KeepAliveInBackground", 60},
        {RemoteInt::AppVersion, "AppVersion", 0},
        {RemoteInt::PVPMoneyDropBonus, "PVPMoneyDropBonus", 0},
    };
    struct LongCase { RemoteLong k; const char* key; int64_t def; } longs[] = {
        {RemoteLong::WinInARowChallenge_MoneyAward, "WinInARowChallenge_MoneyAward", 200},
        {RemoteLong::WinInARowChallenge_ExpAward, "WinInARowChallenge_ExpAward", 100},
    };
    struct FloatCase { RemoteFloat k; const char* key; float def; } floats[] = {
        {RemoteFloat::TimeOfMatchToWaitUntilCloseRoom, "TimeOfMatchToWaitUntilCloseRoom", 0.65f},
        {RemoteFloat::WinInARowChallenge_TimerInHours, "WinInARowChallenge_TimerInHours", 5},
        {RemoteFloat::PVPMoneySnatch, "PVPMoneySnatch", 0.1f},
        {RemoteFloat::GlobalMobsDrop, "GlobalMobsDrop", 1},
        {RemoteFloat::Spawn_ExterminatorChance, "Spawn_ExterminatorChance", 0.3f},
        {RemoteFloat::PVPCountOfMobs, "PVPCountOfMobs", 1},
        {RemoteFloat::OfflineDifficulty, "OfflineDifficulty", 1},
        {RemoteFloat::PVPSpawnersDefaultTimeMultiplier, "PVPSpawnersDefaultTimeMultiplier", 1},
        {RemoteFloat::PVPSpawnersEliteTimeMultiplier, "PVPSpawnersEliteTimeMultiplier", 1},
        {RemoteFloat::OfflineSpawnersDefaultTimeMultiplier, "OfflineSpawnersDefaultTimeMultiplier", 1},
        {RemoteFloat::Spawners_WaitingTime_UntilFlashing, "Spawners_WaitingTime_UntilFlashing", 7},
        {RemoteFloat::ClimateController_PrecipitationChance, "ClimateController_PrecipitationChance", 0},
        {RemoteFloat::NetPosInterpolation_SendRateMultiplier_ChControl, "NetPosInterpolation_SendRateMultiplier_ChControl", 0.666f},
        {RemoteFloat::NetPosInterpolation_SendRateMultiplier_EnemyAI, "NetPosInterpolation_SendRateMultiplier_EnemyAI", 0.666f},
        {RemoteFloat::MatchmakingTimeLimit_1player, "MatchmakingTimeLimit_1player", 6},
        {RemoteFloat::MatchmakingTimeLimit_2players, "MatchmakingTimeLimit_2players", 4},
        {RemoteFloat::MatchmakingTimeLimit_3players, "MatchmakingTimeLimit_3players", 2},
        {RemoteFloat::MatchmakingTimeLimit_4players, "MatchmakingTimeLimit_4players", 0.2f},
        {RemoteFloat::AdsIntegration_Aircraft_Delay, "AdsIntegration_Aircraft_Delay", 60},
        {RemoteFloat::AdsIntegration_Aircraft_Timeout, "AdsIntegration_Aircraft_Timeout", 120},
    };
    // Comparing with Count makes a setting added to an enum fail here until it gets a row. These
    // are ASSERTs because the loops below prove little if the tables are incomplete.
    ASSERT_EQ(std::size(ints), size_t(RemoteInt::Count));
    ASSERT_EQ(std::size(longs), size_t(RemoteLong::Count));
    ASSERT_EQ(std::size(floats), size_t(RemoteFloat::Count));
    ASSERT_EQ(size_t(RemoteString::Count), 2u);

    // Nothing ever fetched: every read gives the default.
    Device device;
    // No scene is loaded, so no settings component exists in this App. The getters must still
    // answer with defaults.
    auto app = device.start();
    AppScope scope(*app);
    for (auto& c : ints) {
        EXPECT_EQ(KeyInfo(c.k).key, c.key);
        EXPECT_EQ(RemoteConfig::Get(c.k), c.def) << c.key;
    }
    for (auto& c : longs) {
        EXPECT_EQ(KeyInfo(c.k).key, c.key);
        EXPECT_EQ(RemoteConfig::Get(c.k), c.def) << c.key;
    }
    for (auto& c : floats) {
        EXPECT_EQ(KeyInfo(c.k).key, c.key);
        EXPECT_FLOAT_EQ(RemoteConfig::Get(c.k), c.def) << c.key;
    }
    EXPECT_EQ(KeyInfo(RemoteString::AdsIntegration_Aircraft_Text).key, "AdsIntegration_Aircraft_Text");
    EXPECT_EQ(KeyInfo(RemoteString::AdsIntegration_Aircraft_Url).key, "AdsIntegration_Aircraft_Url");
    EXPECT_EQ(RemoteConfig::Get(RemoteString::AdsIntegration_Aircraft_Text), "");
}

TEST(RemoteConfig, FetchedValuesApplyAndAreCachedForTheNextRun) {
    Device device;
    // 5000000000 is above the 32-bit maximum of 2147483647, so it survives only if the long
    // settings stay 64 bits wide all the way. The unknown key with an array value must not spoil
    // the rest of the document.
    device.serve(R"({"Network.SendRate": 20, "PVPMoneySnatch": 0.25, "WinInARowChallenge_MoneyAward": 5000000000,
                     "AdsIntegration_Aircraft_Text": "Fly!", "MatchmakingTimeLimit_1player": 3, "Unknown": [1]})");
    {
        // The block ends this run: the App is gone before the next start, so the second run can
        // know the values only through the store.
        auto app = device.start();
        AppScope scope(*app);
        ASSERT_TRUE(app->scenes().loadSceneText(device.firstScene(), "first"));
        app->StepFrames(3);

        EXPECT_EQ(app->log().count(kFetched), 1u);
        EXPECT_EQ(originLines(*app), 1u);
        auto& net = NetClient::of(*app);
        EXPECT_EQ(net.SendRate(), 20);
        // The document leaves this key out. Defaults apply key by key, so 30 stands beside a
        // fetched send rate of 20.
        EXPECT_EQ(net.SerializationRate(), 30);
        EXPECT_FLOAT_EQ(net.KeepAliveInBackground, 60);
        EXPECT_EQ(RemoteConfig::Get(RemoteInt::Network_SendRate), 20);
        EXPECT_FLOAT_EQ(RemoteConfig::Get(RemoteFloat::PVPMoneySnatch), 0.25f);
        EXPECT_FLOAT_EQ(RemoteConfig::Get(RemoteFloat::MatchmakingTimeLimit_1player), 3.0f);  // a whole number is a float too
        EXPECT_EQ(RemoteConfig::Get(RemoteLong::WinInARowChallenge_MoneyAward), 5000000000LL);
        EXPECT_EQ(RemoteConfig::Get(RemoteString::AdsIntegration_Aircraft_Text), "Fly!");
        EXPECT_EQ(RemoteConfig::Get(RemoteInt::Network_SerializationRate), 30);
        EXPECT_EQ(RemoteConfigService::Instance().origin(), ConfigOrigin::Remote);
    }

    // Next run, the service is out of reach: the cached values stand in.
    device.stopServing();
    {
        // Only the settings document was removed; the store folder is untouched, so 20 and the
        // caption must come from the cache.
        auto app = device.start();
        AppScope scope(*app);
        ASSERT_TRUE(app->scenes().loadSceneText(device.firstScene(), "first"));
        app->StepFrames(3);
        EXPECT_EQ(app->log().count(kCached), 1u);
        EXPECT_EQ(originLines(*app), 1u);
        EXPECT_EQ(RemoteConfig::Get(RemoteInt::Network_SendRate), 20);
        EXPECT_EQ(RemoteConfig::Get(RemoteString::AdsIntegration_Aircraft_Text), "Fly!");
        EXPECT_EQ(RemoteConfigService::Instance().origin(), ConfigOrigin::Cached);
    }
}

TEST(RemoteConfig, NothingFetchedEverMeansDefaultsAndItsLogLine) {
    // An unclosed run of 70000 brackets would exhaust the stack of a parser that recurses without
    // a limit. The string must outlive the table, which holds only its c_str() pointer.
    static const std::string kDeep(70000, '[');
    struct Case {
        const char* what;
        const char* document;  // nullptr: nothing served
        bool reachable;
    } cases[] = {
        {"no document", nullptr, true},
        {"malformed document", "{\"Network.SendRate\": ", true},
        {"not an object", "[1, 2]", true},
        {"a number out of range", R"({"Network.SendRate": 1e400})", true},
        {"deep nesting", kDeep.c_str(), true},
        {"offline", R"({"Network.SendRate": 5})", false},
    };
    // Each case gets a new Device, so no cache from an earlier case can stand in for the defaults.
    // The offline case serves a valid 5, which shows that the 30 read below comes from not
    // fetching. In the out-of-range case, 1e400 is beyond the largest double, about 1.8e308.
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Device device;
        if (c.document) device.serve(c.document);
        auto app = device.start();
        AppScope scope(*app);
        // Reachability is set before the scene loads, because the component starts its fetch by
        // itself once it is in the scene.
        RemoteConfigService::Instance().setInternetReachable(c.reachable);
        ASSERT_TRUE(app->scenes().loadSceneText(device.firstScene(), "first"));
        app->StepFrames(3);
        EXPECT_EQ(app->log().count(kDefaults), 1u);
        EXPECT_EQ(originLines(*app), 1u);
        EXPECT_EQ(RemoteConfig::Get(RemoteInt::Network_SendRate), 30);
        EXPECT_EQ(NetClient::of(*app).SendRate(), 30);
        // A failed fetch must leave no cache entry, or the next run would announce cached values
        // that were never fetched.
        EXPECT_FALSE(app->prefs().HasKey(RemoteConfigService::kCacheKey));
    }
}

TEST(RemoteConfig, ValuesOfTheWrongKindReadTheirDefault) {
    Device device;
    // Five of the six values have the wrong kind: text for an int, 1e12 beyond 32 bits, a bool for
    // a float, 1.5 for a long and a number for a string. Only 25.0 converts, since it has no
    // fraction.
    device.serve(R"({"Network.SendRate": "fast", "Network.SerializationRate": 25.0, "Network.KeepAliveInBackground": 1e12,
                     "PVPMoneySnatch": true, "WinInARowChallenge_ExpAward": 1.5, "AdsIntegration_Aircraft_Url": 7})");
    auto app = device.start();
    AppScope scope(*app);
    ASSERT_TRUE(app->scenes().loadSceneText(device.firstScene(), "first"));
    app->StepFrames(3);
    EXPECT_EQ(RemoteConfig::Get(RemoteInt::Network_SendRate), 30);
    EXPECT_EQ(RemoteConfig::Get(RemoteInt::Network_SerializationRate), 25);  // integral, so still a whole number
    EXPECT_EQ(RemoteConfig::Get(RemoteInt::Network_KeepAliveInBackground), 60);
    EXPECT_FLOAT_EQ(RemoteConfig::Get(RemoteFloat::PVPMoneySnatch), 0.1f);
    EXPECT_EQ(RemoteConfig::Get(RemoteLong::WinInARowChallenge_ExpAward), 100);
    EXPECT_EQ(RemoteConfig::Get(RemoteString::AdsIntegration_Aircraft_Url), "");
    // One line for each of the five rejected values. The accepted 25.0 logs nothing, and the
    // document as a whole still counts as fetched.
    EXPECT_EQ(app->log().count("has a value of the wrong kind"), 5u);
}

TEST(RemoteConfig, ACorruptCacheGivesDefaults) {
    Device device;
    auto app = device.start();
    AppScope scope(*app);
    // The broken text goes into the store before the scene loads, and nothing is served. The fetch
    // therefore fails, and the cache is tried and rejected before the defaults are used.
    app->prefs().SetString(RemoteConfigService::kCacheKey, "{not json");
    ASSERT_TRUE(app->scenes().loadSceneText(device.firstScene(), "first"));
    app->StepFrames(3);
    EXPECT_EQ(app->log().count(kDefaults), 1u);
    EXPECT_EQ(RemoteConfig::Get(RemoteInt::Network_SendRate), 30);
}

TEST(RemoteConfig, SendRateChangeTakesEffectAtTheNextFetch) {
    Device device;
    device.serve(R"({"Network.SendRate": 30})");
    auto app = device.start();
    AppScope scope(*app);
    auto& net = NetClient::of(*app);
    // 7 differs from both the default and the served 30, so reading 30 afterwards proves that the
    // fetch wrote the rate into the client, even though the setting equals its default.
    net.setSendRate(7);
    ASSERT_TRUE(app->scenes().loadSceneText(device.firstScene(), "first"));
    app->StepFrames(3);
    EXPECT_EQ(net.SendRate(), 30);

    // Rewriting the document and stepping frames changes nothing, because the settings are not
    // polled.
    device.serve(R"({"Network.SendRate": 20})");
    app->StepFrames(3);
    EXPECT_EQ(RemoteConfig::Get(RemoteInt::Network_SendRate), 30);  // not before the next fetch
    EXPECT_EQ(net.SendRate(), 30);
    // No frame is stepped between this call and the checks: with the file source, the new values
    // and the client's rate are in place when the call returns.
    RemoteConfig::inst()->FetchConfigs();
    EXPECT_EQ(RemoteConfig::Get(RemoteInt::Network_SendRate), 20);
    EXPECT_EQ(net.SendRate(), 20);
    EXPECT_EQ(app->log().count(kFetched), 2u);
}

TEST(RemoteConfig, AKeptSettingSeesEveryChangeAtItsNextRead) {
    // Read every frame by every enemy: a kept value must never lag the service's values.
    constexpr RemoteFloat k = RemoteFloat::NetPosInterpolation_SendRateMultiplier_EnemyAI;
    const std::string key{KeyInfo(k).key};
    // The steps run in order on one kept object, so each starts from the state the previous one
    // left. A step without a fetch repeats the earlier expectation, as with 2.0 after the whole
    // number. A fetch replaces the full set of values, so when the key is missing the setting
    // falls back to 0.666 and does not hold on to 2.0.
    struct Case {
        const char* what;
        std::optional<RemoteValues> served;  // none: nothing fetched at this step
        float expected;
    } cases[] = {
        {"nothing fetched yet", std::nullopt, 0.666f},
        {"a value", RemoteValues{{key, 0.5}}, 0.5f},
        {"a whole number", RemoteValues{{key, int64_t{2}}}, 2.0f},
        {"no fetch in between", std::nullopt, 2.0f},
        {"the key gone", RemoteValues{{"PVPMoneySnatch", 0.25}}, 0.666f},
        {"a value of the wrong kind", RemoteValues{{key, std::string("fast")}}, 0.666f},
        {"a value again", RemoteValues{{key, 0.25}}, 0.25f},
        {"the same value again", RemoteValues{{key, 0.25}}, 0.25f},
        {"another value", RemoteValues{{key, 1.5}}, 1.5f},
    };
    Device device;
    auto app = device.start();
    AppScope scope(*app);
    // Created once, outside the loop, so that it carries its remembered value across the fetches.
    KeptRemoteFloat kept(k);
    for (const Case& c : cases) {
        if (c.served) serveFixedSettings(*app, *c.served);
        // The first read after a change has to notice it; the second must return the same value
        // when nothing has changed since.
        for (int read = 0; read < 2; ++read) {
            EXPECT_FLOAT_EQ(kept.get(*app), c.expected) << c.what;
            EXPECT_EQ(kept.get(*app), RemoteConfig::Get(k)) << c.what;
        }
        // A new object has no earlier value to hold on to, so a difference between the two would
        // mean the long-lived one is stale.
        KeptRemoteFloat fresh(k);
        EXPECT_EQ(fresh.get(*app), kept.get(*app)) << c.what;
    }
}

TEST(RemoteConfig, UpdatePromptOnlyForANewerVersionAndOnlyInTheMainMenu) {
    // The step from 119 to 120 marks the boundary: 119 is not newer than the running game and 120
    // is. Version 0 is the setting's default and offers no update. Scene 3 separates the two
    // results: the update is still logged and reported as available, but no prompt is requested
    // outside scene 0.
    struct Case {
        int appVersion;
        int sceneIndex;
        bool available, prompt;
    } cases[] = {
        {119, 0, false, false},
        {120, 0, true, true},
        {120, 3, true, false},
        {0, 0, false, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.appVersion << " in scene " << c.sceneIndex);
        Device device;
        device.serve(R"({"AppVersion": )" + std::to_string(c.appVersion) + "}");
        auto app = device.start();
        AppScope scope(*app);
        int prompts = 0;
        // Installed before the scene loads, so it is in place when the fetch during the stepped
        // frames decides about the prompt.
        RemoteConfig::SetUpdatePromptHandler(*app, [&] { ++prompts; });
        ASSERT_TRUE(app->scenes().loadSceneText(device.firstScene(c.sceneIndex), "first"));
        app->StepFrames(3);
        EXPECT_EQ(app->log().count("Application want to Update"), c.available ? 1u : 0u);
        EXPECT_EQ(RemoteConfig::UpdateAvailable(*app), c.available);
        EXPECT_EQ(RemoteConfig::UpdatePromptRequested(*app), c.prompt);
        EXPECT_EQ(prompts, c.prompt ? 1 : 0);
    }
}

TEST(RemoteConfig, OnePerAppAndALaterCopyGoesInTheSameFrame) {
    Device device;
    device.serve(R"({"Network.SendRate": 12})");
    auto app = device.start();
    AppScope scope(*app);
    ASSERT_TRUE(app->scenes().loadSceneText(device.firstScene(), "first"));
    // Kept to compare identity later: the same object must still be the instance after another
    // scene has loaded.
    RemoteConfig* first = RemoteConfig::inst();
    ASSERT_NE(first, nullptr);

    std::string arena = R"({"name":"Arena","buildIndex":1,"objects":[{"name":"RemoteConfig","components":[{"type":"RemoteConfig"}]}]})";
    ASSERT_TRUE(app->scenes().loadSceneText(arena, "arena"));
    // A Ref reads as empty once its object is destroyed. The check below therefore passes whether
    // the copy has already left the scene roots or is still listed there but destroyed. No frame
    // is stepped before it, which is what holds the copy to the same frame.
    Ref<RemoteConfig> copy;
    for (auto& root : app->scenes().roots())
        if (auto* rc = root->GetComponent<RemoteConfig>(); rc && rc != first) copy = rc;
    EXPECT_FALSE(copy);
    app->StepFrames(3);
    EXPECT_EQ(RemoteConfig::inst(), first);
    // Still one origin line after both scenes, so the copy started no fetch of its own.
    EXPECT_EQ(originLines(*app), 1u);

    // Another App is another device: it has its own.
    auto other = device.start();
    {
        // This App shares the store folder where 12 is cached, yet reads 30, since no settings
        // component has been loaded in it to bring the cache in. When the scope closes, the
        // accessors answer for the first App again.
        AppScope otherScope(*other);
        EXPECT_EQ(RemoteConfig::inst(), nullptr);
        EXPECT_EQ(RemoteConfig::Get(RemoteInt::Network_SendRate), 30);
    }
    EXPECT_EQ(RemoteConfig::Get(RemoteInt::Network_SendRate), 12);
}

namespace {

// A service that answers only when the test says so, and whose start-up can fail.
class SlowService : public RemoteConfigSource {
public:
    explicit SlowService(fs::path file) : file_(std::move(file)) {}
    // The callbacks wait here until the test calls them: with {} to report success, or with a
    // message to report failure.
    Done pendingInit, pendingSignIn;
    bool signedIn = false;
    int fetches = 0;
    void Initialize(Done done) override { pendingInit = std::move(done); }
    bool IsSignedIn() const override { return signedIn; }
    void SignInAnonymously(Done done) override { pendingSignIn = std::move(done); }
    // Counts the request and passes it to a file source, so a fetch that is let through gives the
    // same values as in the other tests.
    void Fetch(const UserAttributes& u, const AppAttributes& a, Fetched done) override {
        ++fetches;
        JsonFileConfigSource(file_).Fetch(u, a, std::move(done));
    }

private:
    fs::path file_;
};

}  // namespace

TEST(RemoteConfig, CreationWaitsForStartUpAndSignInBeforeFetching) {
    Device device;
    device.serve(R"({"Network.SendRate": 15})");
    auto app = device.start();
    AppScope scope(*app);
    auto owned = std::make_unique<SlowService>(device.settingsFile);
    // setSource takes ownership, so this plain pointer is the test's only way to reach the service
    // afterwards. It stays valid while the service remains the installed source.
    SlowService* service = owned.get();
    RemoteConfigService::Instance().setSource(std::move(owned));
    ASSERT_TRUE(app->scenes().loadSceneText(device.firstScene(), "first"));

    // Five frames pass without an answer. The settings object must keep waiting instead of moving
    // on to the fetch.
    app->StepFrames(5);
    ASSERT_TRUE(service->pendingInit);
    EXPECT_EQ(service->fetches, 0);
    service->pendingInit({});
    app->StepFrames(2);
    ASSERT_TRUE(service->pendingSignIn);  // not signed in yet, so an anonymous sign-in comes first
    EXPECT_EQ(service->fetches, 0);
    // Set before the callback runs, so that a sign-in check made in response to it already sees
    // true.
    service->signedIn = true;
    service->pendingSignIn({});
    app->StepFrames(2);
    EXPECT_EQ(service->fetches, 1);
    EXPECT_EQ(RemoteConfig::Get(RemoteInt::Network_SendRate), 15);
    EXPECT_EQ(app->log().count(kFetched), 1u);
}

TEST(RemoteConfig, FailedStartUpLeavesDefaultsSilently) {
    Device device;
    device.serve(R"({"Network.SendRate": 15})");
    auto app = device.start();
    AppScope scope(*app);
    auto owned = std::make_unique<SlowService>(device.settingsFile);
    SlowService* service = owned.get();
    RemoteConfigService::Instance().setSource(std::move(owned));
    ASSERT_TRUE(app->scenes().loadSceneText(device.firstScene(), "first"));
    app->StepFrames(2);
    // A failed start-up ends the sequence: there is no fetch and no origin line. This differs from
    // a failed fetch, which announces the defaults.
    service->pendingInit("service unavailable");
    app->StepFrames(3);
    EXPECT_EQ(service->fetches, 0);
    EXPECT_EQ(originLines(*app), 0u);
    EXPECT_EQ(RemoteConfig::Get(RemoteInt::Network_SendRate), 30);
}

TEST(RemoteConfig, DestroyedWhileWaitingIsHarmless) {
    Device device;
    auto app = device.start();
    AppScope scope(*app);
    auto owned = std::make_unique<SlowService>(device.settingsFile);
    SlowService* service = owned.get();
    RemoteConfigService::Instance().setSource(std::move(owned));
    ASSERT_TRUE(app->scenes().loadSceneText(device.firstScene(), "first"));
    app->StepFrames(2);
    // Start-up is still unanswered at this point, so the object goes away while its callback is
    // held by the service.
    Destroy(&RemoteConfig::inst()->gameObject());
    app->StepFrames(1);
    EXPECT_EQ(RemoteConfig::inst(), nullptr);
    service->pendingInit({});  // the late answer finds nobody waiting
    app->StepFrames(2);
    EXPECT_EQ(service->fetches, 0);
}

namespace {

// Builds the first scene with a banner runner and its banner added. Each component type named in
// the scene text is registered first.
std::unique_ptr<App> startWithBanner(const Device& device) {
    AppConfig cfg;
    cfg.name = "device";
    cfg.echoLog = false;
    cfg.dataDir = device.dir / "store";
    cfg.registerComponents = [](ComponentRegistry& r) {
        r.add<RemoteConfig>("RemoteConfig");
        r.add<AdsIntManager>("AdsIntManager");
        r.add<AdsAircraft>("AdsAircraft");
        r.add<Text>("Text");
        r.add<Button>("Button");
    };
    auto app = std::make_unique<App>(cfg);
    // This scope covers only the loading and ends on return, so the caller has to open its own.
    AppScope scope(*app);
    std::string scene = device.firstScene();
    // The last "]}" in the text closes the object list and the scene. Inserting in front of it
    // appends the two new objects after the settings object.
    scene.insert(scene.rfind("]}"), R"(,{"name":"Ads","components":[{"type":"AdsIntManager","aircraft":"Banner"}]},)"
                                    R"({"name":"Banner","components":[{"type":"Text"},{"type":"Button"},)"
                                    R"({"type":"AdsAircraft","text":"Banner","button":"Banner"}]})");
    // EXPECT is used because ASSERT returns without a value, which does not compile in a function
    // that returns an App.
    EXPECT_TRUE(app->scenes().loadSceneText(scene, "first"));
    return app;
}

}  // namespace

TEST(RemoteConfig, TheBannerFliesWhileTheSettingsGiveItACaption) {
    struct Case {
        const char* what;
        const char* settings;
        bool flies;
        const char* opened;
    };
    // Delay and timeout are cut to 1 from their defaults of 60 and 120, so that flights fall
    // within the few hundred frames stepped below.
    const std::vector<Case> cases = {
        {"no caption", R"({"AdsIntegration_Aircraft_Delay": 1, "AdsIntegration_Aircraft_Timeout": 1})", false, ""},
        {"caption, no link",
         R"({"AdsIntegration_Aircraft_Text": "Fly!", "AdsIntegration_Aircraft_Delay": 1, "AdsIntegration_Aircraft_Timeout": 1})",
         true, ""},
        {"caption and link",
         R"({"AdsIntegration_Aircraft_Text": "Fly!", "AdsIntegration_Aircraft_Url": "https://example.org/brasswick",)"
         R"( "AdsIntegration_Aircraft_Delay": 1, "AdsIntegration_Aircraft_Timeout": 1})",
         true, "https://example.org/brasswick"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Device device;
        device.serve(c.settings);
        auto app = startWithBanner(device);
        AppScope scope(*app);
        auto* runner = GameObject::Find("Ads")->GetComponent<AdsIntManager>();
        ASSERT_TRUE(runner->aircraft);
        GameObject* banner = &runner->aircraft->gameObject();
        // The banner must start hidden in every case, including those where it flies later.
        EXPECT_FALSE(banner->activeSelf());
        app->StepFrames(4 * 60 + 30);
        EXPECT_EQ(runner->flights > 0, c.flies);
        EXPECT_EQ(banner->GetComponent<Text>()->text, c.flies ? "Fly!" : "");
        // The button is pressed in all three cases. Without a link, nothing may be recorded as
        // opened.
        banner->GetComponent<Button>()->onClick.Invoke();
        EXPECT_EQ(AdsIntManager::lastOpened(*app), c.opened);
        // Emptying the caption remotely stops the banner at its next appearance.
        device.serve(R"({"AdsIntegration_Aircraft_Delay": 1, "AdsIntegration_Aircraft_Timeout": 1})");
        RemoteConfig::inst()->FetchConfigs();
        // Taken right after the fetch, so any later increase comes from a flight that was under
        // way or from one started with the caption empty.
        int flights = runner->flights;
        app->StepFrames(3 * 60);
        EXPECT_LE(runner->flights, flights + 1);  // a flight already under way at the fetch may finish
        // By now a leftover flight has had 180 frames to finish, so the count must stay exactly
        // the same over the next 180.
        int after = runner->flights;
        app->StepFrames(3 * 60);
        EXPECT_EQ(runner->flights, after);
    }
}
