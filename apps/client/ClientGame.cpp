/*
 * Runs the desktop client: start() opens the window, loads a scene and sets up an online,
 * single-play or practice match, and run() then loops over frames. In a frame, pumpEvents() feeds
 * SDL events to the input mapping, prepareInput() turns the result into stick, button and pointer
 * state, and app_->Step() advances the game. render() is a hook on the Draw phase of that step; it
 * fills list_ back to front, draws it and then matches the mixer's voices to the scene's audio
 * sources. frameNo_ counts finished steps, so scripted input prepared before a step is looked up
 * at frameNo_ + 1. The destructor takes things down in dependency order and copes with a start()
 * that stopped halfway.
 */
#include "ClientGame.hpp"

#include <chrono>
#include <thread>
#include <cmath>
#include <span>

#include <SDL_image.h>

#include "AudioOut.hpp"
#include "ClientHud.hpp"
#include "OnlineMatch.hpp"
#include "PracticeMatch.hpp"
#include "SdlInput.hpp"
#include "SdlRenderer.hpp"
#include "WidgetDemo.hpp"
#include "audio/AudioSystem.hpp"
#include "combat/CyclicSpaceView.hpp"
#include "combat/CameraAnimations.hpp"
#include "combat/CameraFollow.hpp"
#include "combat/CharacterControl.hpp"
#include "combat/Entity.hpp"
#include "content/GameComponents.hpp"
#include "core/LangSystem.hpp"
#include "lobby/SinglePlay.hpp"
#include "match/GameManager.hpp"
#include "platform/audio/AudioClips.hpp"
#include "platform/audio/AudioMixer.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/audio/MusicScore.hpp"
#include "platform/audio/MusicTable.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/input/Input.hpp"
#include "platform/render/Camera.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Joystick.hpp"
#include "platform/ui/Widgets.hpp"
#include "progression/SaveSystem.hpp"

namespace bw {

namespace {

constexpr float kFixedDelta = 1.0f / 60.0f;
// Caps the step after a stall: a frame that took 2 s advances the game by 0.25 s.
constexpr float kMaxRealDelta = 0.25f;
constexpr double kWaitingFrame = 0.1;

// Walks the tree depth first and stops at an inactive object, so its whole subtree is skipped. It
// appends to out, which callers clear beforehand.
template <class T>
void collectAll(GameObject& o, std::vector<T*>& out) {
    if (!o.activeInHierarchy()) return;
    o.GetComponents<T>(out);
    for (auto& ch : o.children()) collectAll(*ch, out);
}

Joystick* findStick(std::string_view path) {
    GameObject* o = GameObject::Find(path);
    return o ? o->GetComponent<Joystick>() : nullptr;
}

// A stick that is absent or disabled gives a default layout. Otherwise both the centre and the
// handle range are converted from canvas units to window pixels, to match the pointer positions.
StickLayout layoutOf(const Joystick* j, Vector2 screen) {
    if (!j || !j->isActiveAndEnabled()) return {};
    return {true, SceneDrawer::canvasToWindow(j->screenCenter, screen), j->handleRange * SceneDrawer::canvasScale(screen)};
}

}  // namespace

ClientGame::ClientGame(ClientSettings& settings, const Scenario* scenario)
    : settings_(settings), scenario_(scenario), mapping_(settings.bindings) {}

// The order matters: the draw hook captures this, so it goes first, and the HUD and the match
// refer to the app, so they go before it. SDL's own objects follow, pads and renderer before the
// window, and SDL_Quit comes last.
ClientGame::~ClientGame() {
    if (app_) {
        app_->removeHook(drawHook_);
        app_->Quit();
        hud_.reset();
        online_.reset();
        {
            // Leave the arena first: its objects' OnDestroy may still reach the scene manager, which the
            // App's own teardown has already let go of by then.
            AppScope scope(*app_);
            app_->scenes().loadSceneText(R"({"name":"Closing","objects":[]})", "closing");
        }
        app_.reset();
    }
    audio_.reset();
    renderer_.reset();
    for (SDL_GameController* p : pads_) SDL_GameControllerClose(p);
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdlUp_) {
        IMG_Quit();
        SDL_Quit();
    }
}

// Returns false on the first failure that leaves nothing to run and cleans up nothing itself; the
// destructor releases whatever was made. A failed accelerated renderer or unreadable art is only
// logged, and the client carries on with a fallback.
bool ClientGame::start(const Options& o) {
    opt_ = o;
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        Log::Error("The window system did not start: {}", SDL_GetError());
        return false;
    }
    // Set as soon as SDL is up, so that the destructor shuts it down even if a later step fails.
    sdlUp_ = true;
    IMG_Init(IMG_INIT_PNG);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("Brasswick", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
    if (!window_) {
        Log::Error("The window could not be opened: {}", SDL_GetError());
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 320, 240);
    if (!o.softwareRenderer) {
        Uint32 rflags = SDL_RENDERER_ACCELERATED | (o.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
        sdlRenderer_ = SDL_CreateRenderer(window_, -1, rflags);
        if (!sdlRenderer_) Log::Warning("No accelerated drawing ({}); drawing in software", SDL_GetError());
    }
    if (!sdlRenderer_) {
        // Software drawing straight into the window's shared memory, without a GL upload in between.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!sdlRenderer_) {
        Log::Error("No renderer: {}", SDL_GetError());
        return false;
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(sdlRenderer_, &info) == 0) {
        Log::Info("Drawing with SDL's {} renderer", info.name);
        // Taken from the renderer that was really made, not from the option: the software fallback
        // is created without vsync, and run() then has to pace the frames itself.
        vsynced_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    }
    renderer_ = std::make_unique<SdlRenderer>(sdlRenderer_, BW_FONT_FILE);
    audio_ = std::make_unique<AudioOut>(settings_.volume);

    std::string err;
    if (!art_.load(std::filesystem::path(BW_CLIENT_DATA_DIR) / "placeholder_art.json", err))
        Log::Warning("Placeholder art not loaded ({}); every sprite shows as a marker box", err);
    drawer_ = std::make_unique<SceneDrawer>(art_);

    AppConfig cfg;
    cfg.name = "client";
    cfg.seeded = o.seeded;
    cfg.seed = o.seed;
    cfg.dataDir = o.dataDir;
    cfg.echoLog = !o.quiet;
    cfg.registerComponents = registerGameComponents;
    app_ = std::make_unique<App>(cfg);
    {
        // Calls such as SaveSystem::inst() take no app argument, so they are made inside an
        // AppScope. The scene loads first, and the two systems are then created only if the scene
        // did not bring its own.
        AppScope scope(*app_);
        if (!app_->scenes().loadSceneNow(o.scene)) {
            Log::Error("The scene \"{}\" could not be loaded", o.scene);
            return false;
        }
        // The save record lives on the device from the first frame. A desktop has no platform sign-in to wait
        // for, so its result is there at once and the pause and quit writes apply.
        SaveSystem::hooks().signInHasResult = [] { return true; };
        if (!SaveSystem::inst()) GameObject::Create("SaveSystem")->AddComponent<SaveSystem>();
        SaveSystem::overrideControlForRun(o.advancedControl);
        if (!LangSystem::inst()) GameObject::Create("LangSystem")->AddComponent<LangSystem>();
        // The menu applies the stored volumes at start-up; the desktop starts in an arena.
        AudioSystem::ApplyStoredVolumes(*app_);
    }
    bool practice = false;
    if (!o.server.empty()) {
        online_ = std::make_unique<OnlineMatch>(*app_, o.server, o.room, o.nickname);
        if (!online_->start()) return false;
    } else {
        AppScope scope(*app_);
        // An arena whose match manager runs the match gets the single-play room it waits for; an arena with
        // the bare manager keeps the practice set-up.
        if (GameManager* gm = GameManager::inst()) {
            // A named player prefab marks the manager that runs the match. With no manager in the
            // scene, neither single play nor practice is set up.
            if (!gm->playerPrefabName.empty()) SinglePlay::begin(*app_, "");
            else practice = true;
        }
    }
    if (practice) PracticeMatch::prepare(*app_);
    if (o.widgetDemo) WidgetDemo::show(*app_);
    hud_ = std::make_unique<ClientHud>(*app_);
    // trace_ exists only together with a scenario, which is why run() may use scenario_ without a
    // check when it writes the trace.
    if (scenario_ && o.trace) {
        trace_ = std::make_unique<driver::Trace>(1, scenario_->watch, scenario_->enemies);
        trace_->listen(0, *app_);
    }
    // Registered last, once the HUD, drawer and renderer that render() uses exist.
    drawHook_ = app_->addHook(FramePhase::Draw, [this] { render(); });
    return true;
}

Vector2 ClientGame::drawableSize() const {
    SDL_Point p = renderer_->outputSize();
    return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

// The setting flips before SDL is asked, so size events that come from entering fullscreen find it
// already on and do not overwrite the remembered window size.
void ClientGame::toggleFullscreen() {
    settings_.fullscreen = !settings_.fullscreen;
    SDL_SetWindowFullscreen(window_, settings_.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

// Handles window, pad and quit events in any run, then passes the rest to the mapping unless a
// scenario supplies whole input frames. Raw key state goes to Input as well, so code that reads
// keys directly sees the same presses.
void ClientGame::pumpEvents() {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    Vector2 drawable = drawableSize();
    // SDL reports the mouse in window units while drawing uses pixels: a 1280-wide window with
    // 2560 pixels across gives a scale of 2. A zero-sized window falls back to 1 rather than
    // dividing by zero.
    Vector2 scale{ww > 0 ? drawable.x / static_cast<float>(ww) : 1.0f, wh > 0 ? drawable.y / static_cast<float>(wh) : 1.0f};
    Input& keys = Input::Of(*app_);
    const bool deskInput = !scenario_ || scenario_->playsMouse();
    // Pushed before the queue is read, so that the scripted events are handled in the same call.
    if (scenario_ && scenario_->playsMouse()) pushScriptedMouse();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: quit_ = true; break;
            case SDL_CONTROLLERDEVICEADDED:
                // Here which is a device index, while in the removal event it is an instance id;
                // that is why removal compares joystick instance ids.
                if (SDL_GameController* p = SDL_GameControllerOpen(e.cdevice.which)) pads_.push_back(p);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                std::erase_if(pads_, [&](SDL_GameController* p) {
                    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(p)) != e.cdevice.which) return false;
                    SDL_GameControllerClose(p);
                    return true;
                });
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && !settings_.fullscreen) {
                    settings_.windowWidth = e.window.data1;
                    settings_.windowHeight = e.window.data2;
                }
                // Key-up events go to another window once focus is lost, so held keys are let go
                // here or they would stay down.
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) keys.releaseAll();
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED)
                    setPaused(true);
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_RESTORED)
                    setPaused(false);
                break;
            default: break;
        }
        if (!deskInput) continue;  // a scripted run ignores the desk, unless it plays the mouse through it
        auto ev = SdlInput::translate(e, scale, drawable);
        if (!ev) continue;
        if (ev->type == InputEventType::KeyDown || ev->type == InputEventType::KeyUp)
            keys.setKey(SdlInput::keyCodeOf(ev->key), ev->type == InputEventType::KeyDown);
        mapping_.handle(*ev);
    }
}

// Puts the scenario's mouse steps for the coming frame into SDL's queue, in window units, so they
// take the same path as a real mouse. For a step with a button, the motion goes first and the
// press then lands where the pointer already is.
void ClientGame::pushScriptedMouse() {
    scenario_->mouseAt(frameNo_ + 1, mouseSteps_);
    for (const driver::ScenarioInput& m : mouseSteps_) {
        const int x = static_cast<int>(m.value.x), y = static_cast<int>(m.value.y);
        // The pointer itself goes there too, so the window system's own motion events agree.
        SDL_WarpMouseInWindow(window_, x, y);
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(window_);
        e.motion.x = x;
        e.motion.y = y;
        SDL_PushEvent(&e);
        if (m.button.empty()) continue;
        e = {};
        // Any other non-empty text counts as a release.
        const bool down = m.button == "down";
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = SDL_GetWindowID(window_);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
}

// Repeated events collapse into one notification: minimising can bring both a focus loss and a
// minimise, and the second finds paused_ already set. Scripted runs ignore this, so switching
// windows does not pause them.
void ClientGame::setPaused(bool paused) {
    if (paused == paused_ || scenario_) return;
    paused_ = paused;
    app_->SendApplicationPause(paused);
}

// Returns the cached soldier while it exists and is still local; otherwise looks it up again
// through the object the camera follows. The result is null when there is no such soldier, as
// before a spawn, so callers have to check.
CharacterControl* ClientGame::localSoldier() {
    if (CharacterControl* s = soldier_.get(); s && s->isLocal()) return s;
    soldier_.reset();
    if (CameraFollow* f = CameraFollow::inst())
        if (GameObject* p = f->player.get())
            if (auto* cc = p->GetComponent<CharacterControl>(); cc && cc->isLocal()) soldier_ = cc;
    return soldier_.get();
}

// Builds one InputFrame, from the scenario or from the mapping, and hands it to the sticks, the
// HUD, the interface pointers and the virtual buttons. It runs before the step so that the game
// reads this frame's input.
void ClientGame::prepareInput() {
    AppScope scope(*app_);
    Vector2 screen = drawableSize();
    // Looked up again on later frames for as long as the handle is empty, so sticks that appear
    // after the start are still found.
    if (!leftStick_) leftStick_ = findStick("Canvas/Left Joystick");
    if (!rightStick_) rightStick_ = findStick("Canvas/Right Joystick");

    // The screen size and the HUD layout come first, because the stick positions and button hit
    // tests below depend on them.
    Canvas::setScreenSize(*app_, screen);
    bool advanced = SaveSystem::advancedControl();
    hud_->layout(screen, advanced);
    const InputFrame* f = nullptr;
    if (scenario_) scenario_->pressWidgetsAt(frameNo_ + 1, *app_);
    if (scenario_ && !scenario_->playsMouse()) {
        scenario_->inputAt(frameNo_ + 1, scripted_);
        f = &scripted_;
    } else {
        // Rebuilt each frame, since the window, the sticks and the soldier can all move. Without a
        // soldier or a camera, hasSoldier keeps its default and no aiming origin is given.
        InputContext ctx;
        ctx.left = layoutOf(leftStick_.get(), screen);
        ctx.right = layoutOf(rightStick_.get(), screen);
        ctx.advancedControl = advanced;
        ctx.pointerOverButton = [this](Vector2 p) { return hud_->overButton(p) || UiInput::overInterface(*app_, p); };
        CharacterControl* s = localSoldier();
        Camera* cam = Camera::main();
        if (s && cam) {
            // Aim from the weapons' pivot, about chest high.
            Vector2 chest = Vector2(s->transform().position()) + Vector2{0, 0.75f};
            ctx.hasSoldier = true;
            ctx.soldierScreen = SceneDrawer::worldToWindow(*cam, chest, screen);
            ctx.facingRight = s->facingRight;
        }
        mapping_.setContext(std::move(ctx));
        f = &mapping_.frame();
    }
    if (Joystick* l = leftStick_.get()) InputMapping::driveStick(*l, f->left);
    if (Joystick* r = rightStick_.get()) InputMapping::driveStick(*r, f->right);
    hud_->handle(*f);
    for (const UiPointer& p : f->uiPointers) {
        switch (p.phase) {
            case UiPointer::Phase::Down: UiInput::pointerDown(*app_, p.pointerId, p.position); break;
            case UiPointer::Phase::Move: UiInput::pointerMove(*app_, p.pointerId, p.position); break;
            case UiPointer::Phase::Up: UiInput::pointerUp(*app_, p.pointerId, p.position); break;
        }
    }
    VirtualButtons& vb = VirtualButtons::Of(*app_);
    // Overwrites the previous frame's state, so a press lasts for one step unless the new frame
    // reports it again.
    vb.pressed = f->pressed;
    vb.fireHeld = f->fireHeld;
    if (f->wasPressed(InputAction::Fullscreen)) toggleFullscreen();
    if (f->wasPressed(InputAction::Pause)) {
        // The key does what a finger on the interface would: open the pause menu, or go back from it.
        constexpr std::string_view kBack = "Canvas/PauseMenu/BackBtn", kPause = "Canvas/PauseBtn";
        // The back button is tried first: if the pause button is still shown beneath an open menu,
        // the key closes the menu instead of pressing pause again.
        if (widgetShown(*app_, kBack)) pressWidget(*app_, kBack);
        else if (widgetShown(*app_, kPause)) pressWidget(*app_, kPause);
    }
}

// Draws a ring at the feet and a pointer above the head of each living entity: the local soldier
// in cyan, allies in green, others in red. With no local soldier to compare against, everyone
// counts as an enemy.
void ClientGame::drawMarkers(DrawList& out, Vector2 screen) {
    Camera* cam = Camera::main();
    if (!cam) return;
    entities_.clear();
    for (auto& r : app_->scenes().roots()) collectAll(*r, entities_);
    CharacterControl* me = localSoldier();
    // With no shifts from the cyclic view, a single zero shift makes the loop below draw each
    // entity once, in place.
    static constexpr float kNoShift[1] = {0};
    std::span<const float> shifts = shifts_.empty() ? std::span<const float>(kNoShift) : std::span<const float>(shifts_);
    float ppu = cam->pixelsPerUnit(screen);
    for (Entity* e : entities_) {
        if (!e->isActiveAndEnabled() || e->isDead) continue;
        bool mine = e == me;
        bool ally = mine || (me && e->IsAlly(*me));
        Rgba8 c = mine ? Rgba8{90, 220, 255, 230} : ally ? Rgba8{110, 230, 120, 220} : Rgba8{240, 70, 60, 230};
        Vector2 feet = e->transform().position();
        for (float shift : shifts) {
            Vector2 at = SceneDrawer::worldToWindow(*cam, feet + Vector2{shift, 0}, screen);
            // One world unit of margin on either side keeps markers that are partly in view.
            if (at.x < -ppu || at.x > screen.x + ppu) continue;
            out.ring(at, 0.42f * ppu, std::max(2.0f, 0.05f * ppu), c, 28);
            // A pointer above the head: down-pointing for allies, a spiky diamond for enemies.
            Vector2 top = SceneDrawer::worldToWindow(*cam, feet + Vector2{shift, 1.75f}, screen);
            // Sizes follow the zoom: at 100 pixels per unit the ring's radius is 42 pixels and s
            // is 13.
            float s = 0.13f * ppu;
            if (ally) out.triangle(top + Vector2{-s, -s}, top + Vector2{s, -s}, top + Vector2{0, s * 0.6f}, c);
            else {
                const Vector2 d[4] = {top + Vector2{0, -s * 1.2f}, top + Vector2{s, 0}, top + Vector2{0, s * 1.2f},
                                      top + Vector2{-s, 0}};
                out.convex(d, c);
            }
        }
    }
}

void ClientGame::drawHud(DrawList& out, Vector2 screen) {
    if (!opt_.showHelp) return;
    float s = SceneDrawer::canvasScale(screen);
    // At canvas scale 1 the text is 15 pixels high and the band 28.5; at scale 0.5 the text would
    // be 7.5, so the floor of 11 keeps it readable.
    float px = std::max(11.0f, 15.0f * s);
    // Along the bottom edge: the top of the screen is the interface's (pause button, health, clock).
    float top = screen.y - px * 1.9f;
    out.rect({0, top}, {screen.x, screen.y}, Rgba8{10, 12, 18, 150});
    std::string help = "WASD/arrows move  -  mouse aims, click fires  -  R reload  -  F swap  -  E take  -  Space skill  -  "
                       "Esc pause  -  F11 fullscreen";
    if (!opt_.server.empty()) help = "Room " + opt_.room + " on " + opt_.server + "  -  " + help;
    out.text(help, {px * 0.8f, top + px * 0.95f}, px, Rgba8{235, 238, 245, 255});
}

// Compares each active AudioSource with what was last heard from it and starts, stops, pauses or
// adjusts its mixer voice to match. heard_ keeps that memory between frames: the voice, the play
// and one-shot counts, the last position and the pause state.
void ClientGame::playSounds() {
    if (!audio_ || !audio_->ok()) return;
    sources_.clear();
    for (auto& r : app_->scenes().roots()) collectAll(*r, sources_);
    // A mark-and-sweep: entries not marked again in the loop below are stopped and erased at the
    // end.
    for (auto& [k, h] : heard_) h.seen = false;
    auto length = [&](const std::string& clip) {
        // Clips missing from the table still sound, briefly.
        return AudioClips::has(*app_, clip) ? AudioClips::length(*app_, clip) : 0.2f;
    };
    const AudioMixer& mixer = AudioMixer::of(*app_);
    auto start = [&](const std::string& clip, float volume, float pitch, bool loop, float from) {
        // A clip with a score goes to the rendered path, which takes a start position but no
        // pitch; the rest go by name, length and pitch.
        if (const MusicScore* score = MusicTable::score(*app_, clip)) return audio_->playScore(clip, *score, volume, from, loop);
        return audio_->play(clip, length(clip), volume, pitch, loop);
    };
    const float dt = app_->time().unscaledDeltaTime;
    for (AudioSource* s : sources_) {
        Heard& h = heard_[s];
        // The map is keyed by address, and a new source can get the address of a destroyed one.
        // The handle tells them apart, and the record then starts afresh.
        if (h.source.get() != s) h = Heard{s};
        h.seen = true;
        const float gain = mixer.groupGain(s->output);
        const float volume = s->volume * gain;
        // A composed clip follows its source's play position: the match clock sets it, the end jumps it.
        const bool scored = MusicTable::has(*app_, s->clip);
        // The position is expected to move by about dt. From 10.0 s with dt 0.016, a reading of
        // 10.1 is drift and is left alone, while 12.0 restarts the clip there. Loops are exempt,
        // as their wrap back to the start would look like a jump.
        const bool jumped = scored && s->isPlaying() && !s->loop && std::fabs(s->time - (h.time + dt)) > 0.25f;
        // playScore gives no voice while a worker is rendering, so this stays true and the start
        // is tried again each frame. Passing the source's current time lets the track come in
        // where it should be by then.
        const bool rendering = scored && s->isPlaying() && h.voice.channel < 0;  // starts once rendered
        // The play count catches a clip started again between two frames, which isPlaying() alone
        // would not show.
        if (s->playCount() != h.plays || jumped || rendering) {
            h.plays = s->playCount();
            audio_->stop(h.voice);
            h.voice = start(s->clip, volume, s->pitch, s->loop, s->time);
            // A new voice starts unpaused. If the source is paused, the comparison further down
            // sees the difference and pauses the voice in the same frame.
            h.paused = false;
        } else if (!s->isPlaying() && !s->isPaused()) {
            audio_->stop(h.voice);
            h.voice = {};
        } else {
            audio_->setVolume(h.voice, volume);
        }
        h.time = s->time;
        if (s->isPaused() != h.paused) {
            h.paused = s->isPaused();
            audio_->pause(h.voice, h.paused);
        }
        if (int shots = s->oneShotCount(); shots != h.oneShots) {
            // Only the latest one-shot's clip is known; a burst in one frame sounds once or twice.
            int n = std::min(2, std::max(1, shots - h.oneShots));
            h.oneShots = shots;
            // One-shot voices are not kept, so they play to their end at the volume they started
            // with. A count going from 3 to 8 plays two of them.
            for (int i = 0; i < n; ++i) start(s->lastOneShot(), volume, s->pitch, false, 0);
        }
    }
    std::erase_if(heard_, [&](auto& kv) {
        if (kv.second.seen) return false;
        audio_->stop(kv.second.voice);  // a destroyed or hidden source falls silent
        return true;
    });
}

void ClientGame::drawOverlays(DrawList& out, Vector2 screen) {
    GameManager* gm = GameManager::inst();
    if (gm && gm->freezeTime) out.rect({0, 0}, screen, Rgba8{120, 170, 255, 45});
    if (Camera* cam = Camera::main())
        if (auto* anims = cam->gameObject().GetComponent<CameraAnimations>()) {
            // The muzzle flash tints the whole view for a moment.
            if (anims->plays(5) != flashPlays_) {
                // A changed play count means the animation state was set anew, so two flashes in a
                // row restart the tint. Entering a state without "Flashing" in its name ends it.
                flashPlays_ = anims->plays(5);
                flashAge_ = anims->currentState(5).find("Flashing") != std::string::npos ? 0.0f : 1.0f;
            }
            if (flashAge_ < 1) {
                out.rect({0, 0}, screen, Rgba8{255, 240, 200, static_cast<uint8_t>(50 * (1 - flashAge_))});
                // Age runs from 0 to 1 in 0.08 s. At 60 frames a second it grows by about 0.21 a
                // frame, giving alphas of 50, 39, 29, 18 and 8 before the tint is gone.
                flashAge_ += app_->time().deltaTime / 0.08f;
            }
        }
}

// Runs inside app_->Step() and leaves the finished picture in the renderer; run() presents it
// afterwards. The order of the calls is the order of painting.
void ClientGame::render() {
    Vector2 screen = drawableSize();
    list_.clear();
    Camera* cam = Camera::main();
    shifts_.clear();
    if (CyclicSpaceView* view = CyclicSpaceView::Instance(); view && cam) {
        // Again here, after every frame step has moved the camera.
        view->updateVisibility(cam->transform().position().x);
        view->farSideShifts(shifts_);
    }
    drawer_->drawWorld(*app_, {screen, cam, shifts_}, list_);
    drawMarkers(list_, screen);
    // Painted over the world and markers but under the interface, so the tints do not colour
    // buttons and text.
    drawOverlays(list_, screen);
    drawer_->drawInterface(*app_, screen, list_);
    hud_->draw(list_, screen);
    drawHud(list_, screen);
    renderer_->clear(cam ? Rgba8::from(cam->backgroundColor) : Rgba8{20, 20, 28, 255});
    renderer_->draw(list_);
    playSounds();
}

// Runs until quit, or for the given number of frames when that is above zero. Returns 1 if the
// requested screenshot could not be saved, otherwise 0.
int ClientGame::run(int frames, const std::filesystem::path& screenshot, FrameStats* stats) {
    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    if (stats && frames > 0) stats->reserve(static_cast<size_t>(frames));
    int status = 0;
    while (!quit_ && (frames <= 0 || frameNo_ < frames)) {
        auto t0 = clock::now();
        pumpEvents();
        // Leaves at once, so no further step runs after the window is closed.
        if (quit_) break;
        prepareInput();
        float dt = opt_.fixedStep ? kFixedDelta
                                  : std::min(kMaxRealDelta, std::chrono::duration<float>(t0 - last).count());
        last = t0;
        // Runs before the step, so the game advances on what the match has just taken in.
        if (online_) online_->update();
        app_->Step(dt);
        ++frameNo_;
        if (trace_) trace_->write(frameNo_, scenario_->nickname, 0, *app_, opt_.trace);
        // Saved before present(), because SDL does not promise the back buffer's contents
        // afterwards. With no frame limit there is no last frame, and so no picture.
        if (!screenshot.empty() && frames > 0 && frameNo_ == frames) {
            if (!renderer_->savePng(screenshot)) status = 1;
        }
        renderer_->present();
        // Taken before the sleep, so the figures cover the work and any vsync wait in present(),
        // but not the pacing.
        if (stats) stats->add(std::chrono::duration<double, std::milli>(clock::now() - t0).count());
        // Scripted and measured runs go as fast as they can. Otherwise, without vsync (software drawing) the loop
        // keeps to the display's rate instead of taking a core for frames no display shows; and away from the
        // room (connecting, or waiting for a server that is gone) ten frames a second show the wait as well.
        if (!opt_.fixedStep && opt_.vsync) {
            // Counted from the start of the frame, so the work already done is part of the
            // interval. With vsync the value is 0, the deadline has already passed and the sleep
            // returns at once.
            double frame = online_ && online_->waiting() ? kWaitingFrame : !vsynced_ ? kFixedDelta : 0;
            std::this_thread::sleep_until(t0 + std::chrono::duration<double>(frame));
        }
    }
    return status;
}

}  // namespace bw
