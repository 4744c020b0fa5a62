/*
 * Checks that a shadow's opacity is a base value chosen by the scene's name, multiplied by the
 * body's fade. Each case loads a one-object scene under a different name into a fresh app, reads
 * the base right after loading, then steps one frame and looks at the sprite's colour.
 */
#include <gtest/gtest.h>

#include "combat/Shadow.hpp"
#include "platform/anim/SpriteRenderer.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/ComponentRegistry.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/SceneManager.hpp"

namespace bw {
namespace {

TEST(Shadow, AlphaFollowsTheMapAndTheBodysFade) {
    struct Case {
        const char* scene;
        float base;
    };
    // Numbered maps can have their own base, as 15 and 11 do. Names that fit no arena, including a
    // map suffix that is not a number, give 0.25, equal to the alpha the sprite has in the scene
    // text.
    const Case cases[] = {{"Game map_15", 0.4f}, {"Game map_11", 0.5f}, {"Game map_0", 0.6f}, {"Offline_0", 0.6f},
                          {"Tutorial", 0.6f},    {"Menu", 0.25f},       {"Game map_x", 0.25f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        AppConfig cfg;
        cfg.echoLog = false;
        cfg.registerComponents = [](ComponentRegistry& r) {
            r.add<SpriteRenderer>("SpriteRenderer");
            r.add<Shadow>("Shadow");
        };
        App app(cfg);
        AppScope scope(app);
        std::string text = std::string(R"({"name":")") + c.scene + R"(","objects":[{"name":"Shadow","components":[
            {"type":"SpriteRenderer","sprite":"soldier_shadow","color":[0.1,0.2,0.3,0.25]},{"type":"Shadow"}]}]})";
        ASSERT_TRUE(app.scenes().loadSceneText(text, "shadow.json"));
        GameObject* o = GameObject::Find("Shadow");
        auto* shadow = o->GetComponent<Shadow>();
        auto* sprite = o->GetComponent<SpriteRenderer>();
        EXPECT_FLOAT_EQ(shadow->baseAlpha(), c.base);
        // The fade reaches the sprite only when a frame runs, hence the step below.
        shadow->colorAlphaMultiplier = 0.5f;
        app.Step(1.0f / 60.0f);
        // For map 15 this is 0.4 * 0.5 = 0.2.
        EXPECT_FLOAT_EQ(sprite->color.a, c.base * 0.5f);
        EXPECT_FLOAT_EQ(sprite->color.r, 0.1f) << "the colour itself is kept";
        EXPECT_FLOAT_EQ(sprite->color.b, 0.3f);
    }
}

}  // namespace
}  // namespace bw
