/*
 * Checks that footstep sounds follow the walking animation, the map and the components at hand.
 * The first test lets frames run while the Animator plays idle and walking clips, and compares the
 * component's own count with the one-shots its AudioSource received. The second calls Step
 * directly, with no frames, to cover a missing source and an empty clip list.
 */
#include <gtest/gtest.h>

#include "combat/FootSteps.hpp"
#include "match/GameManager.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/SceneManager.hpp"

namespace bw {
namespace {

TEST(FootSteps, WalkingPlaysTheMapsClipsAtVariedPitch) {
    for (int map : {0, 14}) {
        SCOPED_TRACE(map);
        AppConfig cfg;
        cfg.echoLog = false;
        App app(cfg);
        AppScope scope(app);
        app.scenes().createObject("GameManager")->AddComponent<GameManager>()->mapId = map;
        GameObject* body = app.scenes().createObject("Character1");
        auto* anim = body->AddComponent<Animator>();
        auto* source = body->AddComponent<AudioSource>();
        auto* steps = body->AddComponent<FootSteps>();
        // Both lists are filled on both maps, so a step that picks from the wrong one shows up in
        // the clip's prefix.
        steps->grassClips = {"grass_1", "grass_2"};
        steps->stoneClips = {"stone_1", "stone_2", "stone_3"};

        anim->Play("Idle1");
        app.StepFrames(60);
        EXPECT_EQ(steps->stepCount(), 0) << "standing still makes no sound";

        anim->Play("Walk1");
        const float seconds = 2.0f;
        app.StepFrames(static_cast<int>(seconds * 60));
        // The first footfall comes half an interval in and the rest one interval apart. With an
        // interval of 0.4 s, for example, (2 - 0.2) / 0.4 = 4.5 cuts to 4, plus 1 gives 5: steps
        // at 0.2, 0.6, 1.0, 1.4 and 1.8 s.
        int expected = static_cast<int>((seconds - FootSteps::kFootfallSeconds * 0.5f) / FootSteps::kFootfallSeconds) + 1;
        EXPECT_NEAR(steps->stepCount(), expected, 1);
        EXPECT_EQ(source->oneShotCount(), steps->stepCount());
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(source->lastOneShot().rfind(map == 14 ? "grass_" : "stone_", 0), 0u) << source->lastOneShot();
        EXPECT_GE(source->pitch, 0.93f);
        EXPECT_LE(source->pitch, 1.07f);

        anim->Play("WalkBackward1");
        int before = steps->stepCount();
        app.StepFrames(30);
        EXPECT_GT(steps->stepCount(), before) << "walking backward steps too";
    }
}

TEST(FootSteps, NoSourceOrNoClipsIsSilent) {
    AppConfig cfg;
    cfg.echoLog = false;
    App app(cfg);
    AppScope scope(app);
    GameObject* body = app.scenes().createObject("Body");
    auto* steps = body->AddComponent<FootSteps>();
    steps->stoneClips = {"stone_1"};
    steps->Step();
    EXPECT_EQ(steps->stepCount(), 0);
    auto* source = body->AddComponent<AudioSource>();
    // The source was added after the component, so it is handed over explicitly.
    steps->source = source;
    steps->stoneClips.clear();
    steps->Step();
    EXPECT_EQ(source->oneShotCount(), 0);
}

}  // namespace
}  // namespace bw
