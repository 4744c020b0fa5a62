#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combat/NetArena.hpp"
#include "combat/PlayerData.hpp"
#include "core/GameEnums.hpp"
#include "core/NetMessages.hpp"
#include "match/GameManager.hpp"
#include "platform/net/NetPlayer.hpp"
#include "platform/net/NetView.hpp"
#include "platform/prefs/Prefs.hpp"
#include "platform/services/DeviceClock.hpp"
#include "progression/SaveSystem.hpp"

namespace bw::test {

// Devices on the in-process network, each in the first arena with the full match manager in place of the
// scene's, joining one room of `mode` in turn; the first creates it and is the master client. The manager
// brings each device's soldier.
struct MatchDevices {
    NetArena arena;
    std::vector<App*> devices;
    GameMode mode = GameMode::DM;

    MatchDevices() { arena.match = false; }

    App& add(const std::string& name) {
        App& a = arena.add(name);
        AppScope s(a);
        EXPECT_TRUE(driver::useMatchManager(a, "MatchManager"));
        // The win-in-a-row window reads the network clock: a fixed date, no time server.
        DeviceClock::set(a, std::chrono::sys_days{std::chrono::year{2026} / 12 / 23} + std::chrono::hours{12});
        SaveSystem::sv().character = 1;
        SaveSystem::sv().weapon = 0;
        a.prefs().SetInt("GameplayTutorial", 5);
        devices.push_back(&a);
        return a;
    }
    GameManager& gm(size_t d) {
        AppScope s(*devices.at(d));
        return *GameManager::inst();
    }
    NetClient& client(size_t d) { return NetClient::of(*devices.at(d)); }

    // The master's match is `seconds` long from now (the arena's music would make it a track's length).
    void shortenMatch(float seconds) {
        gm(0).timeOfMatch = seconds;
        gm(0).curretTime = seconds;
    }

    // Device d enters the room and waits until its own soldier is in and seen by everyone already there.
    void enter(size_t d) {
        auto& h = arena.harness;
        ASSERT_TRUE(h.connect(d));
        RoomOptions o = NetHarness::defaultRoom();
        o.MaxPlayers = 4;
        o.CustomRoomProperties.set(RoomProps::mode, WireValue(static_cast<int32_t>(mode)));
        ASSERT_TRUE(d == 0 ? h.createRoom(d, "arena", o) : h.joinRoom(d, "arena"));
        ASSERT_TRUE(arena.stepUntil([&] {
            for (size_t i = 0; i <= d; ++i)
                if (playersOn(i) != static_cast<int>(d + 1)) return false;
            return true;
        }));
    }
    int playersOn(size_t d) {
        int n = 0;
        for (PlayerData* p : gm(d).players) n += p && p->gameObject().GetComponent<NetView>()->registered();
        return n;
    }
    int teamOf(size_t d) {
        const WireValue* v = client(d).LocalPlayer()->CustomProperties().find(PlayerProps::TeamID);
        return v && v->get<int32_t>() ? *v->get<int32_t>() : -100;
    }
    void setTeam(size_t d, int team) {
        AppScope s(*devices.at(d));
        PropertyTable t;
        t.set(PlayerProps::TeamID, WireValue(static_cast<int32_t>(team)));
        client(d).LocalPlayer()->SetCustomProperties(t);
        arena.step(3);
    }
    void seconds(double s) { arena.harness.stepSeconds(s); }
};

}  // namespace bw::test
