#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.hpp"
#include "platform/engine/Object.hpp"
#include "platform/engine/SceneSingleton.hpp"

namespace bw {

class App;
class AudioSource;

// What the music and the arena's match tell each other. The match manager registers itself, since it lives
// in a folder above this one.
class MatchMusicFacts {
public:
    virtual ~MatchMusicFacts() = default;
    virtual bool isSingleplay() const = 0;
    virtual bool isTutorialMap() const = 0;
    // Online, the chosen track sets the match length at the arena's first frame.
    virtual void musicSetsMatchLength(float seconds) = 0;
};

// The music and the interface sounds of a scene (one per scene, reached through inst()). Online the game
// music defines the match: the chosen track's length minus its ending section is the match length, its
// half-match mark times the boss, and the end of the match jumps it to its ending. In single play the music
// follows the difficulty stage, on the tutorial map the tutorial. The tracks, their marks and every clip's
// length come from the music table (MusicTable), so every device and the headless runner agree on them.
class AudioSystem : public Component, public SceneSingleton<AudioSystem> {
public:
    enum class SceneMusic : uint8_t { Game = 0, Tutor = 1 };
    enum class MusicState : uint8_t { Intro = 0, Main1 = 1, Main2 = 2, Transition = 3, Outro = 4 };
    enum class Mood : uint8_t { Normal, FreezeTime, AlmostDead };

    // Index of the current game track: -1 until the first match, kept for as long as the App runs. Writing a
    // value outside [0, number of tracks) stores 0.
    static int AudioClipIndex();
    static void setAudioClipIndex(int value);
    // The play position of the current track's half-match mark, the index clamped into the tracks.
    static float HalfMatchTime();
    static void registerMatch(MatchMusicFacts* facts);
    static void unregisterMatch(MatchMusicFacts* facts);

    // The device store's volumes and their mixer parameters of the same names.
    static constexpr const char* kMasterVolume = "MasterVolume";
    static constexpr const char* kMusicVolume = "MusicVolume";
    static float StoredVolume(App& app, std::string_view key);
    // Sets the mixer parameter `key` to 20·log10(v) dB, v clamped to [0.0001, 1], and stores v under `key`.
    static void ChangeVolume(App& app, std::string_view key, float v);
    // Applies both stored volumes to the mixer (start-up, the menu's first frame).
    static void ApplyStoredVolumes(App& app);
    // Moves the mix to a mood's snapshot over `seconds` of real time (works without an instance too).
    static void MixTo(Mood mood, float seconds);

    // Scene settings.
    bool mainMenu = false;  // the menu's set-up (volumes, then the source's own clip) instead of an arena's
    Ref<AudioSource> AudioUI, AudioMusic, AudioMusic_1, AudioSFX, AudioSFX_PointsCollecting, AudioSFX_MoneyCollecting;
    std::string normal = "normal", inFreezeTime = "inFreezeTime", almostDead = "almostDead";
    std::string MoneyUp = "MoneyUp", BuyTrue = "BuyTrue", SuccessClickSound = "SuccessClick",
                SuccessClickToBackSound = "SuccessClickBack", FailClickSound = "FailClick", HoverSound = "Hover",
                AwardSound = "Award", HPIncreasedSound = "HealthUp", PistolDraw = "PistolDraw",
                PistolHolster = "PistolHolster", ARDraw = "ARDraw", ARHolster = "ARHolster";

    // From the music table at Awake.
    std::string gameOverAC, tutorIntroAC, tutorMainAC, tutorOutroAC;
    std::vector<std::string> gameThemeAC;
    std::vector<float> gameHalfMatchTime, gameEndingMatchTime;

    SceneMusic sceneMusic = SceneMusic::Game;
    CoroutineHandle GameOfflineMusicCorInst;

    void ClickViaScript(bool IsSuccess, bool backward);
    void MoneyUpped();
    void Buy();
    void Award();
    // Plays `clip` once on `audioSource` (AudioUI when null) after `delay` seconds of game time.
    void PlaySomeShit(const std::string& clip, float delay, AudioSource* audioSource = nullptr);
    void TutorialMusicHandle(MusicState musicState);
    void GameOfflineMusic(int wave);
    // The end of a match: the track jumps to its ending (unless already in it) and fades out over 15 s while
    // the game-over music fades in over 3.5 s; the mix returns to normal.
    void EndGame();
    Routine VolumeAnimation(Ref<AudioSource> audioSource, float startVolume, float endVolume, float animationLength);

    // The online match length: the chosen track's length minus its ending section. The match manager reads
    // it at the start of the arena; the track is chosen on the first call or on the first frame.
    float MatchLength();
    // On the master client, keeps the track now playing in the room's "BGM", so the room's next match plays the
    // following one.
    void RememberTrackInRoom();
    // The music's play position, seconds (the match manager keeps it at the elapsed match time).
    float MusicTime() const;
    void setMusicTime(float seconds);

    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void chooseTrack();
    void startMatchTrack();
    Routine matchTrackInRoom();
    void playTrackOnce(int index);
    Routine menuSetUp();
    Routine offlineRotation();
    Routine delayed(std::string clip, float delay, Ref<AudioSource> source);

    bool trackChosen_ = false;
    bool ended_ = false;
};

}  // namespace bw
