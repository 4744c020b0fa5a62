/*
 * Exercises GameData as a component that scenes create and the rest of the game reaches through
 * GameData::inst(). Each test builds an App, enters its scope and loads a scene holding the
 * component, and only then reads the instance, its tables or its static helpers. Stepping the App
 * runs the per-frame work: removing extra copies, deriving weapon fields again and logging
 * connection changes.
 */
#include <gtest/gtest.h>

#include "../services/FakeTimeServer.hpp"
#include "core/GameData.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/ComponentRegistry.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/prefs/Prefs.hpp"

using namespace bw;

namespace {

// Stores the language before any scene is loaded, since GameData picks its culture when it starts.
// A null language leaves the preference unset, which is a different case from storing an empty
// text.
std::unique_ptr<App> makeApp(const char* language = nullptr) {
    AppConfig cfg;
    cfg.name = "data";
    cfg.echoLog = false;
    cfg.registerComponents = [](ComponentRegistry& r) { r.add<GameData>("GameData"); };
    auto app = std::make_unique<App>(cfg);
    if (language) app->prefs().SetString("Language", language);
    return app;
}

// Both scenes hold a GameData object, so loading the second one while the first instance is alive
// produces a rival copy.
const char* kFirst = R"({"name":"Preload","buildIndex":0,"objects":[
  {"name":"GameData","components":[{"type":"GameData"}]}]})";
const char* kLater = R"({"name":"Arena","buildIndex":1,"objects":[
  {"name":"GameData","components":[{"type":"GameData"}]}, {"name":"Floor"}]})";

}  // namespace

TEST(GameData, OneRegistrySurvivesLoadsAndLaterCopiesRemoveThemselves) {
    auto app = makeApp();
    AppScope scope(*app);
    ASSERT_TRUE(app->scenes().loadSceneText(kFirst, "first"));
    GameData* first = GameData::inst();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->guns.size(), 19u);

    ASSERT_TRUE(app->scenes().loadSceneText(kLater, "later"));
    // The rival is only expected to be gone after a frame has run, so the roots are counted after
    // this step.
    app->Step(1.0f / 60);
    EXPECT_EQ(GameData::inst(), first);
    int registries = 0;
    for (auto& root : app->scenes().roots())
        if (root->GetComponent<GameData>()) ++registries;
    EXPECT_EQ(registries, 1);

    // A copy added by code in the middle of a frame is gone by the end of that frame.
    GameObject* extra = GameObject::Create("Extra");
    auto* copy = extra->AddComponent<GameData>();
    // The raw pointer cannot tell whether its object still exists; the Ref turns false once the
    // copy is destroyed.
    Ref<GameData> copyRef(copy);
    app->Step(1.0f / 60);
    EXPECT_FALSE(copyRef);
    EXPECT_EQ(GameData::inst(), first);
}

TEST(GameData, StartUpParsesBanWordsAndMirrorsTables) {
    auto app = makeApp();
    AppScope scope(*app);
    ASSERT_TRUE(app->scenes().loadSceneText(kFirst, "first"));
    GameData* gd = GameData::inst();
    ASSERT_FALSE(gd->BanWords.empty());
    for (auto& w : gd->BanWords) {
        EXPECT_FALSE(w.empty());
        EXPECT_EQ(w.find(' '), std::string::npos);
    }
    EXPECT_EQ(gd->bulletSprites.size(), 5u);
    // The static accessor must give the same list as the instance's own field.
    EXPECT_EQ(GameData::SpritesOfMobs(), gd->spritesOfMobs);
    EXPECT_NE(gd->aimStateIdle, gd->aimStateFIRE);
    EXPECT_EQ(GameData::CURRENCY, "£");
    EXPECT_EQ(GameData::CURRENCY_BTC, "°");

    // Run-time edits to the table are re-derived by the next drawn frame.
    gd->guns[7].FireRPM = 600;
    gd->guns[7].TypeBullet = TypeBullet::Gauss;
    // 60 / 600 gives 0.1 s between shots, and the Gauss bullet type reads as 4 in the derived
    // field.
    app->Step(1.0f / 60);
    EXPECT_FLOAT_EQ(gd->guns[7].fireRate, 0.1f);
    EXPECT_EQ(gd->guns[7].typeBullet, 4);
    // ... and every later one, each field on its own.
    gd->guns[7].damage = 50;
    app->Step(1.0f / 60);
    // 50 damage every 0.1 s makes 500 a second.
    EXPECT_FLOAT_EQ(gd->guns[7].DPS, 500.0f);
    gd->guns[7].FireRPM = 300;
    app->Step(1.0f / 60);
    EXPECT_FLOAT_EQ(gd->guns[7].fireRate, 0.2f);
    // Only the rate changed: 60 / 300 is 0.2 s, and the damage of 50 set earlier now gives 250 a
    // second.
    EXPECT_FLOAT_EQ(gd->guns[7].DPS, 250.0f);
}

TEST(GameData, WeaponIdsOutsideTheTableAreGuarded) {
    auto app = makeApp();
    AppScope scope(*app);
    ASSERT_TRUE(app->scenes().loadSceneText(kFirst, "first"));
    GameData* gd = GameData::inst();
    EXPECT_TRUE(gd->hasGun(0));
    EXPECT_TRUE(gd->hasGun(18));
    EXPECT_EQ(gd->gunOrNull(18), &gd->guns[18]);
    // Valid ids run from 0 to 18, so 19 is the first one past the end.
    for (int id : {-1, 19, 255}) EXPECT_EQ(gd->gunOrNull(id), nullptr) << id;
}

TEST(GameData, CultureComesFromTheStoredLanguage) {
    struct Case {
        const char* stored;
        const char* culture;
        bool warns;
    } cases[] = {
        {nullptr, "en-US", false},
        {"ru-RU", "ru-RU", false},
        {"en-US", "en-US", false},
        {"no such culture!", "en-US", true},
        {"", "en-US", true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(missing)");
        // A new App for each case keeps the stored language and the log of one case out of the
        // next.
        auto app = makeApp(c.stored);
        AppScope scope(*app);
        ASSERT_TRUE(app->scenes().loadSceneText(kFirst, "first"));
        EXPECT_EQ(GameData::inst()->culture.name(), c.culture);
        // A missing preference is normal and stays silent, while a stored but unusable one, even
        // an empty text, is reported.
        EXPECT_EQ(app->log().contains("Unknown culture"), c.warns);
    }
}

TEST(GameData, NetworkTimeUsesTheConfiguredServer) {
    using namespace std::chrono;
    // Counted from 1900, as NTP does: 2208988800 seconds up to 1970 plus 1704067200 up to 2024.
    constexpr uint32_t secs = 3913056000u;  // 2024-01-01 00:00:00 UTC
    test::FakeTimeServer server(test::FakeTimeServer::Mode::Reply, secs, 0);
    auto app = makeApp();
    AppScope scope(*app);
    ASSERT_TRUE(app->scenes().loadSceneText(kFirst, "first"));
    // Points the lookup at the local fake server and the port it listens on, so the result does
    // not depend on a real network. The instance must exist by now, as the address lives in its
    // fields.
    GameData::inst()->timeServer = "127.0.0.1";
    GameData::inst()->timeServerPort = server.port();
    EXPECT_EQ(GameData::GetNetworkTime(), sys_days{2024y / January / 1});
    EXPECT_EQ(GameData::SwapEndianness(0x01020304u), 0x04030201u);
}

TEST(GameData, LogsEachChangeOfTheClientsConnectionState) {
    auto app = makeApp();
    AppScope scope(*app);
    ASSERT_TRUE(app->scenes().loadSceneText(kFirst, "first"));
    // The state a client starts in is not a change, so idle frames log nothing.
    app->StepFrames(2);
    EXPECT_FALSE(app->log().contains("Network client state: "));

    auto& net = NetClient::of(*app);
    net.AuthUserId = "tester";
    net.setOfflineMode(true);
    app->StepFrames(3);
    ClientState now = net.NetworkClientState();
    // If the state had not moved on, the checks below would prove nothing, so the test stops here.
    ASSERT_NE(now, ClientState::PeerCreated);
    // Three frames ran but one line is logged: the last state is remembered, and staying in it is
    // silent.
    EXPECT_EQ(app->log().count("Network client state: "), 1u);
    EXPECT_TRUE(app->log().contains(std::string("Network client state: ") + toString(now)));
    EXPECT_EQ(GameData::inst()->networkClientStateLast, now);
}
