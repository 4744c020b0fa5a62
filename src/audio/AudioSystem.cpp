/*
 * Runs a scene's music and interface sounds on AudioSources, with tracks and timing marks taken
 * from MusicTable. Awake claims the singleton and loads the tracks, then Start branches into menu,
 * tutorial, single play or an online arena, which may first wait for its room. The track index and
 * the pointer to the match's facts live in per-App state, so the index carries over from one match
 * to the next. GameOfflineMusic changes tracks during single play, until EndGame stops the
 * coroutines and cross-fades to the game-over music.
 */
#include "audio/AudioSystem.hpp"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioMixer.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/audio/MusicScore.hpp"
#include "platform/audio/MusicTable.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/prefs/Prefs.hpp"

namespace bw {

namespace {

// Kept per App rather than in the component, which goes with its scene. The facts pointer is
// borrowed from the match, and null means that no match is registered.
struct AudioSystemState {
    int audioClipIndex = -1;  // survives scene loads
    MatchMusicFacts* facts = nullptr;
};

AudioSystemState& state(App& app) { return app.state<AudioSystemState>(); }

// Clamps instead of failing, so the -1 from before the first match reads track 0. Null comes back
// when the table lists no game tracks, and callers must check for it.
const MusicScore* gameTrack(App& app, int index) {
    const auto& game = MusicTable::roles(app).game;
    if (game.empty()) return nullptr;
    return MusicTable::score(app, game[static_cast<size_t>(std::clamp(index, 0, static_cast<int>(game.size()) - 1))]);
}

void setSource(AudioSource* s, const std::string& clip, bool loop) {
    s->clip = clip;
    s->loop = loop;
    s->Play();
}

}  // namespace

int AudioSystem::AudioClipIndex() { return state(App::current()).audioClipIndex; }

void AudioSystem::setAudioClipIndex(int value) {
    App& app = App::current();
    const int n = static_cast<int>(MusicTable::roles(app).game.size());
    // Stepping past the last track wraps here: with four tracks, 4 is stored as 0. With no tracks
    // n is 0, so every value ends as 0.
    state(app).audioClipIndex = value >= 0 && value < n ? value : 0;
}

float AudioSystem::HalfMatchTime() {
    const MusicScore* s = gameTrack(App::current(), AudioClipIndex());
    return s ? static_cast<float>(s->halfMatchTime()) : 0.0f;
}

void AudioSystem::registerMatch(MatchMusicFacts* facts) { state(App::current()).facts = facts; }

void AudioSystem::unregisterMatch(MatchMusicFacts* facts) {
    auto& st = state(App::current());
    // Clears the slot only for its present holder, so a late call from an old match cannot drop a
    // newer one that has already registered.
    if (st.facts == facts) st.facts = nullptr;
}

float AudioSystem::StoredVolume(App& app, std::string_view key) {
    const float fallback = key == kMusicVolume ? 0.5f : 1.0f;
    const float v = app.prefs().GetFloat(key, fallback);
    // Clamping alone would let NaN through, since its comparisons are all false. A stored 1.7
    // reads as 1, a NaN as the fallback.
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : fallback;
}

void AudioSystem::ChangeVolume(App& app, std::string_view key, float v) {
    if (!std::isfinite(v)) {
        app.log().write(LogLevel::Warning, fmt::format("Volume \"{}\" is not a number; kept as it was", key));
        return;
    }
    AudioMixer::of(app).SetFloat(key, AudioMixer::toDecibels(v));
    app.prefs().SetFloat(key, std::clamp(v, 0.0f, 1.0f));
}

void AudioSystem::ApplyStoredVolumes(App& app) {
    for (const char* key : {kMasterVolume, kMusicVolume})
        AudioMixer::of(app).SetFloat(key, AudioMixer::toDecibels(StoredVolume(app, key)));
}

void AudioSystem::MixTo(Mood mood, float seconds) {
    // Without an audio system in the scene the mixer's own snapshot names serve.
    AudioSystem* a = inst();
    // Both arms of each choice must be string_views. Mixing a std::string with a literal would
    // create a temporary string, and snapshot would point into it after its end.
    std::string_view snapshot = mood == Mood::FreezeTime   ? (a ? std::string_view(a->inFreezeTime) : "inFreezeTime")
                                : mood == Mood::AlmostDead ? (a ? std::string_view(a->almostDead) : "almostDead")
                                                           : (a ? std::string_view(a->normal) : "normal");
    AudioMixer::of(App::current()).TransitionTo(snapshot, seconds);
}

void AudioSystem::Deserialize(const FieldReader& f) {
    f.read("mainMenu", mainMenu);
    AudioSource* s = nullptr;
    // A reference is assigned only when readComponent succeeds, so a source the scene leaves out
    // stays empty for Awake to look up.
    if (f.readComponent("AudioUI", s)) AudioUI = s;
    if (f.readComponent("AudioMusic", s)) AudioMusic = s;
    if (f.readComponent("AudioMusic_1", s)) AudioMusic_1 = s;
    if (f.readComponent("AudioSFX", s)) AudioSFX = s;
    if (f.readComponent("AudioSFX_PointsCollecting", s)) AudioSFX_PointsCollecting = s;
    if (f.readComponent("AudioSFX_MoneyCollecting", s)) AudioSFX_MoneyCollecting = s;
    for (auto [key, field] : {std::pair{"normal", &normal}, {"inFreezeTime", &inFreezeTime}, {"almostDead", &almostDead},
                              {"MoneyUp", &MoneyUp}, {"BuyTrue", &BuyTrue}, {"SuccessClickSound", &SuccessClickSound},
                              {"SuccessClickToBackSound", &SuccessClickToBackSound}, {"FailClickSound", &FailClickSound},
                              {"HoverSound", &HoverSound}, {"AwardSound", &AwardSound},
                              {"HPIncreasedSound", &HPIncreasedSound}, {"PistolDraw", &PistolDraw},
                              {"PistolHolster", &PistolHolster}, {"ARDraw", &ARDraw}, {"ARHolster", &ARHolster}})
        f.read(key, *field);
}

void AudioSystem::Awake() {
    if (AudioSystem* other = inst(); other && other != this)
        app().log().write(LogLevel::Warning, "AudioSystem: a second audio system in the scene; the newest one plays");
    bindInstance(app(), *this, this);
    const MusicTable::Roles& roles = MusicTable::roles(app());
    gameThemeAC = roles.game;
    gameOverAC = roles.gameOver;
    tutorIntroAC = roles.tutorIntro;
    tutorMainAC = roles.tutorMain;
    tutorOutroAC = roles.tutorOutro;
    gameHalfMatchTime.clear();
    gameEndingMatchTime.clear();
    // Adds an entry for every clip, 0 where no score exists, so index i means the same track in
    // all three vectors.
    for (const std::string& clip : gameThemeAC) {
        const MusicScore* s = MusicTable::score(app(), clip);
        gameHalfMatchTime.push_back(s ? static_cast<float>(s->halfMatchTime()) : 0.0f);
        gameEndingMatchTime.push_back(s ? static_cast<float>(s->endingLength()) : 0.0f);
    }
    // Sources the scene did not name are looked for by their object names under this one.
    auto find = [&](Ref<AudioSource>& ref, const char* child) {
        if (ref) return;
        for (const auto& c : gameObject().children())
            if (c->name == child) ref = c->GetComponent<AudioSource>();
    };
    find(AudioUI, "AudioUI");
    find(AudioMusic, "AudioMusic");
    find(AudioMusic_1, "AudioMusic_1");
    find(AudioSFX, "AudioSFX");
    find(AudioSFX_PointsCollecting, "AudioSFX_PointsCollecting");
    find(AudioSFX_MoneyCollecting, "AudioSFX_MoneyCollecting");
}

void AudioSystem::OnDestroy() { unbindInstance(app(), this); }

void AudioSystem::Start() {
    if (mainMenu) {
        StartCoroutine(menuSetUp());
        return;
    }
    // The match must have registered by now: without facts the scene is handled as an online
    // arena, whatever map it is.
    MatchMusicFacts* facts = state(app()).facts;
    if (facts && facts->isTutorialMap()) {
        sceneMusic = SceneMusic::Tutor;
        return;  // the tutorial drives the music
    }
    sceneMusic = SceneMusic::Game;
    if (facts && facts->isSingleplay()) {
        chooseTrack();
        GameOfflineMusic(0);
        return;
    }
    // The room decides the track; an arena opened before its room is joined (a headless run) waits for it.
    NetClient& net = NetClient::of(app());
    if (net.InRoom() || net.OfflineMode()) startMatchTrack();
    else StartCoroutine(matchTrackInRoom());
}

// The choice waits along with the playing, because chooseTrack can read "BGM" only inside the room
// and decides just once.
Routine AudioSystem::matchTrackInRoom() {
    co_await WaitUntil{[this] { return NetClient::of(app()).InRoom(); }};
    startMatchTrack();
}

void AudioSystem::startMatchTrack() {
    chooseTrack();
    if (MatchMusicFacts* facts = state(app()).facts) facts->musicSetsMatchLength(MatchLength());
    playTrackOnce(AudioClipIndex());
}

Routine AudioSystem::menuSetUp() {
    ApplyStoredVolumes(app());
    co_await WaitForEndOfFrame{};
    if (AudioSource* m = AudioMusic.get()) m->Play();
}

void AudioSystem::chooseTrack() {
    // MatchLength and startMatchTrack both come here. Without this guard a second call would step
    // on to another track, and the length already given out would belong to the wrong one.
    if (trackChosen_) return;
    trackChosen_ = true;
    auto& st = state(app());
    NetClient& net = NetClient::of(app());
    if (NetRoom* room = net.InRoom() ? net.CurrentRoom() : nullptr) {
        if (const WireValue* bgm = room->CustomProperties().find("BGM")) {
            if (const int32_t* v = bgm->get<int32_t>()) st.audioClipIndex = *v;
            else app().log().write(LogLevel::Warning, "AudioSystem: the room's \"BGM\" is not a whole number; ignored");
        }
    }
    // The track after the room's last one (or after this device's last one), so all peers play the same.
    setAudioClipIndex(st.audioClipIndex == -1 ? 0 : st.audioClipIndex + 1);
}

float AudioSystem::MatchLength() {
    chooseTrack();
    const MusicScore* s = gameTrack(app(), AudioClipIndex());
    if (!s) {
        app().log().write(LogLevel::Warning, "AudioSystem: no game track; the match length is 0");
        return 0;
    }
    // A 200 s track with a 20 s ending gives a match of 180 s.
    return static_cast<float>(s->length() - s->endingLength());
}

void AudioSystem::RememberTrackInRoom() {
    NetClient& net = NetClient::of(app());
    if (!net.InRoom() || !net.IsMasterClient()) return;
    PropertyTable update;
    update.set("BGM", WireValue(static_cast<int32_t>(AudioClipIndex())));
    net.CurrentRoom()->SetCustomProperties(update);
}

void AudioSystem::playTrackOnce(int index) {
    AudioSource* m = AudioMusic.get();
    if (!m || gameThemeAC.empty()) return;
    // Not looped: offlineRotation relies on the source falling silent at the end of the clip to
    // move on.
    setSource(m, gameThemeAC[static_cast<size_t>(std::clamp(index, 0, static_cast<int>(gameThemeAC.size()) - 1))], false);
}

float AudioSystem::MusicTime() const {
    AudioSource* m = AudioMusic.get();
    return m ? m->time : 0.0f;
}

void AudioSystem::setMusicTime(float seconds) {
    AudioSource* m = AudioMusic.get();
    if (!m || !std::isfinite(seconds)) return;
    // The inner max keeps the upper bound from dropping below 0, because std::clamp is undefined
    // when its bounds are reversed.
    m->time = std::clamp(seconds, 0.0f, std::max(0.0f, m->clipLength()));
}

void AudioSystem::ClickViaScript(bool IsSuccess, bool backward) {
    PlaySomeShit(!IsSuccess ? FailClickSound : backward ? SuccessClickToBackSound : SuccessClickSound, 0);
}

void AudioSystem::MoneyUpped() { PlaySomeShit(MoneyUp, 0); }
void AudioSystem::Buy() { PlaySomeShit(BuyTrue, 0); }
void AudioSystem::Award() { PlaySomeShit(AwardSound, 0); }

void AudioSystem::PlaySomeShit(const std::string& clip, float delay, AudioSource* audioSource) {
    // Held as a Ref, so that a delayed sound can find out whether its source still exists when the
    // wait is over.
    Ref<AudioSource> target = audioSource ? audioSource : AudioUI.get();
    if (delay > 0) {
        StartCoroutine(delayed(clip, delay, target));
        return;
    }
    if (AudioSource* s = target.get()) s->PlayOneShot(clip);
}

// Takes the clip by value: the coroutine outlives the call that started it, and a reference could
// dangle by then.
Routine AudioSystem::delayed(std::string clip, float delay, Ref<AudioSource> source) {
    co_await WaitForSeconds{delay};
    if (AudioSource* s = source.get()) s->PlayOneShot(clip);
}

void AudioSystem::TutorialMusicHandle(MusicState musicState) {
    AudioSource* m = AudioMusic.get();
    if (!m) return;
    if (musicState == MusicState::Main1) setSource(m, tutorMainAC, true);
    else if (musicState == MusicState::Outro && !tutorOutroAC.empty()) setSource(m, tutorOutroAC, false);
}

void AudioSystem::GameOfflineMusic(int wave) {
    // Once the rotation runs it plays on; after the end the game-over music is left alone.
    if (ended_ || app().scheduler().isRunning(GameOfflineMusicCorInst)) return;
    AudioSource* m = AudioMusic.get();
    const int n = static_cast<int>(gameThemeAC.size());
    if (!m || n == 0 || wave < 0) return;
    if (wave < n) {
        // A stage whose track is already on the source returns here, so repeated calls do not
        // restart the music.
        if (m->clip == gameThemeAC[static_cast<size_t>(wave)]) return;
        setAudioClipIndex(wave);
        playTrackOnce(wave);
        return;
    }
    // Stages past the tracks start the rotation one further on: with three tracks, stage 3 coming
    // after index 2 wraps to 0 and begins there.
    setAudioClipIndex(AudioClipIndex() + 1);
    GameOfflineMusicCorInst = StartCoroutine(offlineRotation());
}

Routine AudioSystem::offlineRotation() {
    for (;;) {
        playTrackOnce(AudioClipIndex());
        co_await WaitWhile{[this] {
            AudioSource* m = AudioMusic.get();
            return m && m->isPlaying();
        }};
        setAudioClipIndex(AudioClipIndex() + 1 >= static_cast<int>(gameThemeAC.size()) ? 0 : AudioClipIndex() + 1);
        // Gives up the rest of the frame, so a clip that does not start playing cannot keep the
        // loop spinning inside one frame.
        co_await WaitForEndOfFrame{};
        if (!AudioMusic) co_return;
    }
}

void AudioSystem::EndGame() {
    // Comes first, as it would also stop the fades started below. It ends the rotation, which
    // would otherwise put on the next track.
    StopAllCoroutines();
    GameOfflineMusicCorInst = {};
    ended_ = true;
    if (AudioSource* m = AudioMusic.get()) {
        const MusicScore* s = MusicTable::score(app(), m->clip);
        if (s && s->endingLength() > 0) {
            const float endingStart = static_cast<float>(s->length() - s->endingLength());
            // With a 200 s track and a 20 s ending, a position of 150 s jumps to 180 s, while 190
            // s stays.
            if (m->time < endingStart) m->time = endingStart;
        }
        m->loop = false;
        m->playOnAwake = false;
        StartCoroutine(VolumeAnimation(m, m->volume, 0, 15));
    }
    if (AudioSource* over = AudioMusic_1.get()) {
        over->volume = 0;
        setSource(over, gameOverAC, true);
        StartCoroutine(VolumeAnimation(over, 0, 0.5f, 3.5f));
    }
    MixTo(Mood::Normal, 0.5f);
}

Routine AudioSystem::VolumeAnimation(Ref<AudioSource> audioSource, float startVolume, float endVolume,
                                     float animationLength) {
    // Real time, so a paused or slowed game does not hold a fade.
    const double started = app().time().unscaledTime;
    for (;;) {
        AudioSource* s = audioSource.get();
        if (!s) co_return;
        const double elapsed = app().time().unscaledTime - started;
        // Also catches a length of 0 before the division below, and sets the exact end value.
        // Fading from 0 to 0.5 over 3.5 s, the volume is 0.25 at 1.75 s.
        if (elapsed >= animationLength) {
            s->volume = endVolume;
            co_return;
        }
        s->volume = startVolume + (endVolume - startVolume) * static_cast<float>(elapsed / animationLength);
        co_await NextFrame{};
    }
}

}  // namespace bw
