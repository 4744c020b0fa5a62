#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NetArena.hpp"
#include "arena/TutorialManager.hpp"
#include "combat/BBfight.hpp"
#include "combat/PlayerData.hpp"
#include "core/GameEnums.hpp"
#include "match/GameManager.hpp"
#include "platform/net/NetPlayer.hpp"
#include "platform/prefs/Prefs.hpp"
#include "progression/SaveSystem.hpp"

namespace bw::test {

// A match of several devices in one room of the first arena, each with its own soldier: the first device is
// the master client. Every device has a match manager and a blow resolver; players have finished the
// tutorial and start bare-handed.
struct MatchRoom {
    NetArena room;
    GameMode mode;
    std::vector<App*> devices;
    std::vector<CharacterControl*> soldiers;  // each device's own

    explicit MatchRoom(GameMode m = GameMode::DM) : mode(m) {}
    // Every call matched the game's catalogue and nothing else went wrong.
    ~MatchRoom() {
        for (App* d : devices)
            for (auto& line : d->log().lines()) EXPECT_NE(line.level, LogLevel::Error) << d->name() << ": " << line.text;
    }

    // A new device joins with a soldier of `character` on `team`.
    CharacterControl* join(const std::string& name, int character, int team, bool advanced = false) {
        App& a = room.add(name);
        {
            AppScope s(a);
            EXPECT_TRUE(GameManager::inst() && BBfight::inst()) << "the arena brings its match manager";
            SaveSystem::sv().character = character;
            SaveSystem::sv().advancedControl = advanced;
            SaveSystem::sv().weapon = 0;
            a.prefs().SetInt("GameplayTutorial", 5);
        }
        bool in = room.join(a, options());
        EXPECT_TRUE(in) << name << " is not in the room";
        {
            AppScope s(a);
            NetClient::of(a).LocalPlayer()->SetCustomProperties({{"TeamID", WireValue(static_cast<int32_t>(team))}});
        }
        room.step(2);
        CharacterControl* cc = room.spawnSoldier(a, {0, -1, 0});
        EXPECT_NE(cc, nullptr);
        devices.push_back(&a);
        soldiers.push_back(cc);
        EXPECT_TRUE(room.stepUntil([&] { return everyCopyExists(); }));
        room.step(2);
        return cc;
    }

    int roomSeed = -1;  // the room's "ROOM_RANDOM_SEED" when not negative

    RoomOptions options() const {
        RoomOptions o = NetHarness::defaultRoom();
        o.CustomRoomProperties.set("mode", WireValue(static_cast<int32_t>(mode)));
        if (roomSeed >= 0) o.CustomRoomProperties.set("ROOM_RANDOM_SEED", WireValue(static_cast<int32_t>(roomSeed)));
        return o;
    }

    bool everyCopyExists() {
        for (CharacterControl* s : soldiers)
            if (!room.everywhere(*s)) return false;
        return true;
    }

    // Device `d`'s copy of soldier `s` (its own soldier when d == s).
    CharacterControl* on(size_t d, size_t s) const { return NetArena::copyOf(*devices.at(d), *soldiers.at(s)); }
    App& app(size_t d) const { return *devices.at(d); }

    void step(int frames = 1) { room.step(frames); }
    void seconds(double s) { room.harness.stepSeconds(s); }
    bool stepUntil(const std::function<bool()>& done, int maxFrames = 600) { return room.stepUntil(done, maxFrames); }

    // Puts soldier `s` at `p` on its own device and waits until every copy stands there.
    void place(size_t s, Vector2 p) { EXPECT_TRUE(room.place(app(s), *soldiers[s], p, 1e-3f)); }

    // Sets soldier `s`'s health on every copy.
    void setHP(size_t s, int hp) {
        for (size_t d = 0; d < devices.size(); ++d) {
            AppScope scope(app(d));
            on(d, s)->setHP(hp);
        }
    }

    // Device `from` sends "Hit" to everyone for soldier `s`, as the master's bullets and the attacker's blows do.
    void hit(size_t from, size_t s, int16_t damage, uint8_t kind, bool critical = false) {
        AppScope scope(app(from));
        CharacterControl* target = on(from, s);
        std::string nick = NetClient::of(app(from)).NickName();
        target->pView->RPC("Hit", RpcTarget::All, damage, nick, kind, critical);
    }

    PlayerData* data(size_t d, size_t s) const { return on(d, s)->playerData; }

    // The skill is ready on the soldier's own device.
    bool waitUntilReady(size_t s, int maxFrames = 60 * 40) {
        return stepUntil([&] { return soldiers[s]->canUseSkill; }, maxFrames);
    }
    void useSkill(size_t s) {
        AppScope scope(app(s));
        soldiers[s]->TryToUseSkill();
    }
};

}  // namespace bw::test
