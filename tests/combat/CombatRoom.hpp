#pragma once
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "NetArena.hpp"
#include "combat/BBfight.hpp"
#include "combat/Bullet.hpp"
#include "combat/CharacterControl.hpp"
#include "combat/PlayerData.hpp"
#include "match/GameManager.hpp"
#include "platform/prefs/Prefs.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/net/NetPlayer.hpp"
#include "platform/net/NetView.hpp"
#include "progression/SaveSystem.hpp"

namespace bw::test {

// Every "Hit" that reached one copy of an object, in order.
struct HitLog : Component {
    struct Entry {
        int16_t damage;
        std::string nickname;
        uint8_t kind;
        bool critical;
    };
    std::vector<Entry> hits;
    void Hit(int16_t damage, std::string nickname, uint8_t kind, bool critical) {
        hits.push_back({damage, std::move(nickname), kind, critical});
    }
    static HitLog* on(GameObject& o) {
        if (auto* l = o.GetComponent<HitLog>()) return l;
        auto* l = o.AddComponent<HitLog>();
        if (auto* v = o.GetComponent<NetView>()) v->registerCall("Hit", l, &HitLog::Hit);
        return l;
    }
};

struct CombatOptions {
    float frameDelta = 1.0f / 60.0f;
    double latency = 0;
    bool advancedControl = true;
};

// Devices in one room in the first arena, each with its soldier spawned and on its own team (device i plays
// team i + 1), past the tutorial with weapon 7 chosen.
struct CombatRoom {
    NetArena arena;
    NetHarness& harness = arena.harness;
    CombatOptions options;
    std::vector<App*> apps;
    std::vector<CharacterControl*> soldiers;  // soldier i, as its own device holds it

    explicit CombatRoom(const CombatOptions& o = {}) : arena(o.latency, o.frameDelta), options(o) {}

    float frame() const { return options.frameDelta; }
    App& app(size_t i) { return *apps.at(i); }

    bool setUp(int devices) {
        for (int i = 0; i < devices; ++i) {
            App& a = arena.add(std::string(1, static_cast<char>('A' + i)));
            apps.push_back(&a);
            AppScope s(a);
            SaveSystem::sv().advancedControl = options.advancedControl;
            // Past the gameplay tutorial: the spawn gives the chosen weapon.
            SaveSystem::sv().weapon = 7;
            a.prefs().SetInt("GameplayTutorial", 10);
            if (!GameManager::inst() || !GameManager::inst()->Aim || !BBfight::inst()) return false;
        }
        if (!harness.everyoneInRoom("combat")) return false;
        for (int i = 0; i < devices; ++i) setTeam(static_cast<size_t>(i), i + 1);
        for (int i = 0; i < devices; ++i) {
            AppScope s(app(static_cast<size_t>(i)));
            GameObject* g = NetClient::of(app(static_cast<size_t>(i))).Instantiate("Player", {0, -1, 0});
            if (!g) return false;
            soldiers.push_back(g->GetComponent<CharacterControl>());
        }
        bool everywhere = harness.stepUntil([&] {
            for (auto* s : soldiers)
                if (!arena.everywhere(*s)) return false;
            return true;
        });
        if (!everywhere) return false;
        // Past the spawn protection.
        harness.stepSeconds(1.6);
        for (size_t i = 0; i < soldiers.size(); ++i)
            for (size_t d = 0; d < apps.size(); ++d) hits(i, d);
        return true;
    }

    // Armour on every copy of soldier i (the template's soldiers wear it).
    void setArmour(size_t i, bool on) {
        for (size_t d = 0; d < apps.size(); ++d) copy(i, d)->armor = on;
    }

    void setTeam(size_t i, int team) {
        {
            AppScope s(app(i));
            NetClient::of(app(i)).LocalPlayer()->SetCustomProperties(
                {{std::string(PlayerProps::TeamID), WireValue(static_cast<int32_t>(team))}});
        }
        harness.stepUntil([&] {
            for (auto* a : apps) {
                AppScope s(*a);
                for (NetPlayer* p : NetClient::of(*a).PlayerList()) {
                    int32_t t = 0;
                    if (p->ActorNumber() == NetClient::of(app(i)).LocalPlayer()->ActorNumber() &&
                        (!p->CustomProperties().tryGet(PlayerProps::TeamID, t) || t != team))
                        return false;
                }
            }
            return true;
        });
    }

    // Soldier i as device d holds it.
    CharacterControl* copy(size_t i, size_t d) {
        return i < soldiers.size() ? NetArena::copyOf(app(d), *soldiers[i]) : nullptr;
    }

    // Puts soldier i at `at` and waits until every device sees it there.
    void place(size_t i, Vector3 at) { arena.place(app(i), *soldiers[i], {at.x, at.y}, 1e-4f); }

    // Soldier i takes weapon `gun` with full ammunition, and every device knows it.
    void arm(size_t i, int gun) {
        {
            AppScope s(app(i));
            soldiers[i]->playerData->SwitchGun(gun, true, -1);
        }
        harness.stepUntil([&] {
            for (size_t d = 0; d < apps.size(); ++d)
                if (copy(i, d)->plGun != gun) return false;
            return true;
        });
    }

    // The hits soldier i took, as device d saw them.
    HitLog* hits(size_t i, size_t d) {
        AppScope s(app(d));
        return HitLog::on(copy(i, d)->gameObject());
    }

    static std::vector<Bullet*> bullets(App& a) {
        std::vector<Bullet*> out;
        AppScope s(a);
        GameManager* gm = GameManager::inst();
        if (!gm || !gm->tempGroup) return out;
        for (auto& ch : gm->tempGroup->children())
            if (auto* b = ch->GetComponent<Bullet>(); b && ch->alive()) out.push_back(b);
        return out;
    }

    // A bullet made on device d the way a shot makes one, owned by soldier `shooter`.
    Bullet* shoot(size_t d, size_t shooter, Vector3 from, Vector2 direction, float speed, uint8_t kind, int16_t damage,
                  bool critical = false) {
        AppScope s(app(d));
        GameManager* gm = GameManager::inst();
        CharacterControl* owner = copy(shooter, d);
        GameObject* g = app(d).scenes().Instantiate(gm->bulletPref, from, 0, gm->tempGroup);
        Bullet* b = g->GetComponent<Bullet>();
        b->ownerBullet = &owner->gameObject();
        b->bulletType = kind;
        b->damage = damage;
        b->direction = {direction.x, direction.y, 0};
        b->bulletSpeed = speed;
        b->NicknameOfOwnerHit = std::string(1, static_cast<char>('A' + shooter));
        b->isCritical = critical;
        {
            AppScope s2(app(d));
            b->teamID = owner->TeamID();
        }
        return b;
    }
};

}  // namespace bw::test
