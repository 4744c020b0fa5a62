/*
 * Plays scripted sessions of several devices through the simulator and checks what comes out. A
 * test takes a Scenario from a JSON literal or an asset file, runs it into a temporary file and
 * reads the trace back, one JSON object per line. The small helpers then look up a soldier, an
 * event, a watched widget or a weapon case by device and frame, and the expectations compare those
 * views. A frame is a sixtieth of a second, so times in a script turn into frame numbers by a
 * factor of 60. Some tests leave the trace alone and check parse errors, the result list or a
 * device room stepped directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include <unistd.h>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/GameComponents.hpp"
#include "driver/DeviceRoom.hpp"
#include "platform/engine/App.hpp"
#include "platform/prefs/Prefs.hpp"
#include "platform/services/RemoteConfigService.hpp"
#include "progression/MatchRewards.hpp"
#include "progression/RemoteConfig.hpp"
#include "progression/SaveSerialization.hpp"
#include "sim/Scenario.hpp"

using namespace bw::sim;
using json = nlohmann::json;

namespace {

// One of the scenarios under assets/scenarios/, as the README runs it.
testing::AssertionResult loadAsset(const std::string& file, Scenario& sc) {
    std::string err;
    if (loadScenarioFile(std::string(BW_ASSETS_DIR) + "/scenarios/" + file, sc, err)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << file << ": " << err;
}

std::string run(const Scenario& sc) {
    std::FILE* f = std::tmpfile();
    // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and so do not
    // compile in a function that returns a string. After a failed run the trace is still read and
    // returned.
    EXPECT_EQ(runScenario(sc, true, f), 0);
    std::fflush(f);
    // Writing and reading share one stream, which C allows only with a flush or a reposition in
    // between; the rewind also puts the first read at the start of the trace.
    std::rewind(f);
    std::string out;
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    std::fclose(f);
    return out;
}

// The trace's lines in order, parsed.
std::vector<json> linesOf(const std::string& trace) {
    std::vector<json> lines;
    // Counts on every line ending in a newline, the last one included, because the position moves
    // on by end + 1.
    for (size_t pos = 0; pos < trace.size();) {
        size_t end = trace.find('\n', pos);
        // Throws on a line that is not valid JSON, which fails the calling test without a check of
        // its own.
        lines.push_back(json::parse(trace.substr(pos, end - pos)));
        pos = end + 1;
    }
    return lines;
}

// The soldier of `owner` as device `device` sees it at `frame`.
json soldierAt(const std::string& trace, int frame, const std::string& device, const std::string& owner) {
    for (const json& line : linesOf(trace)) {
        // The closing summary is no frame line, so the key is tested first: operator[] on a const
        // json must not be given a missing key.
        if (!line.contains("frame") || line["frame"] != frame || line["device"] != device) continue;
        for (const auto& s : line["soldiers"])
            if (s["owner"] == owner) return s;
    }
    // Becomes a JSON null, which callers test with is_null() before they read fields.
    return nullptr;
}

// A starts near the right edge and is sent right from 1.0 s to 5.0 s, frames 60 to 300 of 420. B
// joins at 0.3 s, before A moves, so it sees the whole walk as a remote copy.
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

    // Frame 60 is where the walk begins, so x is still close to the spawn at 16. Frame 400 is
    // about 1.7 s after the input is released, which gives B's copy time to settle.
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
    // A copy still waiting at the right edge would be more than 15 away from a soldier that is
    // below 0, so a tolerance of 1 tells the two apart.
    EXPECT_NEAR(copy["x"].get<float>(), after["x"].get<float>(), 1.0f) << "the copy followed across the seam";
    EXPECT_EQ(copy["facing"], 1);
}

TEST(Scenario, BadDocumentsAreRefusedWithTheirPlace) {
    // Each document is paired with a piece of the error it must give, mostly the path of the bad
    // value. The big numbers check that a range is tested before a value is narrowed: 4294967616
    // is 2^32 + 320, so cut to 32 bits it would pass as a width of 320, and 1e20 lies far above
    // the seed's upper bound of 2^32 - 1. 1e400 does not fit a double, so the JSON parser itself
    // refuses it.
    const std::pair<const char*, const char*> cases[] = {
        {"{", "malformed JSON"},
        {R"({"devices": []})", "devices"},
        {R"({"devices": [{"nickname": "A"}, {"nickname": "A"}]})", "devices[1].nickname"},
        {R"({"devices": [{"inputs": [{"at": 1}]}]})", "devices[0].inputs[0]"},
        {R"({"devices": [{"inputs": [{"at": 1, "left": [1]}]}]})", "devices[0].inputs[0].left"},
        {R"({"latencyMs": -5, "devices": [{}]})", "latencyMs"},
        {R"({"devices": [{}, {}, {}, {}, {}]})", "devices"},
        {R"({"devices": [{"inputs": [{"at": 1, "widget": ""}]}]})", "devices[0].inputs[0].widget"},
        {R"({"devices": [{"inputs": [{"at": 1, "widget": "Canvas/Music", "slide": 1.5}]}]})",
         "devices[0].inputs[0].slide"},
        {R"({"devices": [{"inputs": [{"at": 1, "press": "reload", "slide": 0.5}]}]})", "devices[0].inputs[0].slide"},
        {R"({"devices": [{"inputs": [{"at": 1, "press": "reload", "widget": "Canvas/Reload"}]}]})",
         "devices[0].inputs[0]"},
        {R"({"watch": ["Canvas/Clock", 3], "devices": [{}]})", "watch[1]"},
        {R"({"watch": "Canvas/Clock", "devices": [{}]})", "watch"},
        {R"({"bgm": 1.5, "devices": [{}]})", "bgm"},
        {R"({"bgm": -2, "devices": [{}]})", "bgm"},
        {R"({"frames": 1e400, "devices": [{}]})", "number overflow parsing '1e400' at line 1, column 12"},
        {R"({"devices": [{"spawn": [1e7, 0]}]})", "devices[0].spawn: must lie within"},
        {R"({"seed": 1e20, "devices": [{}]})", "seed: must be between 0 and 4294967295"},
        {R"({"window": [4294967616, 480], "devices": [{}]})", "window: must be [width, height]"},
        {R"({"clock": "2026-02-30T10:00:00Z", "devices": [{}]})", "clock: must be a real date"},
        {R"({"clock": "2026-12-23 10:00:00", "devices": [{}]})", "clock: must be a UTC time"},
        {R"({"devices": [{"clock": 1766500000}]})", "devices[0].clock: must be a UTC time"},
        {R"({"devices": [{"save": {"money": -1}}]})", "devices[0].save.money"},
        {R"({"devices": [{"inputs": [{"at": 1, "mouse": [-1, 300]}]}]})", "devices[0].inputs[0].mouse"},
        {R"({"devices": [{"inputs": [{"at": 1, "mouse": [10, 300], "button": "left"}]}]})",
         "devices[0].inputs[0].button"},
        {R"({"devices": [{"inputs": [{"at": 1, "button": "down"}]}]})", "devices[0].inputs[0].button"},
        {R"({"devices": [{"inputs": [{"at": 1, "mouse": [10, 300], "left": [1, 0]}]}]})", "devices[0].inputs[0]"},
    };
    for (auto [text, where] : cases) {
        Scenario sc;
        std::string err;
        EXPECT_FALSE(parseScenario(text, sc, err)) << text;
        // A substring search, so the expected text may be just the start of the path:
        // "devices[0].inputs[0]" would also match an error about a field inside that input.
        EXPECT_NE(err.find(where), std::string::npos) << text << " -> " << err;
    }

    // The mouse is the desktop client's: the simulator refuses to run a script that uses it.
    Scenario sc;
    std::string err;
    ASSERT_TRUE(parseScenario(R"({"devices": [{"inputs": [{"at": 1, "mouse": [10, 300], "button": "down"}]}]})", sc, err))
        << err;
    // Parsing succeeds and the run is what fails, with 2 where a finished run gives 0.
    EXPECT_EQ(runScenario(sc, true, nullptr), 2);
}

namespace {
// Frame of the first event of this kind about `owner` that `device` saw; -1 when none.
int eventFrame(const std::string& trace, const std::string& device, const std::string& kind, const std::string& owner) {
    // The frame is the one in which this device reported the event; another device may report the
    // same event in a different frame.
    for (const json& line : linesOf(trace)) {
        if (!line.contains("events") || line["device"] != device) continue;
        for (auto& e : line["events"])
            if (e["event"] == kind && e["owner"] == owner) return line["frame"].get<int>();
    }
    return -1;
}
}  // namespace

TEST(Scenario, DuelKillDropAndRespawn) {
    Scenario sc;
    ASSERT_TRUE(loadAsset("duel.json", sc));
    std::string trace = run(sc);
    EXPECT_EQ(trace, run(sc)) << "same scenario and seed, same bytes";

    int death = eventFrame(trace, "Alpha", "death", "Bravo");
    ASSERT_GT(death, 0) << "Alpha kills Bravo";
    EXPECT_EQ(eventFrame(trace, "Alpha", "death", "Alpha"), -1);
    // The lookup gives Bravo's first spawn event, so the next check also requires that Bravo's
    // device reports none before the death.
    int spawn = eventFrame(trace, "Bravo", "spawn", "Bravo");
    ASSERT_GT(spawn, death);
    // Dividing by 60 turns frames into seconds, so a gap of 150 to 210 frames passes. The death is
    // timed on Alpha's device and the spawn on Bravo's, and the tolerance has to cover the delay
    // between them as well.
    EXPECT_NEAR((spawn - death) / 60.0, 3.0, 0.5) << "the owner brings its soldier back about 3 s later";

    // Each soldier is read from its own device, half a second before and after the death, so the
    // values are the owner's and not a remote copy's.
    json victimBefore = soldierAt(trace, death - 30, "Bravo", "Bravo");
    json victimAfter = soldierAt(trace, death + 30, "Bravo", "Bravo");
    json killerBefore = soldierAt(trace, death - 30, "Alpha", "Alpha");
    json killerAfter = soldierAt(trace, death + 30, "Alpha", "Alpha");
    // Reading a number out of a JSON null throws, so a soldier missing from one of these frames
    // has to stop the test here with a plain failure.
    ASSERT_FALSE(victimBefore.is_null() || victimAfter.is_null() || killerBefore.is_null() || killerAfter.is_null());
    EXPECT_LT(victimAfter["money"].get<int>(), victimBefore["money"].get<int>()) << "part of the victim's money drops";
    EXPECT_GT(killerAfter["money"].get<int>(), killerBefore["money"].get<int>()) << "and goes to the killer";
    EXPECT_GT(killerAfter["score"].get<int>(), killerBefore["score"].get<int>());
    EXPECT_EQ(soldierAt(trace, spawn + 5, "Bravo", "Bravo")["hp"].get<int>(), 260) << "back at full health";
}

namespace {
// The watched widget at `path` on the first line of `frame`.
json watchedAt(const std::string& trace, int frame, const std::string& path) {
    // The device is not checked, so with several devices this reads whichever one is printed first
    // in that frame; the test using it has a single device.
    for (const json& line : linesOf(trace)) {
        if (!line.contains("widgets") || line["frame"] != frame) continue;
        for (auto& w : line["widgets"])
            if (w["path"] == path) return w;
    }
    return nullptr;
}

// The summary is the last line of the trace and its count covers the whole run, not a frame.
int warnings(const std::string& trace) { return linesOf(trace).back()["summary"]["warningsAndErrors"].get<int>(); }
}  // namespace

TEST(Scenario, WidgetsArePressedByPathAndWatchedInTheTrace) {
    const char* doc = R"({
      "scene": "Widget showcase", "frames": 90, "match": false,
      "watch": ["Canvas/Sound/Mark", "Canvas/Title", "Canvas/Nowhere"],
      "devices": [ { "nickname": "A", "spawn": [0, 0], "inputs": [
        { "at": 0.5, "widget": "Canvas/Sound" },
        { "at": 1.0, "widget": "Canvas/Sound" },
        { "at": 1.2, "widget": "Canvas/Music", "slide": 0.25 } ] } ]
    })";
    Scenario sc;
    std::string err;
    ASSERT_TRUE(parseScenario(doc, sc, err)) << err;
    std::string trace = run(sc);
    const std::string mark = "Canvas/Sound/Mark";
    // The toggle's mark goes with each press of the toggle, one frame after the input's time.
    const std::pair<int, bool> marks[] = {{20, true}, {40, false}, {60, false}, {70, true}, {90, true}};
    for (auto [frame, shown] : marks) EXPECT_EQ(watchedAt(trace, frame, mark)["shown"], shown) << frame;
    json title = watchedAt(trace, 40, "Canvas/Title");
    EXPECT_EQ(title["shown"], true);
    EXPECT_EQ(title["text"], "Widget layer");
    // A watched path that leads to no widget still gets an entry, with shown false and no text, so
    // this is not the null that watchedAt returns for an unlisted path.
    json nowhere = watchedAt(trace, 40, "Canvas/Nowhere");
    EXPECT_EQ(nowhere["shown"], false);
    EXPECT_FALSE(nowhere.contains("text"));

    // A press the widget refuses (disabled, or nothing there) is logged and counted, and changes nothing.
    sc.devices[0].inputs.push_back({});
    ScenarioInput& refused = sc.devices[0].inputs.back();
    refused.at = 1.3;
    refused.kind = ScenarioInput::Kind::Widget;
    refused.widget = "Canvas/Disabled";
    std::string refusedTrace = run(sc);
    // Compared with the count of the first run and not with a fixed number, so messages that the
    // scene logs in both runs cancel out.
    EXPECT_EQ(warnings(refusedTrace), warnings(trace) + 1);
    EXPECT_EQ(watchedAt(refusedTrace, 90, mark)["shown"], true);
}

// The room's last track decides the music, and so the match length, of every device, whenever it joined.
TEST(Scenario, TheRoomsMusicTrackSetsEveryDevicesMatchLength) {
    Scenario sc;
    std::string err;
    // 110 frames are about 1.8 s, which leaves B some 50 frames in the session after it joins at
    // 1.0 s.
    ASSERT_TRUE(parseScenario(R"({"frames": 110, "bgm": 0, "devices": [{"nickname": "A"}, {"nickname": "B", "joinAt": 1.0}]})",
                              sc, err))
        << err;
    const std::string trace = run(sc);
    std::vector<json> music[2];
    for (const json& line : linesOf(trace)) {
        if (!line.contains("events")) continue;
        for (auto& e : line["events"])
            if (e["event"] == "music") music[line["device"] == "A" ? 0 : 1].push_back(e);
    }
    for (auto& m : music) {
        // Exactly one music event per device: a late joiner that first started a track of its own
        // and then switched to the room's would have two.
        ASSERT_EQ(m.size(), 1u) << trace.substr(0, 400);
        EXPECT_EQ(m[0]["track"], 1) << "the track after the room's last one";
        EXPECT_EQ(m[0]["clip"], "theme_1");
        EXPECT_NEAR(m[0]["timeOfMatch"].get<double>(), 192, 1e-3) << "its length without its ending";
    }
}

TEST(Scenario, NicknamesWithQuotesAndControlCharactersStayValidJson) {
    // Every line must parse and give the names back as they were, whatever they hold.
    const std::string names[] = {"Say \"hi\"", "back\\slash", std::string("tab\there") + "\x01"};
    Scenario sc;
    std::string err;
    ASSERT_TRUE(parseScenario(R"({"frames": 120, "latencyMs": 20, "match": false,
        "devices": [{"spawn": [-6, -1.5]}, {"joinAt": 0.2, "spawn": [6, -1.5]}, {"joinAt": 0.4, "spawn": [0, -1.5]}]})",
                              sc, err))
        << err;
    // The names are set after parsing, so their raw characters do not pass through the scenario's
    // JSON and the trace writer alone has to escape them.
    for (size_t i = 0; i < 3; ++i) sc.devices[i].nickname = names[i];
    std::string trace = run(sc);
    std::vector<json> lines;
    ASSERT_NO_THROW(lines = linesOf(trace));
    // One line per device per frame plus the summary: 120 * 3 + 1 = 361. Devices that have yet to
    // join are counted too, since two of them come in at 0.2 s and 0.4 s.
    EXPECT_EQ(lines.size(), 120u * 3 + 1);
    for (size_t i = 0; i < 3; ++i) {
        json s = soldierAt(trace, 120, names[i], names[i]);
        ASSERT_FALSE(s.is_null()) << "device " << i << " sees its own soldier under its own name";
        EXPECT_EQ(s["mine"], true);
        EXPECT_FALSE(soldierAt(trace, 120, names[0], names[i]).is_null()) << "and the first device sees it too";
    }
    EXPECT_EQ(lines.back()["summary"]["devices"], 3);
}

TEST(Scenario, TheReadmeMatchRunsItsClockDownFromTheTrackAndEndsOnEveryDeviceWithinAFrame) {
    Scenario sc;
    ASSERT_TRUE(loadAsset("match-two-devices.json", sc));
    const std::string trace = run(sc);
    // 23 000 lines: read the few fields by hand instead of parsing every line.
    auto field = [](std::string_view line, std::string_view key) {
        size_t at = line.find(key);
        return at == std::string_view::npos ? std::string_view() : line.substr(at + key.size(), 12);
    };
    std::map<std::string, double> firstClock, lastClock;
    std::map<std::string, int> overAt;
    int hits = 0;
    bool rejoined = false;
    for (size_t pos = 0; pos < trace.size();) {
        size_t end = trace.find('\n', pos);
        std::string_view line(trace.data() + pos, end - pos);
        pos = end + 1;
        std::string_view c = field(line, "\"clock\":");
        if (c.empty()) continue;
        // The fixed cut at 5 characters works because both nicknames, Alpha and Bravo, are five
        // letters long.
        std::string d(field(line, "\"device\":\"").substr(0, 5));
        int frame = std::atoi(std::string(field(line, "\"frame\":")).c_str());
        double clock = std::atof(std::string(c).c_str());
        bool inRoom = line.find("\"inRoom\":true") != std::string_view::npos;
        // Takes the first reading in the room that is below 239; higher ones are passed over, as
        // the match is expected to start at 192.
        if (!firstClock.count(d) && inRoom && clock < 239) firstClock[d] = clock;
        lastClock[d] = clock;
        if (line.find("\"gameOver\":true") != std::string_view::npos && !overAt.count(d)) overAt[d] = frame;
        // One line may hold several hits, so the search goes on from one character past the last
        // match. A hit reported by both devices counts twice, which does no harm as the total only
        // has to be above 0.
        for (size_t h = line.find("\"event\":\"hit\""); h != std::string_view::npos;
             h = line.find("\"event\":\"hit\"", h + 1))
            ++hits;
        // Frame 6000 is 100 s into the run; one later line of Bravo's with inRoom true is enough.
        if (d == "Bravo" && frame > 60 * 100 && inRoom) rejoined = true;
    }
    // Has to come before the lookups below: operator[] on a map inserts a missing device with
    // frame 0, and the comparison would then run on an invented value.
    ASSERT_EQ(overAt.size(), 2u) << "the match ends on both devices";
    EXPECT_LE(std::abs(overAt["Alpha"] - overAt["Bravo"]), 1);
    EXPECT_NEAR(firstClock["Alpha"], 192, 0.1) << "theme_1 without its ending";
    // 192 - 2.5 = 189.5: Bravo's first reading must already lack the seconds that passed before it
    // joined. A device starting its own clock would read 192 and miss the tolerance of 0.3.
    EXPECT_NEAR(firstClock["Bravo"], 192 - 2.5, 0.3) << "the late joiner takes the master's clock";
    EXPECT_LT(lastClock["Alpha"], 1.0 / 60);
    EXPECT_GT(hits, 0);
    EXPECT_TRUE(rejoined) << "Bravo is back after its 5 s off the network";
}

TEST(Scenario, TheReadmePlayNextMatchBanksEachDeviceAndMovesTheRoomOnTogether) {
    Scenario sc;
    ASSERT_TRUE(loadAsset("playnext-three-devices.json", sc));
    // The process id keeps test processes running side by side out of each other's saves. The
    // directory is cleared first because a failed ASSERT returns before the removal at the end,
    // and a later process can get the same id.
    auto dir = std::filesystem::temp_directory_path() / ("bw-playnext-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::FILE* f = std::tmpfile();
    // The run helper is not used here, since this run also needs a directory for the devices'
    // saves.
    ASSERT_EQ(runScenario(sc, true, f, dir), 0);
    std::fflush(f);
    std::rewind(f);
    std::string trace;
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) trace.append(buf, n);
    std::fclose(f);

    // Each device's end of the match, and the frame it entered the next arena.
    std::map<std::string, json> ended;
    std::map<std::string, int> movedAt;
    for (size_t pos = 0; pos < trace.size();) {
        size_t end = trace.find('\n', pos);
        std::string_view line(trace.data() + pos, end - pos);
        pos = end + 1;
        // A cheap text search picks the few lines worth parsing, so the rest of the trace never
        // reaches the JSON parser.
        bool endLine = line.find("\"matchEnd\"") != std::string_view::npos;
        bool sceneLine = line.find("\"event\":\"scene\"") != std::string_view::npos;
        if (!endLine && !sceneLine) continue;
        json j = json::parse(line);
        for (const json& e : j["events"]) {
            // A later matchEnd replaces an earlier one, while for scene the first event is kept,
            // so movedAt holds the first move even if the device changes scene again.
            if (e["event"] == "matchEnd") ended[j["device"]] = e;
            if (e["event"] == "scene" && !movedAt.count(j["device"])) movedAt[j["device"]] = j["frame"];
        }
    }
    ASSERT_EQ(ended.size(), 3u);
    ASSERT_EQ(movedAt.size(), 3u) << "every device follows the room to the next arena";
    // 30 frames are half a second, the most a device may lag behind or run ahead of Alpha.
    for (auto& [d, frame] : movedAt) EXPECT_LE(std::abs(frame - movedAt["Alpha"]), 30) << d;
    int winners = 0;
    for (auto& [d, e] : ended) {
        SCOPED_TRACE(d);
        // The flag adds 0 or 1, so the sum checked after the loop shows that exactly one device
        // calls itself the winner.
        winners += e["winner"].get<bool>();
        // The device's stored record holds what its end of the match reported.
        auto prefs = bw::openPrefsReadOnly(dir, d);
        ASSERT_TRUE(prefs);
        auto record = bw::SaveSerialization::ReadFrom(*prefs);
        ASSERT_TRUE(record);
        // The reported save need not hold every field, so a stored value is compared only when its
        // key is there.
        if (e["save"].contains("money")) {
            EXPECT_EQ(record->money, e["save"]["money"].get<int64_t>());
        }
        if (e["save"].contains("rang")) {
            EXPECT_EQ(record->rang, e["save"]["rang"].get<int64_t>());
        }
        EXPECT_EQ(bw::MatchBank::LastBanked(*prefs).empty(), false);
    }
    EXPECT_EQ(winners, 1);
    EXPECT_EQ(ended["Alpha"]["save"]["level"], 1);  // 90 and the match past the first threshold of 100
    std::filesystem::remove_all(dir);
}

namespace {
// The weapon case `name` on the first line of `device` that is in the room, and that line's frame.
std::pair<json, int> firstCaseInRoom(const std::string& trace, const std::string& device, const std::string& name) {
    for (const json& line : linesOf(trace)) {
        // Lines from before the device joined are skipped, so the result is the case as it looks
        // in the device's first frame in the room. With no match the pair is a JSON null and frame
        // -1.
        if (!line.contains("frame") || line["device"] != device || !line["inRoom"].get<bool>()) continue;
        for (auto& p : line["portals"])
            if (p["name"] == name) return {p, line["frame"].get<int>()};
    }
    return {nullptr, -1};
}
}  // namespace

// The README's weapon-case scenario: late joiners show the case as the master does, the weapon goes to the
// soldier standing on it, and two runs print the same bytes.
TEST(Scenario, TheReadmeWeaponCaseReachesLateJoiners) {
    Scenario sc;
    ASSERT_TRUE(loadAsset("portal-late-joiner.json", sc));
    std::string trace = run(sc);
    EXPECT_EQ(trace, run(sc)) << "same scenario and seed, same bytes";
    // Only the first frame in the room is looked at, so a case state that arrived even a few
    // frames after the join would fail the checks below.
    auto [bravo, bravoFrame] = firstCaseInRoom(trace, "Bravo", "Portal_1");
    ASSERT_FALSE(bravo.is_null());
    EXPECT_EQ(bravo["state"], "charging") << "the charge reached the late joiner at once";
    EXPECT_GE(bravo["stage"].get<int>(), 1);
    auto [charlie, charlieFrame] = firstCaseInRoom(trace, "Charlie", "Portal_1");
    ASSERT_FALSE(charlie.is_null());
    EXPECT_EQ(charlie["state"], "closed") << "the taken weapon's case is closed for a later joiner";
    // Alpha's soldier is read at the frame in which Charlie first sees the case, so both weapon
    // numbers belong to the same moment.
    json alpha = soldierAt(trace, charlieFrame, "Alpha", "Alpha");
    EXPECT_EQ(alpha["gun"].get<int>(), charlie["weapon"].get<int>()) << "Alpha took the case's weapon";
    EXPECT_EQ(warnings(trace), 0);
}

// The README's tutorial run: scripted inputs take the player from step 0 through every step in order to the
// shop at step 7, the heal at the stand paid from the match money; two runs print the same bytes.
TEST(Scenario, TheReadmeTutorialPlaysFromStepZeroToTheShop) {
    Scenario sc;
    ASSERT_TRUE(loadAsset("tutorial.json", sc));
    std::string trace = run(sc);
    EXPECT_EQ(trace, run(sc)) << "same scenario and seed, same bytes";
    std::vector<int> steps;
    json atTheShop;
    bool frozenAtTheStand = false;
    for (const json& line : linesOf(trace)) {
        if (!line.contains("tutorial")) continue;
        int step = line["tutorial"]["step"];
        // Adds a step only when it differs from the last one, so 0, 0, 1, 1, 2 becomes 0, 1, 2. A
        // skipped step leaves a gap and a return to an earlier one adds an entry; either breaks
        // the comparison.
        if (steps.empty() || steps.back() != step) steps.push_back(step);
        frozenAtTheStand = frozenAtTheStand || (step == 1 && line["tutorial"]["frozen"] == true);
        // Keeps the soldier from the first line at step 7, before anything done in the shop can
        // change its money or health.
        if (step == 7 && atTheShop.is_null()) atTheShop = line["soldiers"].at(0);
    }
    // The extra parentheses are needed because the preprocessor would split the macro's arguments
    // at the commas inside the braces.
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(frozenAtTheStand) << "the heal button holds the match until it is pressed";
    ASSERT_FALSE(atTheShop.is_null());
    EXPECT_EQ(atTheShop["money"], 148);
    EXPECT_EQ(atTheShop["hp"], 300) << "200 at the start and one heal";
    EXPECT_NE(atTheShop["gun"], 0) << "the weapon of step 3";
    EXPECT_EQ(warnings(trace), 0);
}

// The README's second phase on an ordinary arena: a player who has played a little meets the first enemies and
// the match freezes at step 6; the time-freeze skill moves the tutorial to step 4 and the freeze runs out; the
// first shot that lands on an enemy closes the panel.
TEST(Scenario, TheReadmeSecondTutorialPhaseFreezesAtTheFirstEnemies) {
    Scenario sc;
    ASSERT_TRUE(loadAsset("tutorial-second-phase.json", sc));
    std::string trace = run(sc);
    struct Seen {
        int step;
        bool panel, frozen;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    for (const json& line : linesOf(trace)) {
        if (!line.contains("tutorial")) continue;
        const json& t = line["tutorial"];
        Seen now{t["step"], t["panel"], t["frozen"]};
        // Records a state only when step, panel or frozen changes, so the list does not depend on
        // how many frames each state lasts.
        if (seen.empty() || !(seen.back() == now)) seen.push_back(now);
    }
    // In order of time, not of step number: step 6 comes before step 4. The last two changes are
    // the freeze ending with the panel still open, then the panel closing.
    const std::vector<Seen> expected{
        {0, false, false}, {6, true, true}, {4, true, true}, {4, true, false}, {4, false, false}};
    // Must stop the test on a mismatch, as the loop below indexes both lists by the length of one.
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(seen[i] == expected[i]) << "change " << i;
    EXPECT_EQ(warnings(trace), 0);
}

// The arena the simulator and the client open first carries the remote settings, read from the local document
// that stands in for the settings service.
TEST(Scenario, TheArenaFetchesTheRemoteSettingsDocumentAppliesAndCachesIt) {
    bw::driver::DeviceRoomOptions options;
    // Has to be set before the room is built, because the room keeps its own copy of the options
    // and passes the hook on to each device it adds.
    options.registerComponents = bw::registerGameComponents;
    bw::driver::DeviceRoom room(options);
    bw::App& app = room.addDevice("device");
    ASSERT_TRUE(room.loadScene(0, "Game map_0"));
    room.step(2);
    // The calls to inst() and Get() below name no app, so they need this one to be the current
    // app.
    bw::AppScope scope(app);
    ASSERT_NE(bw::RemoteConfig::inst(), nullptr);
    EXPECT_EQ(bw::RemoteConfigService::Of(app).origin(), bw::ConfigOrigin::Remote);
    EXPECT_TRUE(app.log().contains("New settings loaded this session; update values accordingly."));
    EXPECT_TRUE(app.prefs().HasKey(bw::RemoteConfigService::kCacheKey)) << "kept for a run without the document";
    EXPECT_EQ(bw::RemoteConfig::Get(bw::RemoteInt::AppVersion), bw::RemoteConfig::kBuildVersion)
        << "the document's, not the built-in 0";
    EXPECT_FALSE(bw::RemoteConfig::UpdateAvailable(app));
}

TEST(Scenario, TheResultNamesTheWinnerWithKillsDeathsAndMoney) {
    Scenario sc;
    ASSERT_TRUE(loadAsset("duel.json", sc));
    std::vector<PlayerResult> results;
    // Runs without a trace stream; the results arrive through the last argument, in the order of
    // the scenario's devices.
    ASSERT_EQ(runScenario(sc, true, nullptr, {}, &results), 0);
    ASSERT_EQ(results.size(), 2u);
    const PlayerResult& alpha = results[0];
    const PlayerResult& bravo = results[1];
    EXPECT_EQ(alpha.nickname, "Alpha");
    EXPECT_GE(alpha.kills, 1);
    EXPECT_EQ(bravo.deaths, alpha.kills) << "every death of Bravo's is a kill of Alpha's";
    EXPECT_EQ(alpha.deaths, 0);
    EXPECT_EQ(bravo.kills, 0);
    EXPECT_GT(alpha.money, 40) << "the drop and the kill reward";
    EXPECT_LT(bravo.money, 40);
    std::string text = resultText(results);
    EXPECT_EQ(text.substr(0, text.find('\n')), "Winner: Alpha (score " + std::to_string(alpha.score) + ", money " +
                                                    std::to_string(alpha.money) + ")");

    // Level on score and money: nobody wins.
    EXPECT_EQ(resultText({{"A", 0, 0, 5, 40}, {"B", 1, 0, 5, 40}}).substr(0, 10), "No winner:");
}
