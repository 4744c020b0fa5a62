/*
 * Takes SaveSystem through start-up, pause, quit and the arrival of a cloud record. The tests make
 * an app and enter an AppScope, through which the static SaveSystem calls find their app, then
 * load a scene or add the component. They compare the live record, sv(), with what the prefs hold,
 * since a change to sv() stays in memory until something writes it. Hooks take the place of
 * sign-in, cloud, advert and menu, and a second start is played by another app on the same
 * directory.
 */
#include <gtest/gtest.h>

#include <optional>
#include <regex>

#include "ProgressionTestSupport.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/prefs/Prefs.hpp"
#include "progression/PlayerPrefsSafe.hpp"
#include "progression/SaveRules.hpp"

using namespace bw;

namespace {

// The build index matters to the pause rules, where scene 0 is the main menu. No experience table
// is given, so SaveSystem uses the shipped one. The two paths tie it to the bars that a cloud
// record replays.
std::string menuScene(int buildIndex) {
    return R"({"name": "Menu", "buildIndex": )" + std::to_string(buildIndex) + R"(, "objects": [
        {"name": "SaveSystem", "components": [{"type": "SaveSystem", "exFill1": "Canvas/Bar1", "exFill2": "Canvas/Bar2"}]},
        {"name": "Canvas", "children": [
            {"name": "Bar1", "components": [{"type": "ExFill", "cofOfFill": 0.5}]},
            {"name": "Bar2", "components": [{"type": "ExFill"}]}]}]})";
}

// Counts roots only, and only those still alive.
size_t countNamed(App& app, std::string_view name) {
    size_t n = 0;
    for (auto& r : app.scenes().roots()) n += r->name == name && r->alive();
    return n;
}

// Reads the prefs, not the live record, so it shows what was really written. With no intact record
// it marks the test as failed and returns a blank one, so the caller can go on.
SaveSerialization storedRecord(App& app) {
    auto s = SaveSerialization::ReadFrom(app.prefs());
    EXPECT_TRUE(s) << "no intact record in the store";
    return s.value_or(SaveSerialization{});
}

}  // namespace

TEST(SaveSystem, NewPlayerOnAFreshDevice) {
    test::TempDir dir;
    std::string name, uid;
    {
        auto app = test::makeDevice("phone", dir.path(), 77);
        AppScope scope(*app);
        std::string nickname;
        // Set before the scene loads, because start-up already reports the name.
        SaveSystem::hooks().setNickname = [&](const std::string& n) { nickname = n; };
        ASSERT_TRUE(app->scenes().loadSceneText(menuScene(0), "menu"));
        app->Step(1.0f / 60);
        SaveSystem* ss = SaveSystem::inst();
        ASSERT_TRUE(ss);
        const SaveData& sv = SaveSystem::sv();
        EXPECT_EQ(sv.money, 40);
        EXPECT_EQ(sv.level, 0);
        EXPECT_EQ(sv.rank, 0);
        EXPECT_EQ(sv.rang, 0);
        EXPECT_EQ(sv.character, 1);
        EXPECT_EQ(sv.weapon, 4);
        EXPECT_EQ(sv.folderAmmo, 1);
        EXPECT_EQ(sv.availableCharacters, std::vector<int>{1});
        EXPECT_EQ(sv.availableWeapons, std::vector<int>{4});
        // A number from 0 to 99999 without leading zeros.
        EXPECT_TRUE(std::regex_match(sv.name, std::regex(R"(Human i-(0|[1-9][0-9]{0,4}))"))) << sv.name;
        EXPECT_TRUE(std::regex_match(sv.UID, std::regex(R"([0-9]{5}_[0-9]{5})"))) << sv.UID;
        std::string digits = sv.UID.substr(0, 5) + sv.UID.substr(6);
        std::sort(digits.begin(), digits.end());
        EXPECT_EQ(digits, "0123456789");
        // Read after start-up, so the creation time cannot be later. A tick is 100 ns, which makes
        // 600,000,000 of them one minute.
        int64_t now = SaveRules::UtcNowTicks();
        EXPECT_LE(sv.accountCreatedAt, now);
        EXPECT_GT(sv.accountCreatedAt, now - 600'000'000LL) << "within the last minute";
        EXPECT_EQ(nickname, sv.name);
        EXPECT_EQ(app->prefs().GetFloat("MasterVolume"), 1.0f);
        EXPECT_EQ(app->prefs().GetFloat("MusicVolume"), 0.5f);
        EXPECT_EQ(storedRecord(*app).name, sv.name) << "the new record is on the device at once";
        EXPECT_EQ(SaveSystem::svLocal().name, sv.name);
        EXPECT_EQ(ss->maxLevel(), static_cast<int>(ss->expPointsByLevel().size()) - 1);
        EXPECT_EQ(ss->nextLevel(), 1);
        name = sv.name;
        uid = sv.UID;

        // This changes memory only. The quit below has to store it, and it does so only with a
        // sign-in result and more than the first 4 seconds on the clock, hence the next two
        // settings.
        SaveSystem::sv().money = 555;
        SaveSystem::hooks().signInHasResult = [] { return true; };
        app->time().realtimeSinceStartup = 10;
        app->Quit();
    }
    auto app = test::makeDevice("phone", dir.path(), 78);
    AppScope scope(*app);
    ASSERT_TRUE(app->scenes().loadSceneText(menuScene(0), "menu"));
    // No frame has run yet: the record is read while the scene loads.
    EXPECT_EQ(SaveSystem::sv().name, name) << "the second start reads the stored player";
    EXPECT_EQ(SaveSystem::sv().UID, uid);
    EXPECT_EQ(SaveSystem::sv().money, 555);
}

TEST(SaveSystem, OldRecordIsUpgradedAndCompleted) {
    auto app = test::makeDevice();
    AppScope scope(*app);
    SaveSerialization old;
    old.name = "Veteran";
    old.availableWeapons = {1, 6};
    old.weapon = 1;
    old.folderAmmo = 0;
    old.rang = 300;  // within level 2 of the shipped table (250..450)
    old.level = 0;
    old.money = 12;
    old.WriteTo(app->prefs());
    app->prefs().SetFloat("MusicVolume", 0.9f);

    // Adding the component loads the record at once, so the old record and the volume must already
    // be in the prefs.
    GameObject* go = GameObject::Create("SaveSystem");
    go->AddComponent<SaveSystem>();
    const SaveData& sv = SaveSystem::sv();
    // Weapon 1 is removed by the upgrade and the missing 4 is appended, so {1, 6} becomes {6, 4}.
    EXPECT_EQ(sv.availableWeapons, (std::vector<int>{6, 4}));
    EXPECT_EQ(sv.weapon, 4);
    EXPECT_EQ(sv.folderAmmo, 1);
    // Two levels in one start: the repair is at work here, not the single step of CalculateLevel.
    EXPECT_EQ(sv.level, 2);
    EXPECT_EQ(sv.money, 12);
    EXPECT_EQ(sv.name, "Veteran");
    EXPECT_EQ(sv.UID.size(), 11u);
    EXPECT_EQ(app->prefs().GetFloat("MusicVolume"), 0.9f) << "an existing player keeps the volume settings";
    EXPECT_EQ(SaveSystem::svLocal().folderAmmo, 0) << "the plain form is the record as loaded";
}

// The record counts as absent, but not without a trace: a log line, and its bytes kept aside in the store.
TEST(SaveSystem, ARecordFailingTheCheckStartsANewPlayerAndIsKeptAside) {
    auto app = test::makeDevice();
    AppScope scope(*app);
    SaveSerialization old;
    old.name = "Cheater";
    old.money = 999999;
    old.WriteTo(app->prefs());
    // The record lies under the hash of its name with an underscore in front, not under "Save"
    // itself.
    std::string key = PlayerPrefsSafe::StringHash("_Save");
    std::string stored = app->prefs().GetString(key);
    // Picks a letter that differs from the present one, so the text surely changes while its
    // length stays the same.
    stored[20] = stored[20] == 'A' ? 'B' : 'A';  // inside the marker
    app->prefs().SetString(key, stored);

    GameObject::Create("SaveSystem")->AddComponent<SaveSystem>();
    EXPECT_EQ(SaveSystem::sv().money, 40);
    EXPECT_NE(SaveSystem::sv().name, "Cheater");
    // The new player's record takes the place of the damaged one, so the old bytes survive only in
    // the backup.
    EXPECT_EQ(storedRecord(*app).money, 40);
    EXPECT_TRUE(app->log().contains("The stored save record fails the integrity check; its " +
                                    std::to_string(stored.size()) + " bytes are kept aside as 'SaveBackup'"));
    EXPECT_EQ(app->prefs().GetString(SaveSerialization::kBackupKey), stored);
    // The changed letter lies in the marker and not in the data, so decoding without the check
    // still gives the full record.
    auto kept = PlayerPrefsSafe::DecodeUnchecked(stored);
    ASSERT_TRUE(kept);
    EXPECT_EQ(SaveSerialization::FromJson(*kept)->money, 999999) << "the progress can still be read back";
}

TEST(SaveSystem, AnIntactRecordThatDoesNotDecodeIsKeptAsideToo) {
    auto app = test::makeDevice();
    AppScope scope(*app);
    // Stored through SetString, so the integrity check passes and it is the JSON reader that must
    // refuse it: 100000 nested arrays against a limit of 200.
    PlayerPrefsSafe::SetString(app->prefs(), "Save", std::string(100000, '[') + std::string(100000, ']'));
    std::string stored = app->prefs().GetString(PlayerPrefsSafe::StringHash("_Save"));

    GameObject::Create("SaveSystem")->AddComponent<SaveSystem>();
    EXPECT_EQ(SaveSystem::sv().money, 40);
    EXPECT_TRUE(app->log().contains("save record: nested deeper than 200 levels"));
    EXPECT_TRUE(app->log().contains("The stored save record could not be decoded"));
    EXPECT_EQ(app->prefs().GetString(SaveSerialization::kBackupKey), stored);
}

TEST(SaveSystem, OneInstancePerAppAndALaterCopyDestroysItself) {
    auto app = test::makeDevice();
    AppScope scope(*app);
    ASSERT_TRUE(app->scenes().loadSceneText(menuScene(0), "menu"));
    app->Step(1.0f / 60);
    SaveSystem* first = SaveSystem::inst();
    ASSERT_TRUE(first);
    // Left unsaved on purpose: the store still holds 40, so a copy that loaded the record again
    // would show.
    SaveSystem::sv().money = 777;

    // Back to the main menu: the scene brings another SaveSystem along.
    ASSERT_TRUE(app->scenes().loadSceneText(menuScene(0), "menu"));
    EXPECT_EQ(countNamed(*app, "SaveSystem"), 1u) << "the copy is gone within the load";
    EXPECT_EQ(SaveSystem::inst(), first);
    EXPECT_EQ(SaveSystem::sv().money, 777) << "the copy touched nothing";

    // A copy made by code goes at the end of its frame and never starts.
    GameObject* extra = GameObject::Create("SaveSystem");
    auto* copy = extra->AddComponent<SaveSystem>();
    // The copy knows its state as soon as it is added, although its object remains until the next
    // frame.
    EXPECT_TRUE(copy->isDuplicate());
    app->Step(1.0f / 60);
    EXPECT_EQ(countNamed(*app, "SaveSystem"), 1u);
    EXPECT_EQ(SaveSystem::inst(), first);
    EXPECT_EQ(SaveSystem::sv().money, 777);

    // Another device has its own.
    auto other = test::makeDevice("other");
    {
        // The inner scope makes the other app current, so inst() finds nothing there yet. When the
        // block ends, the first app is current again with its own record.
        AppScope otherScope(*other);
        EXPECT_EQ(SaveSystem::inst(), nullptr);
        GameObject::Create("SaveSystem")->AddComponent<SaveSystem>();
        EXPECT_EQ(SaveSystem::sv().money, 40);
    }
    EXPECT_EQ(SaveSystem::sv().money, 777);
}

// Nothing happens in the first 4 seconds or before the sign-in result. After that a pause or quit
// writes to the device, while a resume only logs. The cloud write needs canSave in both cases; a
// pause also needs an open cloud save, no pending advert reward and scene 0, whereas a quit goes
// ahead in an arena with the reward pending.
TEST(SaveSystem, PauseAndQuitWriteOnlyWhenAllowed) {
    struct Case {
        const char* what;
        bool quit;
        bool paused;
        double seconds;
        bool signedIn;
        int scene;
        bool cloudOpen;
        bool canSave;
        bool advertPending;
        // What is expected: the log line, the write to the device, the write to the cloud.
        bool logs, writes, cloud;
    };
    // Each pause row differs from "pause in the main menu" in a single condition, so a failing row
    // points to the rule that broke.
    const Case cases[] = {
        {"pause in the first 4 s", false, true, 3.9, true, 0, true, true, false, false, false, false},
        {"pause before the sign-in result", false, true, 9, false, 0, true, true, false, false, false, false},
        {"pause in the main menu", false, true, 9, true, 0, true, true, false, true, true, true},
        {"resume", false, false, 9, true, 0, true, true, false, true, false, false},
        {"pause while a cloud save is in flight", false, true, 9, true, 0, true, false, false, true, true, false},
        {"pause with no cloud saved game", false, true, 9, true, 0, false, true, false, true, true, false},
        {"pause with the advert reward pending", false, true, 9, true, 0, true, true, true, true, true, false},
        {"pause in an arena", false, true, 9, true, 3, true, true, false, true, true, false},
        {"quit in the first 4 s", true, false, 2, true, 0, true, true, false, false, false, false},
        {"quit before the sign-in result", true, false, 9, false, 0, true, true, false, false, false, false},
        {"quit in an arena with the reward pending", true, false, 9, true, 3, true, true, true, true, true, true},
        {"quit while a cloud save is in flight", true, false, 9, true, 3, true, false, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto app = test::makeDevice();
        AppScope scope(*app);
        int cloudWrites = 0;
        auto& h = SaveSystem::hooks();
        h.signInHasResult = [&] { return c.signedIn; };
        h.cloudSaveOpen = [&] { return c.cloudOpen; };
        h.rewardedAdvertPending = [&] { return c.advertPending; };
        h.writeCloudSave = [&] { ++cloudWrites; };
        ASSERT_TRUE(app->scenes().loadSceneText(menuScene(c.scene), "scene"));
        app->Step(1.0f / 60);
        SaveSystem::inst()->canSave = c.canSave;
        // Start-up has stored 40, so finding 4321 in the prefs proves a write after this point.
        SaveSystem::sv().money = 4321;
        // Set after the frame, which would otherwise add its own time to limits as close as 3.9
        // seconds.
        app->time().realtimeSinceStartup = c.seconds;
        if (c.quit)
            app->Quit();
        else
            app->SendApplicationPause(c.paused);
        const char* line = c.quit ? "Saving all data and send in GPG on Quit" : "Saving all data and send in GPG on Pause";
        EXPECT_EQ(app->log().contains(line), c.logs);
        EXPECT_EQ(storedRecord(*app).money == 4321, c.writes);
        EXPECT_EQ(cloudWrites, c.cloud ? 1 : 0);
    }
}

TEST(SaveSystem, CloudBytesReplaceTheRecordAndReplayTheBars) {
    auto app = test::makeDevice();
    AppScope scope(*app);
    std::string nickname;
    SaveSystem::hooks().setNickname = [&](const std::string& n) { nickname = n; };
    int menuRefreshes = 0;
    SaveSystem::hooks().refreshMainMenu = [&] { ++menuRefreshes; };
    ASSERT_TRUE(app->scenes().loadSceneText(menuScene(0), "menu"));
    app->Step(1.0f / 60);
    SaveSystem* ss = SaveSystem::inst();
    auto* bar1 = GameObject::Find("Canvas/Bar1")->GetComponent<ExFill>();
    auto* bar2 = GameObject::Find("Canvas/Bar2")->GetComponent<ExFill>();
    EXPECT_EQ(bar1->fillAmount, 0.0f);

    // The bytes are the record's JSON text, the same form that LoadBynaryDataInSave accepts.
    auto mine = ss->GetBynarySaveData();
    auto decoded = SaveSerialization::FromJson(std::string(mine.begin(), mine.end()));
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(*decoded == SaveSystem::sv());

    SaveSerialization cloud;
    cloud.name = "From the cloud";
    cloud.rang = 500;  // level 3 of the shipped table (450..700)
    cloud.money = 9000;
    cloud.availableWeapons = {4};
    cloud.folderAmmo = 1;
    std::string text = cloud.ToJson();
    ss->LoadBynaryDataInSave(std::vector<uint8_t>(text.begin(), text.end()));
    EXPECT_EQ(SaveSystem::sv().name, "From the cloud");
    EXPECT_EQ(SaveSystem::sv().money, 9000);
    EXPECT_EQ(SaveSystem::sv().level, 3);
    // The cloud record came without an ID, so it was completed by the same rules as a stored one.
    EXPECT_EQ(SaveSystem::sv().UID.size(), 11u);
    EXPECT_EQ(storedRecord(*app).money, 9000) << "written to the device at once";
    EXPECT_EQ(nickname, "From the cloud");
    EXPECT_EQ(menuRefreshes, 1);
    // Rang 500 is 50 into the 250 points between 450 and 700, which is 0.2 of the bar.
    EXPECT_FLOAT_EQ(bar1->fillAmount, 0.2f);
    EXPECT_FLOAT_EQ(bar2->fillAmount, 0.2f);
    // imgFill follows in the next frame: 0.5 x 0.2 = 0.1 for the first bar.
    app->Step(1.0f / 60);
    EXPECT_FLOAT_EQ(bar1->imgFill, 0.1f) << "cofOfFill x fillAmount";

    // Text that does not parse, an array and bytes that are not UTF-8 must leave both the live and
    // the stored record as they were.
    for (std::string bad : {std::string("not json"), std::string("[]"), std::string("\xff\xfe")}) {
        ss->LoadBynaryDataInSave(std::vector<uint8_t>(bad.begin(), bad.end()));
        EXPECT_EQ(SaveSystem::sv().money, 9000);
        EXPECT_EQ(storedRecord(*app).money, 9000);
    }
    EXPECT_TRUE(app->log().contains("could not be decoded"));

    // The level has to be set along with rang, because nothing recalculates it before PlayStart
    // reads them. The top level has no next threshold to measure against.
    SaveSystem::sv().rang = 1'000'000;
    SaveSystem::sv().level = ss->maxLevel();
    bar1->PlayStart();
    EXPECT_EQ(bar1->fillAmount, 1.0f) << "the top level shows a full bar";
}

// No setNickname hook is set here, and the name still has to reach NetClient.
TEST(SaveSystem, TheRecordsNameIsTheMultiplayerNickname) {
    auto app = test::makeDevice();
    AppScope scope(*app);
    ASSERT_TRUE(app->scenes().loadSceneText(menuScene(0), "menu"));
    app->Step(1.0f / 60);
    ASSERT_FALSE(SaveSystem::sv().name.empty());
    EXPECT_EQ(NetClient::of(*app).NickName(), SaveSystem::sv().name) << "at start-up";

    SaveSerialization cloud;
    cloud.name = "Back from the cloud";
    cloud.availableWeapons = {4};
    cloud.folderAmmo = 1;
    std::string text = cloud.ToJson();
    SaveSystem::inst()->LoadBynaryDataInSave(std::vector<uint8_t>(text.begin(), text.end()));
    EXPECT_EQ(NetClient::of(*app).NickName(), "Back from the cloud") << "after a cloud record";
}

// 3000000000 is beyond a signed 32-bit number and 9000000000 beyond an unsigned one, so a narrower
// type anywhere on the way would change them. The scene's table is used in place of the shipped
// one.
TEST(SaveSystem, ExperienceThresholdsFromTheSceneAreSixtyFourBit) {
    auto app = test::makeDevice();
    AppScope scope(*app);
    ASSERT_TRUE(app->scenes().loadSceneText(
        R"({"name": "Menu", "buildIndex": 0, "objects": [{"name": "SaveSystem", "components": [
            {"type": "SaveSystem", "expPointsByLevel": [0, 100, 3000000000, 9000000000]}]}]})",
        "menu"));
    app->Step(1.0f / 60);
    ASSERT_NE(SaveSystem::inst(), nullptr);
    EXPECT_EQ(SaveSystem::inst()->expPointsByLevel(), (std::vector<int64_t>{0, 100, 3000000000LL, 9000000000LL}));
}

TEST(SaveSystem, TheControlSchemeIsTheStoredChoiceAndAFlagLastsOneRun) {
    struct Case {
        const char* what;
        bool stored;
        // Empty means no override, so the stored choice applies; false is a real override, as the
        // last row shows.
        std::optional<bool> forThisRun;
        bool inPlay;
    };
    const Case cases[] = {
        {"a new player's choice", false, std::nullopt, false},
        {"the advanced scheme stored", true, std::nullopt, true},
        {"simple stored, advanced for the run", false, true, true},
        {"advanced stored, simple for the run", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        {
            auto app = test::makeDevice("desk", dir.path());
            AppScope scope(*app);
            ASSERT_TRUE(app->scenes().loadSceneText(menuScene(0), "menu"));
            SaveSystem::sv().advancedControl = c.stored;
            // Writes directly, without the time and sign-in conditions of a pause or quit.
            SaveSystem::WriteSaveToDevice();
        }
        auto app = test::makeDevice("desk", dir.path());
        AppScope scope(*app);
        SaveSystem::hooks().signInHasResult = [] { return true; };
        ASSERT_TRUE(app->scenes().loadSceneText(menuScene(0), "menu"));
        // Given after the record is loaded, so it has to win over a stored choice without changing
        // it.
        SaveSystem::overrideControlForRun(c.forThisRun);
        app->Step(1.0f / 60);
        EXPECT_EQ(SaveSystem::advancedControl(), c.inPlay);
        // With the clock at 10 and a sign-in result, the pause and the quit really write.
        // Otherwise the last check would only see the record of the first run.
        app->time().realtimeSinceStartup = 10;
        app->SendApplicationPause(true);
        app->Quit();
        EXPECT_EQ(storedRecord(*app).advancedControl, c.stored) << "the record keeps the player's choice";
    }
}
