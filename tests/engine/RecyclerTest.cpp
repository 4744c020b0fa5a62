/*
 * Exercises the recycler, which keeps returned blocks in one list per size class and thread, first
 * directly and then underneath game objects and components. The lists outlive a single test, so
 * where a count matters it is compared with one read earlier on the same thread. The object test
 * goes through an App instead, and watches that neither state nor references leak from a destroyed
 * object to the next one.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "EngineTestSupport.hpp"
#include "platform/engine/Recycler.hpp"

using namespace bw;
using bw::test::Probe;

TEST(Recycler, ABlockHandedBackServesTheNextRequestOfItsSizeClassOnly) {
    struct Row {
        size_t size, sameClass, otherClass;
    };
    // Classes step by 16 bytes here: 17 bytes belong to the class that ends at 32, so a request
    // for 32 gets the block back and one for 33 does not. For 2040 the neighbour tried is the one
    // below, 2032.
    const Row rows[] = {{1, 16, 17}, {17, 32, 33}, {100, 112, 113}, {2040, 2048, 2032}};
    for (const Row& r : rows) {
        void* p = recycler::take(r.size);
        recycler::give(p, r.size);
        void* other = recycler::take(r.otherClass);
        EXPECT_NE(other, p) << r.size;
        // The block given last comes out first, so p is expected even if its list already held
        // others.
        void* same = recycler::take(r.sameClass);
        EXPECT_EQ(same, p) << r.size;
        recycler::give(same, r.sameClass);
        recycler::give(other, r.otherClass);
    }
    // Beyond the largest class blocks go straight back to the heap.
    void* big = recycler::take(recycler::kLargest + 1);
    recycler::give(big, recycler::kLargest + 1);
    EXPECT_EQ(recycler::waiting(recycler::kLargest + 1), 0u);
}

TEST(Recycler, ListsStayBoundedAndBlocksMayReturnOnAnotherThread) {
    std::vector<void*> blocks;
    for (int i = 0; i < 20000; ++i) blocks.push_back(recycler::take(48));
    // Read after the takes, on this thread. The gives below happen on another thread and must
    // leave this number alone.
    const size_t before = recycler::waiting(48);
    std::thread([&] {
        for (void* b : blocks) recycler::give(b, 48);
        EXPECT_LT(recycler::waiting(48), 20000u) << "a burst is not kept whole";
        EXPECT_GT(recycler::waiting(48), 0u);
    }).join();  // the thread's list goes back to the heap as it ends
    EXPECT_EQ(recycler::waiting(48), before);
}

TEST(Recycler, ObjectsMadeInRecycledMemoryStartFreshAndOldReferencesStayDead) {
    std::vector<std::string> journal;  // outlives the App
    auto app = test::makeApp();
    AppScope scope(*app);
    GameObject* first = GameObject::Create("first");
    Probe* old = first->AddComponent<Probe>(&journal, "old");
    app->StepFrames(3);
    ASSERT_GT(old->updates, 0);
    Ref<GameObject> oldObject(first);
    Ref<Probe> oldProbe(old);
    Destroy(first);
    // Destroy only queues the object; the step carries it out, and only then can the memory serve
    // again.
    app->Step(1.0f / 60);
    ASSERT_FALSE(oldObject);

    // Likely in the very memory of the old ones: a new object and probe behave as new, the old refs stay null.
    GameObject* second = GameObject::Create("second");
    Probe* fresh = second->AddComponent<Probe>(&journal, "fresh");
    EXPECT_EQ(fresh->updates, 0);
    EXPECT_TRUE(fresh->enabled());
    EXPECT_EQ(second->childCount(), 0u);
    EXPECT_EQ(second->components().size(), 1u);
    EXPECT_FALSE(oldObject) << "a reference to a destroyed object never sees its successor";
    EXPECT_FALSE(oldProbe);
    EXPECT_EQ(oldProbe.get(), nullptr);
    journal.clear();
    app->Step(1.0f / 60);
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.front(), "fresh.Start");
    EXPECT_EQ(journal.back(), "fresh.LateUpdate");
    for (const std::string& call : journal) EXPECT_EQ(call.rfind("fresh.", 0), 0u) << call;
    EXPECT_EQ(Ref<Probe>(fresh).get(), fresh);
}

TEST(Recycler, AReservationKeepsItsBlocksReadyThroughASwingUntilReleased) {
    constexpr size_t kSize = 208, kSwing = 2000, kReserved = 1500;
    auto swing = [] {
        std::vector<void*> blocks;
        for (size_t i = 0; i < kSwing; ++i) blocks.push_back(recycler::take(kSize));
        for (void* b : blocks) recycler::give(b, kSize);
    };
    swing();
    const size_t unreserved = recycler::waiting(kSize);
    ASSERT_LT(unreserved, kSwing) << "without a reservation a swing is not kept whole";

    // A reservation both adds 1500 blocks and raises the list's bound by as many, which is why the
    // later swing of 2000 leaves the count where it was.
    recycler::reserve(kSize, kReserved);
    EXPECT_EQ(recycler::waiting(kSize), unreserved + kReserved) << "reserved blocks are ready at once";
    std::vector<void*> held;
    for (size_t i = 0; i < unreserved + kReserved; ++i) held.push_back(recycler::take(kSize));
    EXPECT_EQ(recycler::waiting(kSize), 0u) << "every one of them came from the list";
    for (void* b : held) recycler::give(b, kSize);
    swing();
    EXPECT_EQ(recycler::waiting(kSize), unreserved + kReserved) << "a swing hands none of the reserved back";

    recycler::release(kSize, kReserved);
    EXPECT_EQ(recycler::waiting(kSize), unreserved);
    recycler::release(kSize, kReserved);  // more than is reserved: nothing below the usual bound goes
    EXPECT_EQ(recycler::waiting(kSize), unreserved);
}
