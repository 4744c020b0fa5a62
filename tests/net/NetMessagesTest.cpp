/*
 * Checks the game's catalogue of remote calls and properties, mostly without running a network.
 * The first test feeds the listed calls back into the catalogue's own handler and send checks. The
 * next two give those checks hand-made senders, misspelt names and wrong types; an empty string
 * means accepted, and other text is the reason for refusal. The last test starts two harness
 * devices with the real components and searches their logs for refusals.
 */
#include <gtest/gtest.h>

#include <set>

#include "content/GameComponents.hpp"
#include "core/NetMessages.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/net/NetCatalogue.hpp"
#include "support/NetHarness.hpp"

namespace bw::test {
namespace {

TEST(NetMessages, EveryCallIsUnambiguous) {
    // A receiver tells two calls of one name apart by their argument types only.
    std::set<std::pair<std::string, std::vector<WireType>>> seen;
    for (auto& c : NetMessages::catalogue().calls()) {
        // insert() reports false in second for a pair that is already in the set. The two Spawn
        // calls both pass, since one takes (float, float, byte) and the other (byte, float, float,
        // byte).
        EXPECT_TRUE(seen.insert({c.name, c.args}).second) << c.name << " is listed twice with the same arguments";
        EXPECT_FALSE(c.handlers.empty()) << c.name;
        // An entry's own data must give no error when fed back, so a failure here means that the
        // catalogue contradicts itself, not that a caller is wrong.
        EXPECT_EQ(NetMessages::catalogue().checkHandler(c.name, c.args, c.messageInfo), "") << c.name;
        EXPECT_EQ(NetMessages::catalogue().checkSend(c.name, c.args, c.delivery), "") << c.name;
    }
    for (auto key : NetMessages::lobbyKeys()) EXPECT_NE(NetMessages::catalogue().roomPropertySpec(key), nullptr);
}

TEST(NetMessages, EachCallAcceptsOnlyItsSenders) {
    // Actor 1 is the master client, 2 owns the soldier, 3 is any other member.
    const auto& cat = NetMessages::catalogue();
    // The last two numbers are the actor that owns the object and the master client, so 2 and 1
    // for the soldier. On the mob the owner is 0, which matches no sender here, and its Spawn is
    // left to the master client.
    const NetCallSender master{1, "A", 2, 1}, owner{2, "B", 2, 1}, other{3, "H", 2, 1};
    const NetCallSender masterOnMob{1, "A", 0, 1}, otherOnMob{3, "H", 0, 1};
    auto blow = [](const char* by, uint8_t kind) {
        return std::vector<WireValue>{int16_t{10}, std::string(by), kind, false};
    };
    struct Case {
        const char* call;
        std::vector<WireValue> args;
        NetCallSender from;
        bool allowed;
    };
    // The argument types pick the entry as well as the name does, so the literals need their exact
    // types: int16_t{10}, not 10, which would be an int.
    const Case cases[] = {
        {"Fire", {Vector3{}, 1.0f, 0.0f, int16_t{10}, true, false}, owner, true},
        {"Fire", {Vector3{}, 1.0f, 0.0f, int16_t{10}, true, false}, other, false},
        {"Fire", {Vector3{}, 1.0f, 0.0f, int16_t{10}, true, false}, master, false},
        {"TeleportingRPC", {int32_t{1}, false}, other, false},
        {"Spawn", {1.0f, 2.0f, uint8_t{1}}, other, false},
        {"UpdateMoney", {int16_t{30000}}, other, false},
        {"Spawn", {uint8_t{1}, 1.0f, 2.0f, uint8_t{10}}, masterOnMob, true},
        {"Spawn", {uint8_t{1}, 1.0f, 2.0f, uint8_t{10}}, otherOnMob, false},
        {"Hit", blow("A", 1), master, true},
        {"Hit", blow("H", 1), other, false},   // bullets are the master client's
        {"Hit", blow("H", 3), other, false},   // freezing bullets too
        {"Hit", blow("H", 0), other, true},    // a punch, by the attacker's own device
        {"Hit", blow("H", 2), other, true},    // a blow
        {"Hit", blow("B", 0), other, false},   // in someone else's name
        {"Hit", blow("Mob_501", 0), master, true},
        {"DieMotherfucker", {int16_t{10}, std::string("H"), false}, other, false},
        {"DieMotherfucker", {int16_t{10}, std::string("A"), false}, master, true},
        {"UpdateTime", {1.0f}, otherOnMob, false},
        {"UpdateTime", {1.0f}, masterOnMob, true},
        {"TakingItem_RPC", {}, otherOnMob, true},
        {"NewMessage", {std::string("H"), std::string("hi")}, other, true},
    };
    for (auto& c : cases) {
        const NetCallSpec* spec = cat.findCall(c.call, c.args);
        // ASSERT rather than EXPECT, because the spec is dereferenced in the next statement.
        ASSERT_NE(spec, nullptr) << c.call;
        std::string why = NetCatalogue::checkSender(*spec, c.args, c.from);
        EXPECT_EQ(why.empty(), c.allowed) << c.call << " from actor " << c.from.actor << ": " << why;
    }
}

TEST(NetMessages, MisspeltOrMistypedUsesAreCaught) {
    using T = WireType;
    const auto& cat = NetMessages::catalogue();
    struct Case {
        const char* what;
        std::string error;
    };
    // The checks run while this table is built, and the loop below only looks at their results.
    // Any error text satisfies a case, so the wording is free to change.
    const Case cases[] = {
        {"a name in the wrong case", cat.checkHandler("flip_RPC", {T::Bool}, false)},
        {"the mob's reload under the soldier's name", cat.checkSend("ReloadWeaponRPC", {T::Int}, RpcTarget::All)},
        {"money as an int", cat.checkHandler("UpdateMoney", {T::Int}, false)},
        {"the clock without its message info", cat.checkHandler("UpdateTime", {T::Float}, false)},
        {"the clock sent to all", cat.checkSend("UpdateTime", {T::Float}, RpcTarget::All)},
        {"a stored call sent unstored", cat.checkSend("UpdateWeapon", {T::Short, T::Short, T::Short, T::Short}, RpcTarget::All)},
        {"scores as ints", cat.checkSend("UpdatePlayersData", {T::StringArray, T::IntArray, T::ShortArray}, RpcTarget::Others)},
        {"the room rank as an int", cat.checkRoomProperties({{"RoomRank", 3}})},
        {"a misspelt player key", cat.checkPlayerProperties({{"TeamId", 1}})},
        {"the invite code as a number", cat.checkPlayerProperties({{"INVITED_BY", 123456}})},
    };
    for (auto& c : cases) EXPECT_FALSE(c.error.empty()) << c.what;
    // The accepted counterpart of the last two cases: the invite code as a string, the team key in
    // its right spelling, and null in place of a value.
    EXPECT_EQ(cat.checkPlayerProperties({{"INVITED_BY", "0"}, {"TeamID", WireValue::null()}}), "");
}

TEST(NetMessages, TheSoldierRegistersAgainstTheCatalogue) {
    NetHarnessOptions o;
    o.registerComponents = registerGameComponents;
    o.catalogue = &NetMessages::catalogue();
    NetHarness h(o);
    for (const char* n : {"A", "B"}) {
        App& app = h.addDevice(n);
        AppScope s(app);
        ASSERT_TRUE(app.scenes().loadSceneNow("Game map_0"));
    }
    ASSERT_TRUE(h.everyoneInRoom());
    {
        AppScope s(h.device(0));
        ASSERT_NE(h.client(0).Instantiate("Player", {0, 0, 0}), nullptr);
    }
    h.step(10);
    for (size_t i = 0; i < h.size(); ++i)
        for (auto& line : h.device(i).log().lines()) {
            // These three searches depend on the wording of the log messages and have to be
            // changed together with it.
            EXPECT_EQ(line.text.find("refused"), std::string::npos) << line.text;
            EXPECT_EQ(line.text.find("not sent"), std::string::npos) << line.text;
            EXPECT_EQ(line.text.find("dropped"), std::string::npos) << line.text;
        }
    // 1001 is the first view created by actor 1. Finding it on the second device proves that the
    // creation arrived, so the lack of complaints above is not for want of traffic.
    EXPECT_NE(h.client(1).findView(1001), nullptr);
}

}  // namespace
}  // namespace bw::test
