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
        EXPECT_TRUE(seen.insert({c.name, c.args}).second) << c.name << " is listed twice with the same arguments";
        EXPECT_FALSE(c.handlers.empty()) << c.name;
        EXPECT_EQ(NetMessages::catalogue().checkHandler(c.name, c.args, c.messageInfo), "") << c.name;
        EXPECT_EQ(NetMessages::catalogue().checkSend(c.name, c.args, c.delivery), "") << c.name;
    }
    for (auto key : NetMessages::lobbyKeys()) EXPECT_NE(NetMessages::catalogue().roomPropertySpec(key), nullptr);
}

TEST(NetMessages, MisspeltOrMistypedUsesAreCaught) {
    using T = WireType;
    const auto& cat = NetMessages::catalogue();
    struct Case {
        const char* what;
        std::string error;
    };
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
            EXPECT_EQ(line.text.find("refused"), std::string::npos) << line.text;
            EXPECT_EQ(line.text.find("not sent"), std::string::npos) << line.text;
            EXPECT_EQ(line.text.find("dropped"), std::string::npos) << line.text;
        }
    EXPECT_NE(h.client(1).findView(1001), nullptr);
}

}  // namespace
}  // namespace bw::test
