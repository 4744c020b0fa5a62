/*
 * Reads a scenario from JSON text or from a file, and gives the schedule time of a frame number.
 * The checks throw Bad with the path of the field at fault; parseScenario turns that, or an
 * exception of the JSON library, into an error text and false. Fields gather in a local Scenario
 * that moves to the caller's object only at the end, so a failed parse leaves that object as it
 * was. loadScenarioFile reads the text, hands it to parseScenario and puts the file's path before
 * a parse error.
 */
#include "driver/Scenario.hpp"

#include "platform/services/RemoteValuesJson.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/NetMessages.hpp"
#include "platform/net/EnetTransport.hpp"
#include "platform/engine/JsonRead.hpp"

namespace bw::driver {

using json = nlohmann::json;

namespace {

// The same value as the default frameDelta of DeviceRoomOptions. If only one of them changed,
// schedule times would drift from a room stepped with that default.
constexpr float kFrame = 1.0f / 60.0f;
constexpr size_t kMaxWatched = 32;

// Thrown by the checks and caught in parseScenario. `where` is the field's path, such as
// devices[0].inputs[2].left, and `what` completes the sentence after it.
struct Bad {
    std::string where, what;
};

Vector2 vec2(const json& v, const std::string& where) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) throw Bad{where, "must be [x, y]"};
    float x = v[0].get<float>(), y = v[1].get<float>();
    // Tested after the narrowing to float: 1e300 is a finite double in the JSON but becomes
    // infinite here, and is refused.
    if (!std::isfinite(x) || !std::isfinite(y)) throw Bad{where, "must be finite"};
    return {x, y};
}

double number(const json& j, const char* key, double def, const std::string& where, double lo, double hi) {
    // The default skips the range check, so a caller can pass -1 with a range from 0 to mean "not
    // given". A key that is present with null is an error, not the default.
    if (!j.contains(key)) return def;
    const json& v = j[key];
    if (!v.is_number()) throw Bad{where + "." + key, "must be a number"};
    double d = v.get<double>();
    // Written as a negated "inside the range" so that NaN, which fails each comparison, is refused
    // too.
    if (!(d >= lo && d <= hi)) throw Bad{where + "." + key, fmt::format("must be between {} and {}", lo, hi)};
    return d;
}

// A UTC date and time "YYYY-MM-DDTHH:MM:SSZ", as seconds since 1970.
int64_t utcClock(const json& j, const std::string& where) {
    if (!j.is_string()) throw Bad{where, "must be a UTC time \"YYYY-MM-DDTHH:MM:SSZ\""};
    const std::string t = j.get<std::string>();
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
    char z = 0;
    // The widths in the format are only upper limits, so the length test is what refuses a
    // shortened field: 2024-1-02T03:04:05Z has 19 characters. Reading the last letter as a seventh
    // item proves that the seconds were followed by something.
    if (t.size() != 20 || std::sscanf(t.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &sec, &z) != 7 ||
        z != 'Z')
        throw Bad{where, "must be a UTC time \"YYYY-MM-DDTHH:MM:SSZ\""};
    using namespace std::chrono;
    year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    // ok() knows the length of each month and leap years, so 30 February fails here. A leap second
    // written as 60 is refused.
    if (y < 2000 || y > 2200 || !date.ok() || h > 23 || mi > 59 || sec > 59)
        throw Bad{where, "must be a real date from 2000 to 2200"};
    // 2000-01-02T00:00:01Z is day 10958 since 1970: 10958 * 86400 + 1 = 946771201.
    return duration_cast<seconds>(sys_days{date}.time_since_epoch()).count() + h * 3600 + mi * 60 + sec;
}

}  // namespace

// The first bad field ends the parse, so `error` names one problem at a time, in the order of the
// checks below.
bool parseScenario(const std::string& text, Scenario& out, std::string& error) {
    auto parsed = parseJson(text, "scenario", error);
    if (!parsed) return false;
    const json& j = *parsed;
    try {
        if (!j.is_object()) throw Bad{"(top)", "must be an object"};
        Scenario s;
        if (j.contains("scene")) {
            if (!j["scene"].is_string()) throw Bad{"scene", "must be a scene name"};
            s.scene = j["scene"].get<std::string>();
        }
        // The upper bound is the largest uint32_t, which a double holds exactly, so the cast
        // cannot overflow. A fraction is cut off, 7.9 giving 7, as for the other numbers cast to
        // int below.
        s.seed = static_cast<uint32_t>(number(j, "seed", 1, "", 0, 4294967295.0));
        // At most 216000 frames, an hour at 60 frames a second.
        s.frames = static_cast<int>(number(j, "frames", 600, "", 0, 60 * 60 * 60));
        s.latency = number(j, "latencyMs", 0, "", 0, 5000) / 1000.0;
        s.mode = static_cast<int>(number(j, "mode", 1, "", 0, 3));
        // Here -1 lies inside the range, so a scenario may also write it out. The whole-number
        // test refuses 2.5 instead of cutting it to 2.
        const double bgm = number(j, "bgm", -1, "", -1, 1000);
        if (bgm != std::floor(bgm)) throw Bad{"bgm", "must be a whole track number"};
        s.bgm = static_cast<int>(bgm);
        if (j.contains("match")) {
            if (!j["match"].is_boolean()) throw Bad{"match", "must be true or false"};
            s.match = j["match"].get<bool>();
        }
        if (j.contains("enemies")) {
            if (!j["enemies"].is_boolean()) throw Bad{"enemies", "must be true or false"};
            s.enemies = j["enemies"].get<bool>();
        }
        if (j.contains("remote")) {
            const json& r = j["remote"];
            if (!r.is_object()) throw Bad{"remote", "must be an object of remote settings"};
            // Checked one by one before the parse below, so that the error can name the key. Null,
            // lists and nested objects are refused.
            for (auto it = r.begin(); it != r.end(); ++it)
                if (!it->is_number() && !it->is_boolean() && !it->is_string())
                    throw Bad{"remote." + it.key(), "must be a number, true or false, or a text"};
            // ParseRemoteValues takes text, so the object is written out as JSON again.
            auto values = ParseRemoteValues(r.dump(), "remote");
            if (!values) throw Bad{"remote", "could not be read"};
            s.remote = std::move(*values);
        }
        if (j.contains("manager")) {
            if (!j["manager"].is_string() || j["manager"].get<std::string>().empty())
                throw Bad{"manager", "must be a prefab name"};
            s.manager = j["manager"].get<std::string>();
        }
        if (j.contains("server")) {
            std::string host, why;
            uint16_t port = 0;
            // Parsed only to check the form: host, port and the reason are dropped, and the text
            // is kept as written.
            if (!j["server"].is_string() || !parseHostPort(j["server"].get<std::string>(), host, port, why))
                throw Bad{"server", "must be \"HOST:PORT\""};
            s.server = j["server"].get<std::string>();
        }
        if (j.contains("window")) {
            Vector2 w = vec2(j["window"], "window");
            // Whole numbers up to 8192 are exact in a float, so the floor test is reliable and the
            // casts below lose nothing.
            if (w.x < 64 || w.y < 64 || w.x > 8192 || w.y > 8192 || w.x != std::floor(w.x) || w.y != std::floor(w.y))
                throw Bad{"window", "must be [width, height], 64 to 8192 whole pixels each way"};
            s.width = static_cast<int>(w.x);
            s.height = static_cast<int>(w.y);
        }
        if (j.contains("clock")) s.clock = utcClock(j["clock"], "clock");
        if (j.contains("watch")) {
            const json& w = j["watch"];
            if (!w.is_array() || w.size() > kMaxWatched)
                throw Bad{"watch", fmt::format("must be a list of up to {} scene paths", kMaxWatched)};
            for (size_t i = 0; i < w.size(); ++i) {
                if (!w[i].is_string() || w[i].get<std::string>().empty())
                    throw Bad{fmt::format("watch[{}]", i), "must be a scene path"};
                s.watch.push_back(w[i].get<std::string>());
            }
        }
        // The one key a scenario must have; the others fall back to a default.
        if (!j.contains("devices") || !j["devices"].is_array()) throw Bad{"devices", "must be a list of 1 to 4 devices"};
        const json& devs = j["devices"];
        if (devs.empty() || devs.size() > 4) throw Bad{"devices", "must hold 1 to 4 devices"};
        for (size_t i = 0; i < devs.size(); ++i) {
            std::string w = fmt::format("devices[{}]", i);
            const json& d = devs[i];
            if (!d.is_object()) throw Bad{w, "must be an object"};
            ScenarioDevice dev;
            dev.nickname = fmt::format("Player{}", i + 1);
            if (d.contains("nickname")) {
                if (!d["nickname"].is_string() || d["nickname"].get<std::string>().empty())
                    throw Bad{w + ".nickname", "must be a non-empty string"};
                dev.nickname = d["nickname"].get<std::string>();
            }
            // Default names count too: a first device called "Player2" clashes with a second one
            // that gives no nickname, and the error points at the second.
            for (auto& other : s.devices)
                if (other.nickname == dev.nickname) throw Bad{w + ".nickname", "is used twice"};
            dev.joinAt = number(d, "joinAt", 0, w, 0, 3600);
            dev.character = static_cast<int>(number(d, "character", 1, w, 1, 5));
            if (d.contains("controls")) {
                const json& c = d["controls"];
                if (!c.is_string() || (c != "advanced" && c != "simple"))
                    throw Bad{w + ".controls", "must be \"advanced\" or \"simple\""};
                dev.advancedControl = c == "advanced";
            }
            if (d.contains("save")) {
                const json& sv = d["save"];
                if (!sv.is_object()) throw Bad{w + ".save", "must be an object"};
                if (sv.contains("upgrades")) {
                    const json& u = sv["upgrades"];
                    if (!u.is_array() || u.size() > 64) throw Bad{w + ".save.upgrades", "must be a list of upgrade ids"};
                    for (const json& id : u) {
                        // The range is tested on 64 bits, before the narrowing to int: 4294967297
                        // would turn into 1 there, but is refused. A number written 3.0 is not an
                        // integer to the library and fails as well.
                        if (!id.is_number_integer() || id.get<int64_t>() < 0 || id.get<int64_t>() > 1000)
                            throw Bad{w + ".save.upgrades", "must hold whole numbers 0 to 1000"};
                        dev.upgrades.push_back(id.get<int>());
                    }
                    // Set for an empty list too, which tells "no upgrades" from "nothing said
                    // about upgrades".
                    dev.hasUpgrades = true;
                }
                // In these four, -1 stands for a key left out. It lies outside the range, so a
                // scenario cannot write it.
                dev.tutorialStep = static_cast<int>(number(sv, "tutorialStep", -1, w + ".save", 0, 10));
                dev.folderAmmo = static_cast<int>(number(sv, "folderAmmo", -1, w + ".save", 0, 1));
                dev.rang = static_cast<int64_t>(number(sv, "rang", -1, w + ".save", 0, 1e9));
                dev.money = static_cast<int64_t>(number(sv, "money", -1, w + ".save", 0, 1e9));
            }
            if (d.contains("drop")) {
                const json& dr = d["drop"];
                // Both keys are required, so the defaults of 0 passed below are never used.
                if (!dr.is_object() || !dr.contains("at") || !dr.contains("seconds"))
                    throw Bad{w + ".drop", "must be {\"at\": seconds, \"seconds\": how long}"};
                dev.dropAt = number(dr, "at", 0, w + ".drop", 0, 3600);
                dev.dropSeconds = number(dr, "seconds", 0, w + ".drop", 0, 600);
            }
            dev.leaveAt = number(d, "leaveAt", -1, w, 0, 3600);
            if (d.contains("clock")) dev.clock = utcClock(d["clock"], w + ".clock");
            if (d.contains("spawn")) {
                dev.spawn = vec2(d["spawn"], w + ".spawn");
                // vec2 only makes sure that the numbers are finite; this adds the limit on
                // distance.
                if (!netPositionOk(dev.spawn.x, dev.spawn.y))
                    throw Bad{w + ".spawn", fmt::format("must lie within {} of the origin", kNetPositionReach)};
                // A flag of its own is needed because [0, 0] is a valid place to spawn.
                dev.hasSpawn = true;
            }
            if (d.contains("inputs")) {
                if (!d["inputs"].is_array()) throw Bad{w + ".inputs", "must be a list"};
                for (size_t k = 0; k < d["inputs"].size(); ++k) {
                    const json& in = d["inputs"][k];
                    std::string iw = fmt::format("{}.inputs[{}]", w, k);
                    if (!in.is_object()) throw Bad{iw, "must be an object"};
                    ScenarioInput si;
                    si.at = number(in, "at", 0, iw, 0, 3600);
                    // Counts the kinds of action found in this entry. Each one found overwrites
                    // si.kind, so the total has to be checked before the entry is kept.
                    int kinds = 0;
                    for (const char* stick : {"left", "right"}) {
                        if (!in.contains(stick)) continue;
                        ++kinds;
                        si.kind = stick[0] == 'l' ? ScenarioInput::Kind::LeftStick : ScenarioInput::Kind::RightStick;
                        // null and [0, 0] stay apart: null sets releaseStick, while [0, 0] is
                        // stored as a stick position.
                        if (in[stick].is_null()) si.releaseStick = true;
                        else si.value = vec2(in[stick], iw + "." + stick);
                    }
                    for (const char* b : {"press", "release"}) {
                        if (!in.contains(b)) continue;
                        ++kinds;
                        if (!in[b].is_string()) throw Bad{iw + "." + b, "must be a button name"};
                        si.kind = b[0] == 'p' ? ScenarioInput::Kind::Press : ScenarioInput::Kind::Release;
                        si.button = in[b].get<std::string>();
                        if (si.button != "skill" && si.button != "reload" && si.button != "context" &&
                            si.button != "take")
                            throw Bad{iw + "." + b, "must be skill, reload, context or take"};
                        // A take names a weapon to hand the soldier, or takes the pickup it stands over.
                        if (si.button == "take" && in.contains("weapon"))
                            si.weapon = static_cast<int>(number(in, "weapon", 0, iw, 1, 18));
                    }
                    if (in.contains("widget")) {
                        ++kinds;
                        if (!in["widget"].is_string() || in["widget"].get<std::string>().empty())
                            throw Bad{iw + ".widget", "must be a scene path"};
                        si.kind = ScenarioInput::Kind::Widget;
                        si.widget = in["widget"].get<std::string>();
                        if (in.contains("slide")) {
                            // Kept apart from the fraction, since 0 is a valid place to slide to.
                            si.slide = true;
                            si.fraction = static_cast<float>(number(in, "slide", 0, iw, 0, 1));
                        }
                    } else if (in.contains("slide")) {
                        // A slide without its widget is reported, because nothing else would read
                        // it and the entry would lose it silently.
                        throw Bad{iw + ".slide", "slides a widget: name it with \"widget\""};
                    }
                    if (in.contains("mouse")) {
                        ++kinds;
                        si.kind = ScenarioInput::Kind::Mouse;
                        si.value = vec2(in["mouse"], iw + ".mouse");
                        if (si.value.x < 0 || si.value.y < 0 || si.value.x > 8192 || si.value.y > 8192)
                            throw Bad{iw + ".mouse", "must be a window pixel, 0 to 8192 each way"};
                        if (in.contains("button")) {
                            const json& b = in["button"];
                            if (!b.is_string() || (b != "down" && b != "up"))
                                throw Bad{iw + ".button", "must be \"down\" or \"up\""};
                            si.button = b.get<std::string>();
                        }
                    } else if (in.contains("button")) {
                        throw Bad{iw + ".button", "is the mouse's: give its place with \"mouse\""};
                    }
                    // {"at": 3} counts 0 and {"left": [1, 0], "press": "skill"} counts 2; both are
                    // refused. Two actions at one moment take two entries with the same "at".
                    if (kinds != 1) throw Bad{iw, "needs exactly one of left, right, press, release, widget, mouse"};
                    dev.inputs.push_back(si);
                }
                // Entries may be written in any order. The sort is stable, so a press and a
                // release both at 2 seconds keep the order they have in the file.
                std::stable_sort(dev.inputs.begin(), dev.inputs.end(),
                                 [](const ScenarioInput& a, const ScenarioInput& b) { return a.at < b.at; });
            }
            s.devices.push_back(std::move(dev));
        }
        out = std::move(s);
        return true;
    } catch (const Bad& b) {
        error = b.where + ": " + b.what;
    } catch (const json::exception& e) {
        // The library's own message, which does not carry a field path in the form Bad gives.
        error = e.what();
    }
    return false;
}

bool loadScenarioFile(const std::string& path, Scenario& out, std::string& error) {
    std::string text;
    // The reader's error goes out unchanged; only errors from the parse get the path in front, as
    // in "run.json: devices[0].joinAt: must be between 0 and 3600".
    if (!readRegularFile(path, text, error)) return false;
    if (!parseScenario(text, out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// Frames count from 1: frame 1 is at 0 seconds and frame 61 at about 1 second. The multiplication
// is done in double, so a long run adds up no rounding from frame to frame.
double scenarioTime(int frame) { return (frame - 1) * static_cast<double>(kFrame); }

}  // namespace bw::driver
