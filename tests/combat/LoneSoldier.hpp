#pragma once
#include <string>

#include <gtest/gtest.h>

#include "ArenaFixture.hpp"
#include "combat/PlayerData.hpp"
#include "core/GameData.hpp"
#include "driver/Arena.hpp"

namespace bw::test {

// One device alone in the first arena with the game data and a soldier that has no network identity (so it is
// this device's), after the soldier's first frame. The arena's own match manager is taken out and fixtures add
// theirs afterwards, so the soldier stays where it was put.
struct LoneSoldier : ::testing::Test {
    static constexpr float kFrame = 1.0f / 60.0f;
    App app;
    AppScope scope{app};
    CharacterControl* soldier = nullptr;
    PlayerData* data = nullptr;

    explicit LoneSoldier(std::string name) : app(arenaConfig(std::move(name))) {}

    void placeSoldier() {
        ASSERT_TRUE(app.scenes().loadSceneNow("Game map_0"));
        driver::removeMatchManager(app);
        ASSERT_NE(GameData::inst(), nullptr);
        GameObject* g = app.scenes().Instantiate("Player", {-4, -1, 0});
        ASSERT_NE(g, nullptr);
        soldier = g->GetComponent<CharacterControl>();
        data = g->GetComponent<PlayerData>();
        ASSERT_TRUE(soldier && data);
        ASSERT_EQ(soldier->playerData, data);
        app.Step(kFrame);
    }
};

}  // namespace bw::test
