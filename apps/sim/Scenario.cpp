#include "Scenario.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <type_traits>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "arena/ArenaEvents.hpp"
#include "arena/EnemyAI.hpp"
#include "arena/Items.hpp"
#include "arena/WeaponsPortal.hpp"
#include "audio/AudioSystem.hpp"
#include "combat/Bullet.hpp"
#include "combat/CharacterControl.hpp"
#include "combat/CombatEvents.hpp"
#include "combat/PlayerData.hpp"
#include "content/GameComponents.hpp"
#include "core/NetMessages.hpp"
#include "driver/Arena.hpp"
#include "driver/DeviceRoom.hpp"
#include "driver/JsonWriter.hpp"
#include "driver/Trace.hpp"
#include "core/GameData.hpp"
#include "match/GameManager.hpp"
#include "match/PlayNextSystem.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/Events.hpp"
#include "platform/prefs/Prefs.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/net/NetPlayer.hpp"
#include "platform/net/NetView.hpp"
#include "platform/services/FixedConfigSource.hpp"
#include "platform/ui/Joystick.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/Widgets.hpp"
#include "platform/engine/Random.hpp"
#include "platform/services/DeviceClock.hpp"
#include "progression/DailyQuests.hpp"
#include "progression/SaveRules.hpp"
#include "progression/SaveSerialization.hpp"
#include "progression/SaveSystem.hpp"

namespace bw::sim {

namespace {

constexpr const char* kRoomName = "scenario";

// One device's part of the run: its script and what its inputs drive.
struct Device {
    const ScenarioDevice* spec = nullptr;
    size_t index = 0;  // in the scenario: teams and spawns follow it
    driver::ScenarioInputs inputs;
    Ref<Joystick> left, right;
    Ref<GameObject> soldier;
    bool dropped = false, hasLeft = false;
    int deaths = 0;  // of its own soldier
    bool wasDead = false;
    Device(const ScenarioDevice& d, size_t i) : spec(&d), index(i), inputs(d) {}
};


// The save record a device starts with: with a full match its stored one, or a new player's (drawn from a
// generator of its own, so the run's shared stream stays as it was), then the scenario's fields. The device's
// clock is set first; a player with experience draws the day's quests, as the main menu would.
void presetSave(const Scenario& sc, const ScenarioDevice& d, App& app) {
    AppScope scope(app);
    DeviceClock::set(app, std::chrono::system_clock::from_time_t(static_cast<std::time_t>(d.clock.value_or(sc.clock))));
    SaveData& sv = SaveSystem::sv();
    if (!sc.manager.empty()) {
        if (auto stored = SaveSerialization::ReadFrom(app.prefs())) {
            sv = SaveData(*stored);
        } else {
            Random names(static_cast<uint32_t>(std::hash<std::string>{}(d.nickname)));
            sv = SaveRules::NewPlayer(DeviceClock::toTicks(DeviceClock::now(app)), names);
            sv.name = d.nickname;
        }
    }
    if (d.rang >= 0) sv.rang = d.rang;
    if (d.money >= 0) sv.money = d.money;
    sv.character = d.character;
    sv.advancedControl = d.advancedControl;
    if (d.hasUpgrades) sv.availableSkills = d.upgrades;
    if (d.folderAmmo >= 0) sv.folderAmmo = static_cast<int16_t>(d.folderAmmo);
    if (d.tutorialStep >= 0) app.prefs().SetInt("GameplayTutorial", d.tutorialStep);
    if (!sc.manager.empty() && sv.rang > 0) DailyQuests::Generate(sv, app.prefs(), GameData::GetNetworkTime());
}

// The scenario's devices this process runs: all of them, or the one `onlyDevice` names.
std::vector<size_t> devicesHere(const Scenario& sc) {
    std::vector<size_t> here;
    for (size_t i = 0; i < sc.devices.size(); ++i)
        if (sc.onlyDevice.empty() || sc.devices[i].nickname == sc.onlyDevice) here.push_back(i);
    return here;
}

// Set-up: every device on the network with the scene loaded. Without a match the scene's match manager goes,
// so soldiers stand where their "spawn" puts them. `here` are the scenario's devices run in this process, in
// the room's device order.
bool setUp(const Scenario& sc, const std::vector<size_t>& here, driver::DeviceRoom& room) {
    for (size_t k = 0; k < here.size(); ++k) {
        const ScenarioDevice& d = sc.devices[here[k]];
        room.addDevice(d.nickname, static_cast<uint32_t>(here[k]));
        if (!room.loadScene(k, sc.scene)) {
            std::fprintf(stderr, "brasswick-sim: scene '%s' could not be loaded\n", sc.scene.c_str());
            return false;
        }
        if (!sc.match && sc.manager.empty()) driver::removeMatchManager(room.device(k));
        if (!sc.enemies) {
            driver::removeEnemies(room.device(k));
            // The next arena of a room that plays on comes without them too.
            App* a = &room.device(k);
            a->scenes().addSceneLoadedListener([a](const std::string& name, int) {
                if (name.rfind("Game map_", 0) == 0) driver::removeEnemies(*a);
            });
        }
        if (!sc.remote.empty()) serveFixedSettings(room.device(k), sc.remote);
        if (!sc.manager.empty() && !driver::useMatchManager(room.device(k), sc.manager)) {
            std::fprintf(stderr, "brasswick-sim: match manager '%s' could not be made\n", sc.manager.c_str());
            return false;
        }
        presetSave(sc, d, room.device(k));
    }
    RoomOptions o;
    o.MaxPlayers = 4;
    o.PlayerTtl = 60000;
    o.CustomRoomProperties.set(RoomProps::mode, WireValue(static_cast<int32_t>(sc.mode)));
    if (sc.bgm >= 0) o.CustomRoomProperties.set("BGM", WireValue(static_cast<int32_t>(sc.bgm)));
    // The scenario's first device makes the room; over a server it may run in another process.
    room.setScheduledRoom(kRoomName, o, here.front() != 0);
    for (size_t k = 0; k < here.size(); ++k) room.scheduleJoin(k, sc.devices[here[k]].joinAt);
    return true;
}

// Joining: in the frame a device gets into the room it takes its team and spawns its soldier.
// The device's sticks: the match found them before the interface's entrance hid them; without a match they
// are the canvas's.
void findSticks(Device& d) {
    if (const GameManager* gm = GameManager::inst()) {
        d.left = gm->joystickLeft;
        d.right = gm->joystickRight;
    }
    GameObject* canvas = GameObject::Find("Canvas");
    if (GameObject* s = d.left || !canvas ? nullptr : canvas->FindChild("Left Joystick")) d.left = s->GetComponent<Joystick>();
    if (GameObject* s = d.right || !canvas ? nullptr : canvas->FindChild("Right Joystick")) d.right = s->GetComponent<Joystick>();
}

void enter(const Scenario& sc, Device& d, NetClient& c) {
    const size_t i = d.index;
    if (driver::matchFlow(c.app())) {
        // The manager brings the soldier and the master gives newcomers their teams; the room's creator
        // takes the first one itself.
        if (c.IsMasterClient())
            if (NetPlayer* me = c.LocalPlayer()) {
                PropertyTable t;
                t.set(PlayerProps::TeamID, WireValue(static_cast<int32_t>(sc.mode == 1 ? 1 : 0)));
                me->SetCustomProperties(t);
            }
        findSticks(d);
        return;
    }
    // Teams as the room flow would give them: everyone alone in a deathmatch, pairs in Wingman, one side
    // against the computer in co-op.
    int team = sc.mode == 3 ? static_cast<int>(i % 2) + 1 : sc.mode == 2 ? 1 : static_cast<int>(i) + 1;
    if (NetPlayer* me = c.LocalPlayer()) {
        PropertyTable t;
        t.set(PlayerProps::TeamID, WireValue(static_cast<int32_t>(team)));
        me->SetCustomProperties(t);
    }
    Vector2 at = d.spec->hasSpawn ? d.spec->spawn : Vector2{-12.0f + 7.0f * static_cast<float>(i), -1.5f};
    SaveSystem::sv().character = d.spec->character;
    SaveSystem::sv().advancedControl = d.spec->advancedControl;
    d.soldier = c.Instantiate("Player", {at.x, at.y, 0});
    findSticks(d);
}

void pressButton(Device& d, const ScenarioInput& in) {
    auto* cc = d.soldier ? d.soldier->GetComponent<CharacterControl>() : nullptr;
    if (!cc) return;
    if (in.kind == ScenarioInput::Kind::Release) return;  // buttons act on the press
    if (in.button == "skill") cc->TryToUseSkill();
    else if (in.button == "reload") cc->AskForReloadWeapon();
    else if (in.button == "take" && in.weapon > 0) cc->TakeWeapon(in.weapon);
    else if (in.button == "take") cc->TakeItemClick();
    else if (GameManager* gm = GameManager::inst()) gm->OnVeryFuncBtn();
    else cc->ChangeWeapon();
}

// The match manager's own soldier, and the device's drop off the network and its leaving, when they are due.
void matchScript(Device& d, driver::DeviceRoom& room, size_t i, double t) {
    GameManager* gm = GameManager::inst();
    if (!gm || gm->playerPrefabName.empty()) return;
    if (!d.soldier && gm->matchStarted && gm->myCharacterControl) d.soldier = &gm->myCharacterControl->gameObject();
    // A room that played on is in a new arena, with new sticks.
    if (!d.left)
        if (GameObject* g = GameObject::Find("Canvas/Left Joystick")) d.left = g->GetComponent<Joystick>();
    if (!d.right)
        if (GameObject* g = GameObject::Find("Canvas/Right Joystick")) d.right = g->GetComponent<Joystick>();
    if (!d.dropped && d.spec->dropAt >= 0 && t >= d.spec->dropAt) {
        d.dropped = true;
        if (room.online()) {
            Log::Warning("Scenario: a drop off the network needs the in-process network; {} stays on", d.spec->nickname);
            return;
        }
        d.soldier = nullptr;  // the rejoin brings it back as a new object
        room.network().cutOff(room.device(i), d.spec->dropSeconds);
    }
    if (!d.hasLeft && d.spec->leaveAt >= 0 && t >= d.spec->leaveAt) {
        d.hasLeft = true;
        gm->OnLeaveButton(false);
    }
}

// Inputs: everything due by time `t`, on the sticks and buttons of the device's soldier and its widgets.
void applyInputs(Device& d, App& app, double t) {
while (const ScenarioInput* in = d.inputs.next(t)) {
        Joystick* stick = in->kind == ScenarioInput::Kind::LeftStick    ? d.left.get()
                          : in->kind == ScenarioInput::Kind::RightStick ? d.right.get()
                                                                         : nullptr;
        if (in->kind == ScenarioInput::Kind::Widget) {
            // Refusals (nothing there, disabled) are logged and counted in the summary.
            if (in->slide) slideWidget(app, in->widget, in->fraction);
            else pressWidget(app, in->widget);
        } else if (in->kind == ScenarioInput::Kind::Press || in->kind == ScenarioInput::Kind::Release) {
            pressButton(d, *in);
        } else if (!stick) {
            Log::Warning("Scenario: the scene has no stick for that input");
        } else if (in->releaseStick) {
            stick->release();
        } else if (!stick->InInteraction()) {
            stick->press(in->value);
        } else {
            stick->move(in->value);
        }
    }
}

void summary(const Scenario& sc, driver::DeviceRoom& room, std::FILE* out) {
    int64_t warnings = 0;
    for (size_t i = 0; i < room.size(); ++i)
        for (auto& l : room.device(i).log().lines()) warnings += l.level != LogLevel::Info;
    driver::TextBuffer line;
    driver::JsonWriter w(line);
    w.beginObject().key("summary").beginObject().key("scene").value(sc.scene).key("frames").value(sc.frames);
    w.key("devices").value(static_cast<uint64_t>(room.size())).key("warningsAndErrors").value(warnings);
    w.endObject().endObject();
    line += '\n';
    std::fwrite(line.view().data(), 1, line.size(), out);
}


// How the device's own player stands, as the device knows it.
PlayerResult resultOf(const Device& d, App& app) {
    AppScope scope(app);
    PlayerResult r{.nickname = d.spec->nickname, .deaths = d.deaths};
    const PlayerData* p = nullptr;
    if (GameManager* gm = GameManager::inst()) p = gm->myPlayerData;
    if (!p && d.soldier) p = d.soldier->GetComponent<PlayerData>();
    if (p) {
        r.kills = p->countOfPlayersKills;
        r.score = p->Score();
        r.money = p->Money();
    }
    return r;
}

}  // namespace

int runScenario(const Scenario& sc, bool quiet, std::FILE* out, const std::filesystem::path& dataDir,
                std::vector<PlayerResult>* results) {
    for (size_t i = 0; i < sc.devices.size(); ++i)
        for (size_t k = 0; k < sc.devices[i].inputs.size(); ++k)
            if (sc.devices[i].inputs[k].kind == ScenarioInput::Kind::Mouse) {
                std::fprintf(stderr, "brasswick-sim: devices[%zu].inputs[%zu]: the mouse is the desktop client's; "
                             "the simulator plays sticks and buttons\n", i, k);
                return 2;
            }
    driver::DeviceRoomOptions o;
    o.dataDir = dataDir;
    o.latency = sc.latency;
    o.seed = sc.seed;
    o.echoLog = !quiet;
    o.registerComponents = registerGameComponents;
    o.catalogue = &NetMessages::catalogue();
    o.userIdPrefix = "sim-";
    o.server = sc.server;
    const std::vector<size_t> here = devicesHere(sc);
    if (here.empty()) {
        std::fprintf(stderr, "brasswick-sim: the scenario has no device '%s'\n", sc.onlyDevice.c_str());
        return 1;
    }
    driver::DeviceRoom room(o);
    if (!setUp(sc, here, room)) return 1;
    std::vector<Device> devices;
    devices.reserve(here.size());
    for (size_t i : here) devices.emplace_back(sc.devices[i], i);

    driver::Trace trace(devices.size(), sc.watch, sc.enemies);
    for (size_t i = 0; i < devices.size(); ++i) trace.listen(i, room.device(i));
    for (int frame = 1; frame <= sc.frames; ++frame) {
        double t = driver::scenarioTime(frame);
        room.advanceJoins(
            t, [&](size_t i) { enter(sc, devices[i], room.client(i)); },
            [&](size_t i) {
                matchScript(devices[i], room, i, t);
                applyInputs(devices[i], room.device(i), t);
            });
        room.step();
        for (size_t i = 0; i < devices.size(); ++i) {
            Device& d = devices[i];
            if (auto* cc = d.soldier ? d.soldier->GetComponent<CharacterControl>() : nullptr) {
                d.deaths += cc->isDead && !d.wasDead;
                d.wasDead = cc->isDead;
            }
            if (out) trace.write(frame, d.spec->nickname, i, room.device(i), out);
        }
    }
    if (results) {
        results->clear();
        for (size_t i = 0; i < devices.size(); ++i) results->push_back(resultOf(devices[i], room.device(i)));
    }
    if (out) summary(sc, room, out);
    return 0;
}

std::string resultText(std::vector<PlayerResult> results) {
    if (results.empty()) return "No players.\n";
    std::stable_sort(results.begin(), results.end(), [](const PlayerResult& a, const PlayerResult& b) {
        return a.score != b.score ? a.score > b.score : a.money > b.money;
    });
    const PlayerResult& top = results.front();
    bool tie = results.size() > 1 && results[1].score == top.score && results[1].money == top.money;
    std::string text = tie ? fmt::format("No winner: {} and {} are level.\n", top.nickname, results[1].nickname)
                           : fmt::format("Winner: {} (score {}, money {})\n", top.nickname, top.score, top.money);
    text += fmt::format("{:<12} {:>5} {:>6} {:>5} {:>5}\n", "player", "kills", "deaths", "score", "money");
    for (const PlayerResult& r : results)
        text += fmt::format("{:<12} {:>5} {:>6} {:>5} {:>5}\n", r.nickname, r.kills, r.deaths, r.score, r.money);
    return text;
}

}  // namespace bw::sim
