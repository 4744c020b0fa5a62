#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "arena/EnemyAI.hpp"
#include "arena/SpawnMobs.hpp"
#include "combat/MatchRoom.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/net/NetView.hpp"
#include "platform/services/FixedConfigSource.hpp"
#include "platform/services/RemoteConfigService.hpp"

namespace bw::test {

// Remote settings as the service would deliver them, for one device.
inline void serveRemote(App& app, RemoteValues values) { serveFixedSettings(app, std::move(values)); }

// A match of soldiers (MatchRoom) in which the test brings the enemies itself: the arena's own spawners are
// off unless `spawners` is set. The first device is the master client and makes every room object.
struct EnemyRoom : MatchRoom {
    explicit EnemyRoom(GameMode m, bool spawners = false) : MatchRoom(m) { room.enemies = spawners; }

    // A fresh pool entry, made by the master client and present on every device.
    EnemyAI* make(const std::string& prefab = "Mob") {
        GameObject* g = nullptr;
        {
            AppScope s(app(0));
            g = NetClient::of(app(0)).InstantiateRoomObject(prefab, EnemyAI::kPoolPosition);
        }
        EXPECT_NE(g, nullptr);
        if (!g) return nullptr;
        EnemyAI* e = g->GetComponent<EnemyAI>();
        EXPECT_TRUE(stepUntil([&] {
            for (size_t d = 0; d < devices.size(); ++d)
                if (!copy(d, *e)) return false;
            return true;
        }));
        return e;
    }

    // Device d's copy of enemy `e`.
    EnemyAI* copy(size_t d, const EnemyAI& e) const {
        NetView* v = NetClient::of(app(d)).findView(e.pView->ViewID());
        return v ? v->gameObject().GetComponent<EnemyAI>() : nullptr;
    }

    // The master spawns `e` as `kind` on `team` at `at`, as the spawners do.
    void spawn(EnemyAI& e, int kind, Vector2 at, int team = 10) {
        AppScope s(app(0));
        NetClient::of(app(0)).RemoveStoredCalls(*e.pView, "Spawn");
        e.pView->RPC("Spawn", RpcTarget::AllStored, static_cast<uint8_t>(kind), at.x, at.y, static_cast<uint8_t>(team));
    }

    // Device `from` sends "Hit" to every copy of `e` under `attacker`'s name.
    void hitEnemy(size_t from, EnemyAI& e, int16_t damage, const std::string& attacker, uint8_t kind,
                  bool critical = false) {
        AppScope s(app(from));
        copy(from, e)->pView->RPC("Hit", RpcTarget::All, damage, attacker, kind, critical);
    }

    // Every soldier stands still and cannot be hurt to death.
    void steady(size_t s) { setHP(s, 30000); }
};

}  // namespace bw::test
