#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/Scenario.hpp"

using namespace bw::sim;
using json = nlohmann::json;

namespace {

std::string run(const Scenario& sc) {
    std::FILE* f = std::tmpfile();
    EXPECT_EQ(runScenario(sc, true, f), 0);
    std::fflush(f);
    std::rewind(f);
    std::string out;
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    std::fclose(f);
    return out;
}

// The soldier of `owner` as device `device` sees it at `frame`.
json soldierAt(const std::string& trace, int frame, const std::string& device, const std::string& owner) {
    size_t pos = 0;
    while (pos < trace.size()) {
        size_t end = trace.find('\n', pos);
        json line = json::parse(trace.substr(pos, end - pos));
        pos = end + 1;
        if (!line.contains("frame") || line["frame"] != frame || line["device"] != device) continue;
        for (auto& s : line["soldiers"])
            if (s["owner"] == owner) return s;
    }
    return nullptr;
}

const char* kWrap = R"({
  "scene": "Game map_0", "seed": 3, "frames": 420, "latencyMs": 40, "match": false,
  "devices": [
    { "nickname": "A", "spawn": [16, -1.5], "inputs": [ { "at": 1.0, "left": [1, 0] }, { "at": 5.0, "left": null } ] },
    { "nickname": "B", "joinAt": 0.3, "spawn": [-8, -1.5] }
  ]
})";

}  // namespace

TEST(Scenario, AWalkerWrapsAtTheRightEdgeAndItsCopyFollowsAcrossTheSeam) {
    Scenario sc;
    std::string err;
    ASSERT_TRUE(parseScenario(kWrap, sc, err)) << err;
    std::string first = run(sc);
    EXPECT_EQ(first, run(sc)) << "same scenario and seed, same bytes";

    json before = soldierAt(first, 60, "A", "A");
    json after = soldierAt(first, 400, "A", "A");
    ASSERT_FALSE(before.is_null());
    ASSERT_FALSE(after.is_null());
    EXPECT_GT(before["x"].get<float>(), 15.0f);
    EXPECT_LT(after["x"].get<float>(), 0.0f) << "walked off the right edge and came in at the left";
    EXPECT_EQ(after["mine"], true);

    json copy = soldierAt(first, 400, "B", "A");
    ASSERT_FALSE(copy.is_null());
    EXPECT_EQ(copy["mine"], false);
    EXPECT_NEAR(copy["x"].get<float>(), after["x"].get<float>(), 1.0f) << "the copy followed across the seam";
    EXPECT_EQ(copy["facing"], 1);
}

TEST(Scenario, BadDocumentsAreRefusedWithTheirPlace) {
    const std::pair<const char*, const char*> cases[] = {
        {"{", "malformed JSON"},
        {R"({"devices": []})", "devices"},
        {R"({"devices": [{"nickname": "A"}, {"nickname": "A"}]})", "devices[1].nickname"},
        {R"({"devices": [{"inputs": [{"at": 1}]}]})", "devices[0].inputs[0]"},
        {R"({"devices": [{"inputs": [{"at": 1, "left": [1]}]}]})", "devices[0].inputs[0].left"},
        {R"({"latencyMs": -5, "devices": [{}]})", "latencyMs"},
        {R"({"devices": [{}, {}, {}, {}, {}]})", "devices"},
    };
    for (auto [text, where] : cases) {
        Scenario sc;
        std::string err;
        EXPECT_FALSE(parseScenario(text, sc, err)) << text;
        EXPECT_NE(err.find(where), std::string::npos) << text << " -> " << err;
    }
}

namespace {
// Frame of the first event of this kind about `owner` that `device` saw; -1 when none.
int eventFrame(const std::string& trace, const std::string& device, const std::string& kind, const std::string& owner) {
    size_t pos = 0;
    while (pos < trace.size()) {
        size_t end = trace.find('\n', pos);
        json line = json::parse(trace.substr(pos, end - pos));
        pos = end + 1;
        if (!line.contains("events") || line["device"] != device) continue;
        for (auto& e : line["events"])
            if (e["event"] == kind && e["owner"] == owner) return line["frame"].get<int>();
    }
    return -1;
}
}  // namespace

TEST(Scenario, DuelKillDropAndRespawn) {
    Scenario sc;
    std::string err;
    ASSERT_TRUE(loadScenarioFile(std::string(BW_ASSETS_DIR) + "/scenarios/duel.json", sc, err)) << err;
    std::string trace = run(sc);
    EXPECT_EQ(trace, run(sc)) << "same scenario and seed, same bytes";

    int death = eventFrame(trace, "Alpha", "death", "Bravo");
    ASSERT_GT(death, 0) << "Alpha kills Bravo";
    EXPECT_EQ(eventFrame(trace, "Alpha", "death", "Alpha"), -1);
    int spawn = eventFrame(trace, "Bravo", "spawn", "Bravo");
    ASSERT_GT(spawn, death);
    EXPECT_NEAR((spawn - death) / 60.0, 3.0, 0.5) << "the owner brings its soldier back about 3 s later";

    json victimBefore = soldierAt(trace, death - 30, "Bravo", "Bravo");
    json victimAfter = soldierAt(trace, death + 30, "Bravo", "Bravo");
    json killerBefore = soldierAt(trace, death - 30, "Alpha", "Alpha");
    json killerAfter = soldierAt(trace, death + 30, "Alpha", "Alpha");
    ASSERT_FALSE(victimBefore.is_null() || victimAfter.is_null() || killerBefore.is_null() || killerAfter.is_null());
    EXPECT_LT(victimAfter["money"].get<int>(), victimBefore["money"].get<int>()) << "part of the victim's money drops";
    EXPECT_GT(killerAfter["money"].get<int>(), killerBefore["money"].get<int>()) << "and goes to the killer";
    EXPECT_GT(killerAfter["score"].get<int>(), killerBefore["score"].get<int>());
    EXPECT_EQ(soldierAt(trace, spawn + 5, "Bravo", "Bravo")["hp"].get<int>(), 260) << "back at full health";
}
