#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <SDL.h>

#include "AudioOut.hpp"
#include "ClientSettings.hpp"
#include "FrameStats.hpp"
#include "Scenario.hpp"
#include "driver/Trace.hpp"
#include "platform/engine/Object.hpp"
#include "platform/input/InputMapping.hpp"
#include "platform/render/DrawList.hpp"
#include "platform/render/PlaceholderArt.hpp"
#include "platform/render/SceneDrawer.hpp"

namespace bw {

class App;
class AudioSource;
class ClientHud;
class CharacterControl;
class Entity;
class Joystick;
class OnlineMatch;
class SdlRenderer;

// One desktop session: the SDL window, one App running the arena, input into the sticks and buttons,
// drawing in the App's drawing step.
class ClientGame {
public:
    struct Options {
        std::string scene = "Offline_0";
        int width = 1280, height = 720;
        bool fullscreen = false;
        bool softwareRenderer = false;
        bool vsync = true;
        bool fixedStep = false;  // every frame advances 1/60 s, whatever the clock says
        bool seeded = false;
        uint32_t seed = 1;
        std::optional<bool> advancedControl;  // the stored choice unless set, for this run only
        bool showHelp = true;
        std::filesystem::path dataDir;  // the device store; empty keeps it in memory
        bool quiet = false;
        bool widgetDemo = false;  // the widget showcase over the arena
        // "HOST:PORT" of a room server: a deathmatch there in the named room instead of the practice match.
        std::string server;
        std::string room = "deathmatch";
        std::string nickname = "Player";
        std::FILE* trace = nullptr;  // a scripted run writes the simulator's trace line of every frame here
    };

    ClientGame(ClientSettings& settings, const Scenario* scenario);
    ~ClientGame();
    ClientGame(const ClientGame&) = delete;
    ClientGame& operator=(const ClientGame&) = delete;

    bool start(const Options& o);
    // Runs until the window closes, or for `frames` frames when above 0. Writes `screenshot` after the last
    // frame when given; collects frame times into `stats` when given.
    int run(int frames, const std::filesystem::path& screenshot, FrameStats* stats);

private:
    void pumpEvents();
    void prepareInput();
    void render();
    void drawMarkers(DrawList& out, Vector2 screen);
    void drawHud(DrawList& out, Vector2 screen);
    void toggleFullscreen();
    // Plays what the scene's sound sources were told since the last frame.
    void playSounds();
    void drawOverlays(DrawList& out, Vector2 screen);
    CharacterControl* localSoldier();
    Vector2 drawableSize() const;

    ClientSettings& settings_;
    const Scenario* scenario_;
    Options opt_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
    std::unique_ptr<AudioOut> audio_;
    std::unique_ptr<App> app_;
    std::unique_ptr<ClientHud> hud_;
    std::unique_ptr<OnlineMatch> online_;
    PlaceholderArt art_;
    std::unique_ptr<SceneDrawer> drawer_;
    DrawList list_;
    InputMapping mapping_;
    InputFrame scripted_;
    std::unique_ptr<driver::Trace> trace_;
    std::vector<driver::ScenarioInput> mouseSteps_;
    std::vector<SDL_GameController*> pads_;
    std::vector<float> shifts_;
    std::vector<Entity*> entities_;
    Ref<Joystick> leftStick_, rightStick_;
    Ref<CharacterControl> soldier_;
    struct Heard {
        Ref<AudioSource> source;
        int plays = 0, oneShots = 0;
        bool paused = false, seen = false;
        float time = 0;  // the source's play position last frame
        AudioOut::Voice voice{};
    };
    std::unordered_map<const AudioSource*, Heard> heard_;
    std::vector<AudioSource*> sources_;
    int flashPlays_ = 0;
    float flashAge_ = 1;
    bool quit_ = false;
    bool paused_ = false;  // the window lost focus or was minimised: the game counts as paused
    void setPaused(bool paused);
    // A scripted run's mouse inputs for the coming frame, as window-system events.
    void pushScriptedMouse();
    int frameNo_ = 0;
    int drawHook_ = 0;
    bool sdlUp_ = false;
    bool vsynced_ = false;  // the renderer's present waits for the display
};

}  // namespace bw
