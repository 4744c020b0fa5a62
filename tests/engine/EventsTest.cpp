/*
 * Tests typed event channels, components that bind themselves as a scene's single instance, and
 * the registry that makes components from type names. Each test builds its own App, and an
 * AppScope selects the App for calls that name none, such as raiseEvent or GameObject::Create.
 * Subscriptions last as long as their tokens, and destroyed objects go only when a frame is
 * stepped, so the checks depend on block scopes and on Step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTestSupport.hpp"
#include "content/GameComponents.hpp"
#include "platform/engine/Events.hpp"
#include "platform/engine/SceneSingleton.hpp"

namespace bw {
namespace {

struct Pinged {
    int value = 0;
};

TEST(Events, HandlersHearInSubscriptionOrderUntilTheirTokenGoes) {
    auto app = test::makeApp();
    std::vector<std::string> heard;
    auto& ch = events<Pinged>(*app);
    Subscription a = ch.subscribe([&](const Pinged& p) { heard.push_back("a" + std::to_string(p.value)); });
    {
        // This token ends with the block, so the first raise gives a1 and b1 and the second only
        // a2.
        Subscription b = ch.subscribe([&](const Pinged& p) { heard.push_back("b" + std::to_string(p.value)); });
        ch.raise({1});
    }
    ch.raise({2});
    // Moving hands the subscription on without doubling or dropping it: 3 is heard once, as a3,
    // and resetting the new owner leaves 4 unheard.
    Subscription moved = std::move(a);
    ch.raise({3});
    moved.reset();
    ch.raise({4});
    EXPECT_EQ(heard, (std::vector<std::string>{"a1", "b1", "a2", "a3"}));
    EXPECT_EQ(ch.handlerCount(), 0u);
}

TEST(Events, AHandlerMayUnsubscribeAndSubscribeWhileTheEventIsRaised) {
    auto app = test::makeApp();
    auto& ch = events<Pinged>(*app);
    std::vector<std::string> heard;
    // Declared ahead of the handlers, which reach these tokens by reference and change them while
    // running.
    Subscription self, other, late;
    self = ch.subscribe([&](const Pinged&) {
        heard.push_back("self");
        self.reset();   // itself, while running
        other.reset();  // one not yet reached
        // Runs after self.reset(), so the handler's captures must last until it returns. The new
        // handler waits for the next raise; were it called in this one, heard would hold "late"
        // twice.
        late = ch.subscribe([&](const Pinged&) { heard.push_back("late"); });
    });
    other = ch.subscribe([&](const Pinged&) { heard.push_back("other"); });
    ch.raise({});
    ch.raise({});
    EXPECT_EQ(heard, (std::vector<std::string>{"self", "late"}));
}

TEST(Events, EachAppHasItsOwnChannelsAndATokenMayOutliveItsApp) {
    auto one = test::makeApp("one");
    auto two = test::makeApp("two");
    int heardOne = 0, heardTwo = 0;
    Subscription s1 = events<Pinged>(*one).subscribe([&](const Pinged& p) { heardOne += p.value; });
    Subscription s2 = events<Pinged>(*two).subscribe([&](const Pinged& p) { heardTwo += p.value; });
    {
        // raiseEvent takes no App, so the scope picks the channel and only the first App's handler
        // adds the 5.
        AppScope scope(*one);
        raiseEvent(Pinged{5});
    }
    raiseEvent(Pinged{7});  // outside any App: nobody hears it
    EXPECT_EQ(heardOne, 5);
    EXPECT_EQ(heardTwo, 0);
    two.reset();
    s2.reset();  // the channel is gone with its App; ending the subscription is harmless
    EXPECT_FALSE(s2);
}

class Marker : public Component, public SceneSingleton<Marker> {
protected:
    void Awake() override { bindInstance(app(), *this, this); }
    // Passes itself, so that an older instance going away leaves a newer binding in place.
    void OnDestroy() override { unbindInstance(app(), this); }
};

TEST(SceneSingletons, TheLatestBindsAndAnInstanceGoneReadsAsNull) {
    auto app = test::makeApp();
    AppScope scope(*app);
    EXPECT_EQ(Marker::inst(), nullptr);
    GameObject* first = GameObject::Create("first");
    Marker* m1 = first->AddComponent<Marker>();
    EXPECT_EQ(Marker::inst(), m1);
    GameObject* second = GameObject::Create("second");
    Marker* m2 = second->AddComponent<Marker>();
    EXPECT_EQ(Marker::inst(), m2);
    Destroy(first);  // not the bound one: the second stays
    // Destroy takes effect at the end of a frame; without this step the OnDestroy of first would
    // not have run yet and the check would prove nothing.
    app->Step(1.0f / 60);
    EXPECT_EQ(Marker::inst(), m2);
    Destroy(second);
    app->Step(1.0f / 60);
    EXPECT_EQ(Marker::inst(), nullptr);
}

class Keeper : public Component, public SceneSingleton<Keeper> {
protected:
    void Awake() override { bindFirstKept(*this, this); }
};

TEST(SceneSingletons, OneKeptAcrossScenesStaysFirstAndALaterCopyRemovesItself) {
    auto app = test::makeApp();
    AppScope scope(*app);
    GameObject* first = GameObject::Create("first");
    Keeper* k1 = first->AddComponent<Keeper>();
    // A Ref, because the copy's object is gone after the step and a raw pointer would dangle.
    Ref<GameObject> second = GameObject::Create("second");
    second->AddComponent<Keeper>();
    app->Step(1.0f / 60);
    EXPECT_EQ(Keeper::inst(), k1);
    EXPECT_TRUE(first->alive());
    EXPECT_FALSE(second);
}

class Other : public Component {};

TEST(ComponentRegistry, ASecondRegistrationOfANameIsRefusedAndLogged) {
    auto app = test::makeApp("reg");
    AppScope scope(*app);
    // Separate from the App's own registry, yet its refusals land in the log of the App in scope.
    ComponentRegistry r;
    EXPECT_TRUE(r.add<Marker>("Marker"));
    EXPECT_FALSE(r.add<Other>("Marker"));
    EXPECT_TRUE(r.add<Other>("Other"));
    EXPECT_EQ(app->log().count("the component type \"Marker\" is registered already"), 1u);
    GameObject* g = GameObject::Create("g");
    ASSERT_NE(r.create("Marker", *g), nullptr);
    EXPECT_NE(g->GetComponent<Marker>(), nullptr);  // the first registration stands
    EXPECT_EQ(g->GetComponent<Other>(), nullptr);

    // A list stops at nothing: the types before and after a refused name are registered.
    class Third : public Component {};
    // Names pair with types in order: Marker asks for "Other", taken above, which makes the result
    // false. Other now holds two names, since only names must be unique. The extra parentheses
    // keep the template's commas from splitting the macro's arguments.
    EXPECT_FALSE((r.addAll<Third, Other, Marker>({"Third", "Other2", "Other"})));
    EXPECT_TRUE(r.has("Third") && r.has("Other2"));
    EXPECT_EQ(app->log().count("the component type \"Other\" is registered already"), 1u);
}

TEST(ComponentRegistry, EveryGameTypeIsRegisteredOnce) {
    auto app = test::makeApp("game", registerGameComponents);
    EXPECT_FALSE(app->log().contains("is registered already"));
    for (const char* type : {"CharacterControl", "GameManager", "Shop", "Chat", "CyclicSpace", "NetView", "Text"})
        EXPECT_TRUE(app->registry().has(type)) << type;
}

}  // namespace
}  // namespace bw
