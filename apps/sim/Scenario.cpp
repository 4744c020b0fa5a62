#include "Scenario.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "audio/AudioSystem.hpp"
#include "combat/CharacterControl.hpp"
#include "content/GameComponents.hpp"
#include "core/NetMessages.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/net/InProcessNetwork.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/net/NetPlayer.hpp"
#include "platform/net/NetView.hpp"
#include "platform/ui/Joystick.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/Widgets.hpp"
#include "combat/PlayerData.hpp"
#include "core/GameData.hpp"
#include "match/GameManager.hpp"
#include "progression/SaveSystem.hpp"

namespace bw::sim {

using json = nlohmann::json;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr const char* kRoomName = "scenario";
constexpr size_t kMaxWatched = 32;

struct Bad {
    std::string where, what;
};

Vector2 vec2(const json& v, const std::string& where) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) throw Bad{where, "must be [x, y]"};
    float x = v[0].get<float>(), y = v[1].get<float>();
    if (!std::isfinite(x) || !std::isfinite(y)) throw Bad{where, "must be finite"};
    return {x, y};
}

double number(const json& j, const char* key, double def, const std::string& where, double lo, double hi) {
    if (!j.contains(key)) return def;
    const json& v = j[key];
    if (!v.is_number()) throw Bad{where + "." + key, "must be a number"};
    double d = v.get<double>();
    if (!(d >= lo && d <= hi)) throw Bad{where + "." + key, fmt::format("must be between {} and {}", lo, hi)};
    return d;
}

}  // namespace

bool parseScenario(const std::string& text, Scenario& out, std::string& error) {
    json j;
    try {
        j = json::parse(text);
    } catch (const json::parse_error& e) {
        error = fmt::format("malformed JSON at byte {}: {}", e.byte, e.what());
        return false;
    }
    try {
        if (!j.is_object()) throw Bad{"(top)", "must be an object"};
        Scenario s;
        if (j.contains("scene")) {
            if (!j["scene"].is_string()) throw Bad{"scene", "must be a scene name"};
            s.scene = j["scene"].get<std::string>();
        }
        s.seed = static_cast<uint32_t>(number(j, "seed", 1, "", 0, 4294967295.0));
        s.frames = static_cast<int>(number(j, "frames", 600, "", 0, 60 * 60 * 60));
        s.latency = number(j, "latencyMs", 0, "", 0, 5000) / 1000.0;
        s.mode = static_cast<int>(number(j, "mode", 1, "", 0, 3));
        const double bgm = number(j, "bgm", -1, "", -1, 1000);
        if (bgm != std::floor(bgm)) throw Bad{"bgm", "must be a whole track number"};
        s.bgm = static_cast<int>(bgm);
        if (j.contains("match")) {
            if (!j["match"].is_boolean()) throw Bad{"match", "must be true or false"};
            s.match = j["match"].get<bool>();
        }
        if (j.contains("watch")) {
            const json& w = j["watch"];
            if (!w.is_array() || w.size() > kMaxWatched) throw Bad{"watch", fmt::format("must be a list of up to {} scene paths", kMaxWatched)};
            for (size_t i = 0; i < w.size(); ++i) {
                if (!w[i].is_string() || w[i].get<std::string>().empty())
                    throw Bad{fmt::format("watch[{}]", i), "must be a scene path"};
                s.watch.push_back(w[i].get<std::string>());
            }
        }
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
            if (d.contains("spawn")) {
                dev.spawn = vec2(d["spawn"], w + ".spawn");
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
                    int kinds = 0;
                    for (const char* stick : {"left", "right"}) {
                        if (!in.contains(stick)) continue;
                        ++kinds;
                        si.kind = stick[0] == 'l' ? ScenarioInput::Kind::LeftStick : ScenarioInput::Kind::RightStick;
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
                        if (si.button == "take") {
                            si.weapon = static_cast<int>(number(in, "weapon", 0, iw, 1, 18));
                            if (!in.contains("weapon")) throw Bad{iw + ".weapon", "a take needs the weapon id"};
                        }
                    }
                    if (in.contains("widget")) {
                        ++kinds;
                        if (!in["widget"].is_string() || in["widget"].get<std::string>().empty())
                            throw Bad{iw + ".widget", "must be a scene path"};
                        si.kind = ScenarioInput::Kind::Widget;
                        si.widget = in["widget"].get<std::string>();
                        if (in.contains("slide")) {
                            si.slide = true;
                            si.fraction = static_cast<float>(number(in, "slide", 0, iw, 0, 1));
                        }
                    } else if (in.contains("slide")) {
                        throw Bad{iw + ".slide", "slides a widget: name it with \"widget\""};
                    }
                    if (kinds != 1) throw Bad{iw, "needs exactly one of left, right, press, release, widget"};
                    dev.inputs.push_back(si);
                }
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
        error = e.what();
    }
    return false;
}

bool loadScenarioFile(const std::string& path, Scenario& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be opened";
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    if (!parseScenario(ss.str(), out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

namespace {

struct Device {
    const ScenarioDevice* spec = nullptr;
    std::unique_ptr<App> app;
    enum class Stage { Waiting, Connecting, Joining, Playing } stage = Stage::Waiting;
    size_t nextInput = 0;
    Ref<Joystick> left, right;
    Ref<GameObject> soldier;
    std::vector<std::pair<int, bool>> wasDead;  // view id -> dead at the last frame, as this device saw it
    int musicPlays = 0;                          // of the music source, as last seen
};

// The game track the device's music has started since the last frame, as an event.
std::string musicEvent(Device& d) {
    AudioSystem* audio = AudioSystem::inst();
    AudioSource* m = audio ? audio->AudioMusic.get() : nullptr;
    if (!m || m->playCount() == d.musicPlays) return {};
    d.musicPlays = m->playCount();
    const auto& tracks = audio->gameThemeAC;
    const auto it = std::find(tracks.begin(), tracks.end(), m->clip);
    if (it == tracks.end()) return {};
    const GameManager* gm = GameManager::inst();
    return fmt::format(R"({{"event":"music","track":{},"clip":"{}","timeOfMatch":{:.3f}}})", it - tracks.begin(), m->clip,
                       gm ? gm->timeOfMatch : audio->MatchLength());
}

// An arena without its own match manager gets one, as a match would have: bullets, hit numbers and the
// entry spawn need it.
void addMatchManager(App& app) {
    auto& scenes = app.scenes();
    // The game-data registry normally comes from the first scene and lives on.
    if (!GameData::inst()) scenes.createObject("GameData")->AddComponent<GameData>();
    if (GameManager::inst()) return;
    GameObject* g = scenes.createObject("GameManager");
    g->SetActive(false);  // fill it before it wakes
    auto* gm = g->AddComponent<GameManager>();
    gm->bulletPref = scenes.GetPrefab("Bullet");
    gm->gaussBulletPref = scenes.GetPrefab("GaussBullet");
    gm->damageCount = scenes.GetPrefab("DamageCount");
    gm->moneyCount = scenes.GetPrefab("MoneyCount");
    g->SetActive(true);
}

void pressButton(Device& d, const ScenarioInput& in) {
    auto* cc = d.soldier ? d.soldier->GetComponent<CharacterControl>() : nullptr;
    if (!cc) return;
    if (in.kind == ScenarioInput::Kind::Release) return;  // buttons act on the press
    if (in.button == "skill") cc->TryToUseSkill();
    else if (in.button == "reload") cc->AskForReloadWeapon();
    else if (in.button == "take") cc->TakeWeapon(in.weapon);
    else if (GameManager* gm = GameManager::inst()) gm->OnVeryFuncBtn();
    else cc->ChangeWeapon();
}

std::string soldierLine(const CharacterControl& cc) {
    const GameObject& g = cc.gameObject();
    Vector3 p = g.transform().position();
    const NetView* view = g.GetComponent<NetView>();
    const NetPlayer* owner = view ? view->Owner() : nullptr;
    std::string state;
    if (GameObject* body = cc.currentBody())
        if (auto* a = body->GetComponent<Animator>()) state = a->currentState(0);
    const PlayerData* pd = g.GetComponent<PlayerData>();
    auto& c = const_cast<CharacterControl&>(cc);
    return fmt::format(
        R"({{"name":"{}","owner":"{}","actor":{},"mine":{},"x":{:.4f},"y":{:.4f},"facing":{},"aim":{},"state":"{}",)"
        R"("hp":{},"dead":{},"gun":{},"ammo":{},"reserve":{},"money":{},"score":{}}})",
        g.name, owner ? owner->NickName() : "", view ? view->OwnerActorNr() : 0, view && view->IsMine() ? "true" : "false",
        p.x, p.y, cc.facingRightInt, cc.verticalStick, state, cc.HP(), cc.isDead ? "true" : "false", cc.plGun,
        c.activeAmmo(), c.activeMaxAmmo(), pd ? pd->Money() : 0, pd ? pd->Score() : 0);
}

// The watched widgets as this device shows them: whether each is on screen and, for a text, what it says.
void widgetsLine(App& app, const std::vector<std::string>& paths, std::string& line) {
    AppScope scope(app);
    line += ",\"widgets\":[";
    for (size_t i = 0; i < paths.size(); ++i) {
        if (i) line += ",";
        line += fmt::format(R"({{"path":{},"shown":{})", json(paths[i]).dump(), widgetShown(app, paths[i]) ? "true" : "false");
        const GameObject* o = GameObject::Find(paths[i]);
        if (const Text* t = o ? o->GetComponent<Text>() : nullptr)
            line += ",\"text\":" + json(t->text).dump(-1, ' ', false, json::error_handler_t::replace);
        line += "}";
    }
    line += "]";
}

}  // namespace

int runScenario(const Scenario& sc, bool quiet, std::FILE* out) {
    InProcessNetwork net;
    net.setLatency(sc.latency);
    net.core().setCatalogue(&NetMessages::catalogue());
    std::vector<Device> devices(sc.devices.size());
    for (size_t i = 0; i < devices.size(); ++i) {
        Device& d = devices[i];
        d.spec = &sc.devices[i];
        AppConfig cfg;
        cfg.name = d.spec->nickname;
        cfg.seed = sc.seed + static_cast<uint32_t>(i);
        cfg.echoLog = !quiet;
        cfg.registerComponents = registerGameComponents;
        d.app = std::make_unique<App>(cfg);
        AppScope scope(*d.app);
        net.attach(*d.app);
        NetClient& c = NetClient::of(*d.app);
        NetMessages::install(c);
        c.setNickName(d.spec->nickname);
        c.AuthUserId = "sim-" + d.spec->nickname;
        if (!d.app->scenes().loadSceneNow(sc.scene)) {
            std::fprintf(stderr, "brasswick-sim: scene '%s' could not be loaded\n", sc.scene.c_str());
            return 1;
        }
        if (sc.match) addMatchManager(*d.app);
    }

    bool roomMade = false;
    std::string line;
    int64_t warnings = 0;
    for (int frame = 1; frame <= sc.frames; ++frame) {
        double t = (frame - 1) * static_cast<double>(kFrame);
        for (size_t i = 0; i < devices.size(); ++i) {
            Device& d = devices[i];
            AppScope scope(*d.app);
            NetClient& c = NetClient::of(*d.app);
            switch (d.stage) {
                case Device::Stage::Waiting:
                    if (t >= d.spec->joinAt && c.ConnectUsingSettings()) d.stage = Device::Stage::Connecting;
                    break;
                case Device::Stage::Connecting:
                    if (!c.IsConnectedAndReady()) break;
                    if (!roomMade) {
                        RoomOptions o;
                        o.MaxPlayers = 4;
                        o.PlayerTtl = 60000;
                        o.CustomRoomProperties.set(RoomProps::mode, WireValue(static_cast<int32_t>(sc.mode)));
                        if (sc.bgm >= 0) o.CustomRoomProperties.set("BGM", WireValue(static_cast<int32_t>(sc.bgm)));
                        if (c.CreateRoom(kRoomName, o)) roomMade = true, d.stage = Device::Stage::Joining;
                    } else if (c.JoinRoom(kRoomName)) {
                        d.stage = Device::Stage::Joining;
                    }
                    break;
                case Device::Stage::Joining:
                    if (c.InRoom()) {
                        // Teams as the room flow would give them: everyone alone in a deathmatch, pairs in
                        // Wingman, one side against the computer in co-op.
                        int team = sc.mode == 3 ? static_cast<int>(i % 2) + 1 : sc.mode == 2 ? 1 : static_cast<int>(i) + 1;
                        if (NetPlayer* me = c.LocalPlayer()) {
                            PropertyTable t;
                            t.set(PlayerProps::TeamID, WireValue(static_cast<int32_t>(team)));
                            me->SetCustomProperties(t);
                        }
                        Vector2 at = d.spec->hasSpawn ? d.spec->spawn
                                                      : Vector2{-12.0f + 7.0f * static_cast<float>(i), -1.5f};
                        SaveSystem::sv().character = d.spec->character;
                        SaveSystem::sv().advancedControl = d.spec->advancedControl;
                        d.soldier = c.Instantiate("Player", {at.x, at.y, 0});
                        if (GameObject* s = GameObject::Find("Canvas/Left Joystick")) d.left = s->GetComponent<Joystick>();
                        if (GameObject* s = GameObject::Find("Canvas/Right Joystick")) d.right = s->GetComponent<Joystick>();
                        d.stage = Device::Stage::Playing;
                    } else if (c.NetworkClientState() == ClientState::ConnectedToMasterServer) {
                        d.stage = Device::Stage::Connecting;  // the join failed: try again
                    }
                    break;
                case Device::Stage::Playing:
                    while (d.nextInput < d.spec->inputs.size() && d.spec->inputs[d.nextInput].at <= t) {
                        const ScenarioInput& in = d.spec->inputs[d.nextInput++];
                        Joystick* stick = in.kind == ScenarioInput::Kind::LeftStick    ? d.left.get()
                                          : in.kind == ScenarioInput::Kind::RightStick ? d.right.get()
                                                                                        : nullptr;
                        if (in.kind == ScenarioInput::Kind::Widget) {
                            // Refusals (nothing there, disabled) are logged and counted in the summary.
                            if (in.slide) slideWidget(*d.app, in.widget, in.fraction);
                            else pressWidget(*d.app, in.widget);
                        } else if (in.kind == ScenarioInput::Kind::Press || in.kind == ScenarioInput::Kind::Release) {
                            pressButton(d, in);
                        } else if (!stick) {
                            Log::Warning("Scenario: the scene has no stick for that input");
                        } else if (in.releaseStick) {
                            stick->release();
                        } else if (!stick->InInteraction()) {
                            stick->press(in.value);
                        } else {
                            stick->move(in.value);
                        }
                    }
                    break;
            }
        }
        net.advance(kFrame);
        for (auto& d : devices) d.app->Step(kFrame);

        for (auto& d : devices) {
            AppScope scope(*d.app);
            line.clear();
            line += fmt::format(R"({{"frame":{},"device":"{}","inRoom":{},"soldiers":[)", frame, d.spec->nickname,
                                NetClient::of(*d.app).InRoom() ? "true" : "false");
            bool first = true;
            std::string events;
            for (auto& r : d.app->scenes().roots()) {
                const CharacterControl* cc = r->GetComponent<CharacterControl>();
                if (!cc) continue;
                const NetView* view = r->GetComponent<NetView>();
                int id = view ? view->ViewID() : 0;
                auto known = std::find_if(d.wasDead.begin(), d.wasDead.end(), [id](auto& p) { return p.first == id; });
                if (known == d.wasDead.end()) {
                    d.wasDead.emplace_back(id, cc->isDead);
                } else if (known->second != cc->isDead) {
                    known->second = cc->isDead;
                    const NetPlayer* owner = view ? view->Owner() : nullptr;
                    events += fmt::format(R"({}{{"event":"{}","owner":"{}"}})", events.empty() ? "" : ",",
                                          cc->isDead ? "death" : "spawn", owner ? owner->NickName() : "");
                }
                if (!r->activeInHierarchy()) continue;
                if (!first) line += ",";
                first = false;
                line += soldierLine(*cc);
            }
            line += "]";
            if (std::string music = musicEvent(d); !music.empty()) events += (events.empty() ? "" : ",") + music;
            if (!events.empty()) line += ",\"events\":[" + events + "]";
            if (!sc.watch.empty()) widgetsLine(*d.app, sc.watch, line);
            line += "}\n";
            std::fwrite(line.data(), 1, line.size(), out);
        }
    }
    for (auto& d : devices)
        for (auto& l : d.app->log().lines()) warnings += l.level != LogLevel::Info;
    std::fprintf(out, "{\"summary\":{\"scene\":\"%s\",\"frames\":%d,\"devices\":%zu,\"warningsAndErrors\":%lld}}\n",
                 sc.scene.c_str(), sc.frames, devices.size(), static_cast<long long>(warnings));
    return 0;
}

}  // namespace bw::sim
