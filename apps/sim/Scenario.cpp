#include "Scenario.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <type_traits>
#include <memory>
#include <string>
#include <vector>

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
    Device(const ScenarioDevice& d, size_t i) : spec(&d), index(i), inputs(d) {}
};

// Whether the device's match manager runs the match itself (the scenario's "manager").
bool matchFlow(App& app) {
    AppScope scope(app);
    GameManager* gm = GameManager::inst();
    return gm && !gm->playerPrefabName.empty();
}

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
    if (matchFlow(c.app())) {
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

// Trace: one line per device per frame with every soldier as that device sees it, what happened on the device
// in that frame (deaths, respawns, the game track its music starts with the match length that track gives),
// and the watched widgets. The soldiers' components are looked up once per root object, not every frame.
class Trace {
public:
    Trace(size_t devices, const std::vector<std::string>& watch, bool enemies)
        : seen_(devices), watch_(watch), enemies_(enemies) {}

    // The hits device d's copies take, for its trace lines.
    void listen(size_t d, App& app) {
        Seen& seen = seen_[d];
        seen.onHit = events<SoldierHit>(app).subscribe([&seen](const SoldierHit& e) {
            const PlayerData* pd = e.victim ? e.victim->playerData : nullptr;
            seen.hits.push_back({pd ? pd->nickname : std::string(), e.attacker, e.damage, e.kind, e.critical});
        });
        if (!enemies_) return;
        seen.onEnemyDied = events<EnemyDied>(app).subscribe([&seen](const EnemyDied& e) {
            seen.enemyDeaths.push_back({e.enemy ? e.enemy->gameObject().name : std::string(), e.killer, e.kind, e.money});
        });
    }

    void write(int frame, const std::string& device, size_t d, App& app, std::FILE* out) {
        AppScope scope(app);
        Seen& seen = seen_[d];
        line_.clear();
        events_.clear();
        driver::JsonWriter w(line_);
        driver::JsonWriter ev(events_);
        w.beginObject().key("frame").value(frame).key("device").value(device);
        w.key("inRoom").value(NetClient::of(app).InRoom()).key("soldiers").beginArray();
        const auto& roots = app.scenes().roots();
        if (seen.roots.size() > roots.size()) seen.roots.resize(roots.size());
        for (size_t k = 0; k < roots.size(); ++k) {
            GameObject* r = roots[k].get();
            if (k == seen.roots.size()) seen.roots.emplace_back();
            Root& e = seen.roots[k];
            if (e.object.get() != r || (e.soldier.cc && !e.cc)) e = look(seen, r);
            if (!e.soldier.cc) continue;
            const CharacterControl& cc = *e.soldier.cc;
            bool& wasDead = seen.dead[e.deadSlot].second;
            if (!e.fresh && wasDead != cc.isDead) {
                wasDead = cc.isDead;
                const NetPlayer* owner = e.soldier.view ? e.soldier.view->Owner() : nullptr;
                ev.beginObject().key("event").value(cc.isDead ? "death" : "spawn");
                ev.key("owner").value(owner ? std::string_view(owner->NickName()) : std::string_view()).endObject();
            }
            e.fresh = false;
            if (!r->activeInHierarchy()) continue;
            soldier(w, e.soldier);
        }
        w.endArray();
        if (enemies_) enemies(w, ev, seen);
        arena(w, app);
        if (matchFlow(app)) {
            match(w);
            afterMatch(ev, seen, app);
            for (const Hit& h : seen.hits) {
                ev.beginObject().key("event").value("hit").key("victim").value(h.victim).key("attacker").value(h.attacker);
                ev.key("damage").value(h.damage).key("kind").value(h.kind).key("critical").value(h.critical).endObject();
            }
        }
        seen.hits.clear();
        music(ev, seen);
        if (!events_.empty()) {
            line_ += ",\"events\":[";
            line_ += events_;
            line_ += ']';
        }
        if (!watch_.empty()) widgets(w, app);
        w.endObject();
        line_ += '\n';
        std::fwrite(line_.data(), 1, line_.size(), out);
    }

private:
    struct Soldier {
        CharacterControl* cc = nullptr;
        const NetView* view = nullptr;
        const PlayerData* data = nullptr;
    };
    struct Root {
        Ref<GameObject> object;
        Ref<CharacterControl> cc;
        Soldier soldier;
        size_t deadSlot = 0;
        bool fresh = false;  // first seen this frame: its death state is recorded, not reported
    };
    struct Hit {
        std::string victim, attacker;
        int damage = 0, kind = 0;
        bool critical = false;
    };
    struct EnemyDeath {
        std::string enemy, killer;
        int kind = 0, money = 0;
    };
    struct Seen {
        std::vector<Hit> hits;  // this frame's, as this device's copies took them
        std::string scene;                  // the arena last seen
        Ref<GameManager> manager;           // the match last seen, and whether its end was reported
        bool endReported = false;
        SaveData before;                    // the record when that match was first seen
        int votes = 0;
        Subscription onHit;
        std::vector<EnemyDeath> enemyDeaths;  // this frame's, on this device's copies
        Subscription onEnemyDied;
        std::vector<Ref<EnemyAI>> enemies;  // the arena's enemy objects, looked up when their group changes
        size_t enemyGroupSize = 0;
        std::vector<Root> roots;                   // by root index, as last seen
        std::vector<std::pair<int, bool>> dead;    // view id -> dead at the last frame, as this device saw it
        int musicPlays = 0;                        // of the music source, as last seen
    };

    // The end of a match as this device banked it (its result, bonuses and the save fields the match changed),
    // the players' votes to play on, and the next arena once the room moved there.
    static void afterMatch(driver::JsonWriter& ev, Seen& seen, App& app) {
        GameManager* gm = GameManager::inst();
        const std::string& scene = app.scenes().activeSceneName();
        if (seen.manager.get() != gm) {
            if (!seen.scene.empty()) ev.beginObject().key("event").value("scene").key("name").value(scene).endObject();
            seen.manager = gm;
            seen.endReported = false;
            seen.before = SaveSystem::sv();
        }
        seen.scene = scene;
        int votes = PlayNextSystem::PlayersReadyCount(app);
        if (votes != seen.votes) {
            seen.votes = votes;
            ev.beginObject().key("event").value("vote").key("ready").value(votes).endObject();
        }
        if (seen.endReported || !gm->GameOver) return;
        seen.endReported = true;
        const MatchOutcome& o = gm->lastOutcome;
        ev.beginObject().key("event").value("matchEnd").key("winner").value(o.winner).key("place").value(o.place);
        if (const auto& r = gm->lastRewards) {
            ev.key("expGain").value(static_cast<int>(r->expGain)).key("moneyBonus").value(r->moneyBonus);
            ev.key("expBonus").value(r->expBonus).key("mmrChange").value(r->mmrChange);
        } else {
            ev.key("banked").value(false);
        }
        ev.key("save").beginObject();
        const SaveData& a = seen.before;
        const SaveData& b = SaveSystem::sv();
        auto num = [&](const char* k, int64_t x, int64_t y) {
            if (x != y) ev.key(k).value(y);
        };
        num("money", a.money, b.money);
        num("rang", a.rang, b.rang);
        num("level", a.level, b.level);
        if (a.btc != b.btc) ev.key("btc").fixed3(b.btc);
        num("rank", a.rank, b.rank);
        num("rankingMMR", a.rankingMMR, b.rankingMMR);
        num("rankingWins", a.rankingWins, b.rankingWins);
        num("rankingLoses", a.rankingLoses, b.rankingLoses);
        num("winsInARow", a.winsInARow, b.winsInARow);
        num("loserInARow", a.loserInARow, b.loserInARow);
        num("winInARowChallenge_Wins", a.winInARowChallenge_Wins, b.winInARowChallenge_Wins);
        num("winInARowChallenge_TicksLimit", a.winInARowChallenge_TicksLimit, b.winInARowChallenge_TicksLimit);
        auto list = [&](const char* k, const auto& x, const auto& y) {
            if (x == y) return;
            ev.key(k).beginArray();
            for (auto v : y) {
                if constexpr (std::is_floating_point_v<decltype(v)>) ev.fixed3(v);
                else ev.value(v);
            }
            ev.endArray();
        };
        list("availableWeaponsInShop", a.availableWeaponsInShop, b.availableWeaponsInShop);
        list("curAmountsForQuests", a.curAmountsForQuests, b.curAmountsForQuests);
        ev.endObject().endObject();
    }

    // The game track the device's music has started since the last frame, as an event.
    static void music(driver::JsonWriter& ev, Seen& seen) {
        AudioSystem* audio = AudioSystem::inst();
        AudioSource* m = audio ? audio->AudioMusic.get() : nullptr;
        if (!m || m->playCount() == seen.musicPlays) return;
        seen.musicPlays = m->playCount();
        const auto& tracks = audio->gameThemeAC;
        const auto it = std::find(tracks.begin(), tracks.end(), m->clip);
        if (it == tracks.end()) return;
        const GameManager* gm = GameManager::inst();
        ev.beginObject().key("event").value("music").key("track").value(static_cast<int64_t>(it - tracks.begin()));
        ev.key("clip").value(m->clip).key("timeOfMatch").fixed3(gm ? gm->timeOfMatch : audio->MatchLength()).endObject();
    }

    // Every enemy this device shows (spawned, alive or dying) and the enemy deaths of this frame with the killer.
    static void enemies(driver::JsonWriter& w, driver::JsonWriter& ev, Seen& seen) {
        GameObject* group = GameObject::Find("Mobs");
        const size_t n = group ? group->childCount() : 0;
        if (n != seen.enemyGroupSize) {
            seen.enemyGroupSize = n;
            seen.enemies.clear();
            for (size_t i = 0; i < n; ++i)
                if (auto* e = group->child(i)->GetComponent<EnemyAI>()) seen.enemies.emplace_back(e);
        }
        w.key("enemies").beginArray();
        for (const Ref<EnemyAI>& r : seen.enemies) {
            const EnemyAI* e = r.get();
            if (!e || e->isReadyForSpawn || !e->gameObject().activeInHierarchy()) continue;
            Vector3 p = e->transform().position();
            std::string_view state;
            if (Animator* a = e->animator.get()) state = a->currentState(0);
            w.beginObject().key("name").value(e->gameObject().name).key("kind").value(e->verMob);
            w.key("team").value(e->TeamID()).key("x").fixed4(p.x).key("y").fixed4(p.y);
            w.key("hp").value(static_cast<int>(e->HP)).key("dead").value(e->isDead).key("state").value(state);
            GameObject* t = e->target();
            w.key("target").value(t ? std::string_view(t->name) : std::string_view()).endObject();
        }
        w.endArray();
        for (const EnemyDeath& d : seen.enemyDeaths) {
            ev.beginObject().key("event").value("enemyDeath").key("enemy").value(d.enemy).key("kind").value(d.kind);
            ev.key("killer").value(d.killer).key("money").value(d.money).endObject();
        }
        seen.enemyDeaths.clear();
    }

    static Root look(Seen& seen, GameObject* r) {
        Root e;
        e.object = r;
        auto* cc = r->GetComponent<CharacterControl>();
        if (!cc) return e;
        e.cc = cc;
        e.soldier = {cc, r->GetComponent<NetView>(), r->GetComponent<PlayerData>()};
        int id = e.soldier.view ? e.soldier.view->ViewID() : 0;
        auto known = std::find_if(seen.dead.begin(), seen.dead.end(), [id](auto& p) { return p.first == id; });
        if (known == seen.dead.end()) {
            seen.dead.emplace_back(id, cc->isDead);
            e.deadSlot = seen.dead.size() - 1;
            e.fresh = true;
        } else {
            e.deadSlot = static_cast<size_t>(known - seen.dead.begin());
        }
        return e;
    }

    static void soldier(driver::JsonWriter& w, const Soldier& s) {
        CharacterControl& cc = *s.cc;
        const GameObject& g = cc.gameObject();
        Vector3 p = g.transform().position();
        const NetPlayer* owner = s.view ? s.view->Owner() : nullptr;
        std::string_view state;
        if (GameObject* body = cc.currentBody())
            if (auto* a = body->GetComponent<Animator>()) state = a->currentState(0);
        w.beginObject().key("name").value(g.name);
        w.key("owner").value(owner ? std::string_view(owner->NickName()) : std::string_view());
        w.key("actor").value(s.view ? s.view->OwnerActorNr() : 0).key("mine").value(s.view && s.view->IsMine());
        w.key("x").fixed4(p.x).key("y").fixed4(p.y).key("facing").value(cc.facingRightInt);
        w.key("aim").value(static_cast<int>(cc.verticalStick)).key("state").value(state);
        w.key("hp").value(static_cast<int>(cc.HP())).key("dead").value(cc.isDead);
        w.key("gun").value(static_cast<int>(cc.plGun)).key("ammo").value(static_cast<int>(cc.activeAmmo()));
        w.key("reserve").value(static_cast<int>(cc.activeMaxAmmo()));
        w.key("money").value(s.data ? static_cast<int>(s.data->Money()) : 0);
        w.key("score").value(s.data ? static_cast<int>(s.data->Score()) : 0).endObject();
    }

    // The arena's weapon portals and the weapons on its floor as the device shows them; nothing in an arena
    // without them.
    void arena(driver::JsonWriter& w, App& app) {
        portals_.clear();
        items_.clear();
        for (auto& r : app.scenes().roots()) collect(*r);
        if (portals_.empty() && items_.empty()) return;
        w.key("portals").beginArray();
        for (const WeaponsPortal* p : portals_) {
            const char* state = p->closed()        ? "closed"
                                : p->stage() < 0   ? "idle"
                                : p->stage() < WeaponsPortal::kShown ? "charging"
                                : p->flashing()    ? "flashing"
                                                   : "offering";
            w.beginObject().key("name").value(p->gameObject().name).key("state").value(state);
            w.key("stage").value(p->stage()).key("weapon").value(static_cast<int>(p->weapon())).endObject();
        }
        w.endArray().key("pickups").beginArray();
        for (const Items* it : items_) {
            Vector3 at = it->item->transform().position();
            w.beginObject().key("weapon").value(static_cast<int>(it->itemID)).key("x").fixed4(at.x);
            w.key("y").fixed4(at.y).endObject();
        }
        w.endArray();
    }

    void collect(GameObject& g) {
        if (!g.activeInHierarchy()) return;
        if (auto* p = g.GetComponent<WeaponsPortal>(); p && p->TypeOfSpawner != WeaponsPortal::kShopHolder)
            portals_.push_back(p);
        if (auto* it = g.GetComponent<Items>(); it && it->showing()) items_.push_back(it);
        for (auto& c : g.children()) collect(*c);
    }

    // The device's match: its clock, whether it is over, the bullets in flight and the scoreboard (players by
    // match money, the order they were added in among equals).
    static void match(driver::JsonWriter& w) {
        GameManager* gm = GameManager::inst();
        w.key("clock").fixed3(gm->curretTime).key("gameOver").value(gm->GameOver);
        int bullets = 0;
        if (GameObject* temp = gm->tempGroup)
            for (auto& c : temp->children()) bullets += c->activeSelf() && c->GetComponent<Bullet>() != nullptr;
        w.key("bullets").value(bullets).key("scoreboard").beginArray();
        std::vector<PlayerData*> rows;
        for (PlayerData* p : gm->players)
            if (p && p->gameObject().activeInHierarchy()) rows.push_back(p);
        std::stable_sort(rows.begin(), rows.end(), [](PlayerData* a, PlayerData* b) { return a->Money() > b->Money(); });
        for (PlayerData* p : rows) {
            w.beginObject().key("nickname").value(p->nickname).key("money").value(static_cast<int>(p->Money()));
            w.key("score").value(static_cast<int>(p->Score())).endObject();
        }
        w.endArray();
    }

    // Whether each watched widget is on screen and, for a text, what it says.
    void widgets(driver::JsonWriter& w, App& app) const {
        w.key("widgets").beginArray();
        for (const std::string& path : watch_) {
            w.beginObject().key("path").value(path).key("shown").value(widgetShown(app, path));
            const GameObject* o = GameObject::Find(path);
            if (const Text* t = o ? o->GetComponent<Text>() : nullptr) w.key("text").value(t->text);
            w.endObject();
        }
        w.endArray();
    }

    std::vector<Seen> seen_;
    std::vector<const WeaponsPortal*> portals_;
    std::vector<const Items*> items_;
    const std::vector<std::string>& watch_;
    bool enemies_ = false;
    std::string line_, events_;
};

void summary(const Scenario& sc, driver::DeviceRoom& room, std::FILE* out) {
    int64_t warnings = 0;
    for (size_t i = 0; i < room.size(); ++i)
        for (auto& l : room.device(i).log().lines()) warnings += l.level != LogLevel::Info;
    std::string line;
    driver::JsonWriter w(line);
    w.beginObject().key("summary").beginObject().key("scene").value(sc.scene).key("frames").value(sc.frames);
    w.key("devices").value(static_cast<uint64_t>(room.size())).key("warningsAndErrors").value(warnings);
    w.endObject().endObject();
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), out);
}

}  // namespace

int runScenario(const Scenario& sc, bool quiet, std::FILE* out, const std::filesystem::path& dataDir) {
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

    Trace trace(devices.size(), sc.watch, sc.enemies);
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
        for (size_t i = 0; i < devices.size(); ++i) trace.write(frame, devices[i].spec->nickname, i, room.device(i), out);
    }
    summary(sc, room, out);
    return 0;
}

}  // namespace bw::sim
