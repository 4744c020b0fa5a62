#pragma once
// The trace lines of a scripted run, shared by the simulator and the desktop client.
#include <algorithm>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "arena/ArenaEvents.hpp"
#include "arena/EnemyAI.hpp"
#include "arena/Items.hpp"
#include "arena/Object.hpp"
#include "arena/TutorialManager.hpp"
#include "arena/WeaponsPortal.hpp"
#include "audio/AudioSystem.hpp"
#include "combat/Bullet.hpp"
#include "combat/CharacterControl.hpp"
#include "combat/CombatEvents.hpp"
#include "combat/PlayerData.hpp"
#include "combat/TargetAI.hpp"
#include "driver/JsonWriter.hpp"
#include "match/GameManager.hpp"
#include "match/PlayNextSystem.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/ComponentList.hpp"
#include "platform/engine/Events.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/net/NetPlayer.hpp"
#include "platform/net/NetView.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/Widgets.hpp"
#include "progression/SaveSystem.hpp"

namespace bw::driver {

// Whether the device's match manager runs the match itself (the scenario's "manager").
inline bool matchFlow(App& app) {
    AppScope scope(app);
    GameManager* gm = GameManager::inst();
    return gm && !gm->playerPrefabName.empty();
}

// The trace of the simulator and of the client's scripted runs: one line per device per frame with every soldier
// as that device sees it, the practice targets where the arena has any, what happened on the device in that
// frame (deaths, respawns, the game track its music starts with the match length that track gives), and the
// watched widgets. The soldiers' components are looked up once per root object, not every frame.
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
        bool targets = false;
        for (size_t k = 0; k < roots.size(); ++k) {
            GameObject* r = roots[k].get();
            if (k == seen.roots.size()) seen.roots.emplace_back();
            Root& e = seen.roots[k];
            if (e.object.get() != r || (e.soldier.cc && !e.cc)) e = look(seen, r);
            targets = targets || (e.target && r->activeInHierarchy());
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
        if (targets) practiceTargets(w, seen);
        if (enemies_) enemies(w, ev, seen);
        arena(w, app);
        props(w, app);
        tutorial(w);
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
            line_ += events_.view();
            line_ += ']';
        }
        if (!watch_.empty()) widgets(w, app);
        w.endObject();
        line_ += '\n';
        std::fwrite(line_.view().data(), 1, line_.size(), out);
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
        Ref<TargetAI> target;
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
        auto num = [&](JsonWriter::Literal k, int64_t x, int64_t y) {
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
        auto list = [&](JsonWriter::Literal k, const auto& x, const auto& y) {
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

    // Only where the arena has practice targets, so match traces keep their bytes.
    static void practiceTargets(driver::JsonWriter& w, const Seen& seen) {
        w.key("targets").beginArray();
        for (const Root& e : seen.roots) {
            const TargetAI* t = e.target.get();
            if (!t || !e.object->activeInHierarchy()) continue;
            Vector3 p = e.object->transform().position();
            w.beginObject().key("name").value(e.object->name).key("x").fixed4(p.x).key("y").fixed4(p.y);
            w.key("hits").value(t->hitsTaken).key("damage").value(t->damageTaken).endObject();
        }
        w.endArray();
    }

    static Root look(Seen& seen, GameObject* r) {
        Root e;
        e.object = r;
        e.target = r->GetComponent<TargetAI>();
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
        for (WeaponsPortal* p : ComponentList<WeaponsPortal>::of(app))
            if (p->TypeOfSpawner != WeaponsPortal::kShopHolder && p->gameObject().activeInHierarchy()) portals_.push_back(p);
        for (Items* it : ComponentList<Items>::of(app))
            if (it->showing() && it->gameObject().activeInHierarchy()) items_.push_back(it);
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


    // The arena's props as the device shows them: kind, wear (a breakable obstacle's stage 0 intact .. 4 broken,
    // an eraser's level) and whether a door stands open; nothing in an arena without them.
    static void props(driver::JsonWriter& w, App& app) {
        const auto& all = ComponentList<arena::Object>::of(app);
        if (all.empty()) return;
        w.key("props").beginArray();
        for (const arena::Object* o : all) {
            if (!o->gameObject().activeInHierarchy()) continue;
            int wear = o->verObject == arena::Object::kEraser ? o->stateOfEraser : o->wearStage();
            w.beginObject().key("name").value(o->gameObject().name).key("kind").value(static_cast<int>(o->verObject));
            w.key("wear").value(wear).key("open").value(o->isOpen).endObject();
        }
        w.endArray();
    }

    // The arena's tutorial: its step, whether its panel is up and whether the match is frozen; nothing in an
    // arena without one.
    static void tutorial(driver::JsonWriter& w) {
        const TutorialManager* t = TutorialManager::inst();
        if (!t) return;
        const MatchState* gm = MatchState::inst();
        w.key("tutorial").beginObject().key("step").value(t->tutorStep);
        w.key("panel").value(t->tutorBlock && t->tutorBlock->activeSelf());
        w.key("frozen").value(gm && gm->freezeTime).endObject();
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
    TextBuffer line_, events_;
};

}  // namespace bw::driver
