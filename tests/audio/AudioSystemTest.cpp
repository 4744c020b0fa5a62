/*
 * Drives the audio system through whole scenes and checks which track plays, how loud it is and
 * what length the match is told. Most tests share a fixture that owns one App: it loads a scene,
 * registers the match facts, builds the audio sources and steps a frame, after which the music has
 * been chosen. The current track index belongs to the App and outlives scene loads, so successive
 * arenas in one test continue from each other. The last test runs two networked devices instead,
 * where a room property decides the track.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "audio/AudioSystem.hpp"
#include "platform/audio/AudioClips.hpp"
#include "platform/audio/AudioMixer.hpp"
#include "platform/audio/AudioSource.hpp"
#include "platform/audio/MusicScore.hpp"
#include "platform/audio/MusicTable.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/prefs/Prefs.hpp"
#include "support/NetHarness.hpp"

namespace bw {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Stands in for the match: it answers the system's questions about the mode and records the length
// it is told. The -1 means nothing was told, since a real length is positive.
struct Facts : MatchMusicFacts {
    bool single = false, tutorial = false;
    float timeOfMatch = -1;  // as the music set it
    bool isSingleplay() const override { return single; }
    bool isTutorialMap() const override { return tutorial; }
    void musicSetsMatchLength(float seconds) override { timeOfMatch = seconds; }
};

// The scene's audio system as the arena has it: the system and its sources as children.
AudioSystem* buildAudioSystem() {
    // The tests never assign the system's source fields, so the system has to find these children
    // itself. They are created before the component is added, so they exist whenever it looks.
    GameObject* root = GameObject::Create("AudioSystem");
    for (const char* name : {"AudioUI", "AudioMusic", "AudioMusic_1", "AudioSFX"}) {
        AudioSource* s = GameObject::Create(name, root)->AddComponent<AudioSource>();
        // The prefix catches both AudioMusic and AudioMusic_1, so the game track and the game-over
        // music follow the music volume. The other two sources follow only the master volume.
        s->output = std::string(name).starts_with("AudioMusic") ? "Music" : "UI";
    }
    return root->AddComponent<AudioSystem>();
}

// Reads the length from the track table at the given place in the game rotation, so expectations
// follow the table. at() throws on an index outside the rotation.
float trackLength(App& app, int i) {
    return static_cast<float>(MusicTable::score(app, MusicTable::roles(app).game.at(static_cast<size_t>(i)))->length());
}
float trackEnding(App& app, int i) {
    return static_cast<float>(MusicTable::score(app, MusicTable::roles(app).game.at(static_cast<size_t>(i)))->endingLength());
}

// The scope refers to the App, so app must stay declared before scope: members are built in this
// order and destroyed in reverse.
struct AudioSystemTest : ::testing::Test {
    App app{[] {
        AppConfig c;
        c.name = "phone";
        c.echoLog = false;
        return c;
    }()};
    AppScope scope{app};
    Facts facts;
    AudioSystem* audio = nullptr;

    // A fresh arena scene with the audio system, past its first frame.
    void enterArena(bool single = false, bool tutorial = false) {
        ASSERT_TRUE(app.scenes().loadSceneText(R"({"name": "Arena", "buildIndex": 50, "objects": []})", "test"));
        facts.single = single;
        facts.tutorial = tutorial;
        // Cleared for each arena, or the length told to an earlier match would pass for this
        // one's.
        facts.timeOfMatch = -1;
        NetClient::of(app).setOfflineMode(true);  // playing alone: no room service to wait for
        // The facts must be filled in and registered before the step below, because the first
        // frame picks the music by the mode they report.
        AudioSystem::registerMatch(&facts);
        audio = buildAudioSystem();
        app.Step(kFrame);
    }
    AudioSource& music() { return *audio->AudioMusic.get(); }
    AudioSource& gameOver() { return *audio->AudioMusic_1.get(); }
    // Rounds to the nearest frame, because a float quotient can land just under a whole number and
    // a plain cast would then lose a frame. 0.75 s is 45 frames.
    void stepSeconds(float s) { app.StepFrames(static_cast<int>(std::lround(s / kFrame))); }
};

TEST_F(AudioSystemTest, TheMatchLengthAndHalfMatchMarkComeFromTheTrackTable) {
    ASSERT_EQ(MusicTable::roles(app).game.size(), 3u);
    // The composed tracks: 216 s with a 16 s ending, 205.7 s with 13.7 s, 235 s with 15 s.
    const struct {
        // The match lasts until the ending begins: 216 - 16 = 200, 205.7 - 13.7 = 192, 235 - 15 =
        // 220. The half mark is a value of its own for each track and not simply half of that: the
        // first track has 96, not 100.
        float match, half;
    } expected[] = {{200, 96}, {192, 96}, {220, 100}};
    // The arenas follow one another in the same App, so each takes the track after the one before.
    // The fourth, after the loop, wraps to 0.
    for (int match = 0; match < 3; ++match) {
        enterArena();
        EXPECT_EQ(AudioSystem::AudioClipIndex(), match) << "one track further each match";
        EXPECT_NEAR(audio->MatchLength(), expected[match].match, 1e-3);
        EXPECT_FLOAT_EQ(facts.timeOfMatch, audio->MatchLength()) << "the match was told its length";
        EXPECT_FLOAT_EQ(audio->MatchLength(), trackLength(app, match) - trackEnding(app, match));
        EXPECT_NEAR(AudioSystem::HalfMatchTime(), expected[match].half, 1e-3);
        EXPECT_FLOAT_EQ(audio->gameHalfMatchTime.at(static_cast<size_t>(match)), AudioSystem::HalfMatchTime());
        EXPECT_EQ(music().clip, audio->gameThemeAC.at(static_cast<size_t>(match)));
        EXPECT_TRUE(music().isPlaying());
        EXPECT_FALSE(music().loop);
    }
    enterArena();
    EXPECT_EQ(AudioSystem::AudioClipIndex(), 0) << "past the last track the first comes again";
}

TEST_F(AudioSystemTest, TheClipIndexTakesOnlyTrackNumbers) {
    EXPECT_EQ(AudioSystem::AudioClipIndex(), -1) << "no track before the first match";
    const struct {
        int written, stored;
    } cases[] = {{0, 0}, {2, 2}, {1, 1}, {3, 0}, {-1, 0}, {-7, 0}, {1000000, 0}};
    // An index out of range becomes 0; it is neither clamped nor wrapped. Clamping would turn 3
    // into 2, and a remainder by three tracks would turn 1000000 into 1.
    for (auto c : cases) {
        AudioSystem::setAudioClipIndex(c.written);
        EXPECT_EQ(AudioSystem::AudioClipIndex(), c.stored) << c.written;
    }
    AudioSystem::setAudioClipIndex(2);
    // The mark follows the stored index at once, even with no arena loaded and no audio system
    // built.
    EXPECT_NEAR(AudioSystem::HalfMatchTime(), 100, 1e-3);
}

TEST_F(AudioSystemTest, StoredVolumesAreAppliedAsDecibels) {
    AudioMixer& mixer = AudioMixer::of(app);
    AudioSystem::ApplyStoredVolumes(app);
    // Starts at a value that is not expected, so a read that left it untouched could not pass for
    // 0 dB.
    float db = 1;
    ASSERT_TRUE(mixer.GetFloat("MasterVolume", db));
    EXPECT_FLOAT_EQ(db, 0) << "MasterVolume defaults to 1";
    ASSERT_TRUE(mixer.GetFloat("MusicVolume", db));
    EXPECT_NEAR(db, -6.0206, 1e-3) << "MusicVolume defaults to 0.5";

    // Decibels are 20 * log10(volume): 0.25 gives -12.04, and the floor of 0.0001 gives -80. The
    // floor applies only to the mixer; the preference keeps the volume limited to 0 to 1, so -3 is
    // stored as 0.
    const struct {
        const char* key;
        float value, decibels, stored;
    } cases[] = {
        {"MusicVolume", 0, -80, 0},  // clamped to 0.0001, never minus infinity
        {"MusicVolume", 1, 0, 1},
        {"MasterVolume", 0.25f, -12.0412f, 0.25f},
        {"MasterVolume", 1.5f, 0, 1},  // out of range: the slider's end
        {"MasterVolume", -3, -80, 0},
    };
    for (auto c : cases) {
        AudioSystem::ChangeVolume(app, c.key, c.value);
        ASSERT_TRUE(mixer.GetFloat(c.key, db));
        EXPECT_NEAR(db, c.decibels, 1e-3) << c.key << " " << c.value;
        EXPECT_FLOAT_EQ(app.prefs().GetFloat(c.key, -1), c.stored) << c.key << " " << c.value;
    }
    // Relies on the table above having last stored 1 for the music volume, which is the value that
    // must survive.
    AudioSystem::ChangeVolume(app, "MusicVolume", std::nanf(""));
    EXPECT_FLOAT_EQ(app.prefs().GetFloat("MusicVolume", -1), 1) << "not a number keeps the stored value";
    EXPECT_TRUE(app.log().contains("is not a number"));

    // What the client plays: a music source is scaled by Music and Master, an interface sound by Master only.
    AudioSystem::ChangeVolume(app, "MasterVolume", 0.5f);
    AudioSystem::ChangeVolume(app, "MusicVolume", 0.5f);
    // Gains multiply along the path: 0.5 for music times 0.5 for master is 0.25.
    EXPECT_NEAR(mixer.groupGain("Music"), 0.25f, 1e-4);
    EXPECT_NEAR(mixer.groupGain("UI"), 0.5f, 1e-4);
    AudioSystem::ChangeVolume(app, "MusicVolume", 0);
    // Volume 0 is true silence here, although the mixer parameter itself stops at -80 dB, which
    // alone would still leave a tiny gain.
    EXPECT_FLOAT_EQ(mixer.groupGain("Music"), 0);
    // The stored values survive into the next start-up's mixer.
    AudioSystem::ApplyStoredVolumes(app);
    ASSERT_TRUE(mixer.GetFloat("MasterVolume", db));
    EXPECT_NEAR(db, -6.0206, 1e-3);
    EXPECT_FALSE(mixer.SetFloat("NoSuchVolume", 0));
}

TEST_F(AudioSystemTest, TheMenuAppliesTheStoredVolumesThenPlaysItsMusic) {
    // Stored before the system exists, so -20 dB below, which is 20 * log10(0.1), can only come
    // from the menu's own start-up.
    app.prefs().SetFloat("MusicVolume", 0.1f);
    ASSERT_TRUE(app.scenes().loadSceneText(R"({"name": "Menu", "buildIndex": 0, "objects": []})", "test"));
    GameObject* root = GameObject::Create("AudioSystem");
    AudioSource* m = GameObject::Create("AudioMusic", root)->AddComponent<AudioSource>();
    m->clip = "tutor_intro";
    AudioSystem* menu = root->AddComponent<AudioSystem>();
    // Has to be set before the first step, where the system starts the menu's music. This scene
    // has only the one music source, so the system must also start without the others.
    menu->mainMenu = true;
    app.Step(kFrame);
    float db = 0;
    ASSERT_TRUE(AudioMixer::of(app).GetFloat("MusicVolume", db));
    EXPECT_NEAR(db, -20, 1e-3);
    EXPECT_TRUE(m->isPlaying());
    EXPECT_EQ(m->clip, "tutor_intro");
    EXPECT_EQ(AudioSystem::AudioClipIndex(), -1) << "the menu chooses no game track";
}

TEST_F(AudioSystemTest, SnapshotsMoveTheMixOverRealTime) {
    AudioMixer& mixer = AudioMixer::of(app);
    EXPECT_EQ(mixer.snapshot(), "normal");
    app.time().timeScale = 0;  // a paused game still moves its mix
    AudioSystem::MixTo(AudioSystem::Mood::FreezeTime, 1.5f);
    EXPECT_EQ(mixer.snapshot(), "inFreezeTime");
    stepSeconds(0.75f);
    // Halfway through the 1.5 s the level is halfway in decibels: -9 * 0.75 / 1.5 = -4.5. The
    // tolerance allows for a frame or so.
    EXPECT_NEAR(mixer.groupDecibels("Music"), -4.5f, 0.2f);
    EXPECT_TRUE(mixer.transitioning());
    stepSeconds(0.8f);
    EXPECT_FLOAT_EQ(mixer.groupDecibels("Music"), -9);
    EXPECT_FLOAT_EQ(mixer.groupDecibels("SFX"), -5);
    // Interrupting a transition starts from where the mix is, not from the snapshot before.
    AudioSystem::MixTo(AudioSystem::Mood::AlmostDead, 1.5f);
    EXPECT_FLOAT_EQ(mixer.groupDecibels("Music"), -9);
    stepSeconds(1.5f);
    EXPECT_FLOAT_EQ(mixer.groupDecibels("Music"), -7);
    EXPECT_FLOAT_EQ(mixer.groupDecibels("SFX"), 2);
    AudioSystem::MixTo(AudioSystem::Mood::Normal, 0.5f);
    stepSeconds(0.55f);
    EXPECT_EQ(mixer.snapshot(), "normal");
    EXPECT_FLOAT_EQ(mixer.groupDecibels("Music"), 0);
    // An unknown snapshot is refused with false and a log line, and the current mix stays as it
    // was.
    EXPECT_FALSE(mixer.TransitionTo("party", 1));
    EXPECT_EQ(mixer.snapshot(), "normal");
    EXPECT_TRUE(app.log().contains("no snapshot \"party\""));
}

TEST_F(AudioSystemTest, SinglePlayFollowsTheStageThenRotatesWithoutPause) {
    enterArena(/*single=*/true);
    EXPECT_EQ(music().clip, "theme_0");
    EXPECT_EQ(AudioSystem::AudioClipIndex(), 0);
    EXPECT_EQ(facts.timeOfMatch, -1) << "single play has no time limit to set";
    // The play count tells a track left running from the same track started again, which the clip
    // name alone would not show.
    const int plays = music().playCount();
    audio->GameOfflineMusic(0);
    EXPECT_EQ(music().playCount(), plays) << "the stage's track already plays";
    audio->GameOfflineMusic(1);
    EXPECT_EQ(music().clip, "theme_1");
    EXPECT_EQ(AudioSystem::AudioClipIndex(), 1);
    // A stage's track that ends before the next stage leaves silence.
    music().time = music().clipLength() - 0.01f;
    // The track was moved to 0.01 s before its end, less than a frame of about 0.017 s, so the
    // first of these frames already runs past it.
    app.StepFrames(3);
    EXPECT_FALSE(music().isPlaying());
    // Stage 6 with three tracks: one track further, and then round and round.
    audio->GameOfflineMusic(6);
    // A stage beyond the last track moves one on from the current track, here from 1 to 2. It does
    // not take the remainder of the stage number, which would give 0 for stage 6.
    EXPECT_EQ(AudioSystem::AudioClipIndex(), 2);
    EXPECT_EQ(music().clip, "theme_2");
    EXPECT_TRUE(music().isPlaying());
    for (const char* next : {"theme_0", "theme_1", "theme_2", "theme_0"}) {
        music().time = music().clipLength() - 0.01f;
        app.StepFrames(3);  // the track ends, a frame's end passes, the next starts
        EXPECT_EQ(music().clip, next);
        EXPECT_TRUE(music().isPlaying()) << next;
        EXPECT_LT(music().time, 0.1f) << next;
    }
    const std::string playing = music().clip;
    // Stage 2 has a track of its own, theme_2, so this would change the clip if the rotation did
    // not take precedence.
    audio->GameOfflineMusic(2);
    audio->GameOfflineMusic(7);
    EXPECT_EQ(music().clip, playing) << "once the rotation runs, stage changes leave it alone";
    EXPECT_EQ(AudioSystem::AudioClipIndex(), 0);
}

TEST_F(AudioSystemTest, TheTutorialMapPlaysWhatTheTutorialAsksFor) {
    enterArena(/*single=*/false, /*tutorial=*/true);
    EXPECT_EQ(audio->sceneMusic, AudioSystem::SceneMusic::Tutor);
    EXPECT_FALSE(music().isPlaying()) << "no game track on the tutorial map";
    EXPECT_EQ(AudioSystem::AudioClipIndex(), -1);
    using S = AudioSystem::MusicState;
    const struct {
        S state;
        const char* clip;
        bool loop, plays;
    } steps[] = {
        {S::Intro, "", false, false},  {S::Main1, "tutor_main", true, true}, {S::Main2, "tutor_main", true, true},
        {S::Transition, "tutor_main", true, true}, {S::Outro, "tutor_outro", false, true},
    };
    for (auto s : steps) {
        // The states run in sequence on one source, so each row also checks what the previous one
        // left behind: the outro has to switch off the loop that the main part switched on.
        audio->TutorialMusicHandle(s.state);
        app.Step(kFrame);
        EXPECT_EQ(music().clip, s.clip) << static_cast<int>(s.state);
        EXPECT_EQ(music().loop, s.loop) << static_cast<int>(s.state);
        EXPECT_EQ(music().isPlaying(), s.plays) << static_cast<int>(s.state);
    }
    // The main loop wraps around instead of ending.
    audio->TutorialMusicHandle(S::Main1);
    // Within the two frames the position passes the end. A looping source then carries on from
    // near 0, where one that does not loop would have stopped.
    music().time = music().clipLength() - 0.005f;
    app.StepFrames(2);
    EXPECT_TRUE(music().isPlaying());
    EXPECT_LT(music().time, 0.1f);
}

TEST_F(AudioSystemTest, TheEndOfTheMatchJumpsToTheEndingAndCrossFadesInRealTime) {
    enterArena();
    ASSERT_EQ(music().clip, "theme_0");
    // Not 1, so the fade is seen to start from the volume the source has at that moment.
    music().volume = 0.8f;
    music().time = 50;
    // Leaves the mix in another mood, so that the return to normal below is EndGame's doing.
    AudioMixer::of(app).TransitionTo("almostDead", 0);
    app.time().timeScale = 0.3f;  // the end-of-match slow motion does not slow the fades
    audio->EndGame();
    EXPECT_FLOAT_EQ(music().time, 200) << "jumped to the ending section";
    EXPECT_FALSE(music().loop);
    EXPECT_EQ(gameOver().clip, "gameover");
    EXPECT_TRUE(gameOver().loop);
    EXPECT_TRUE(gameOver().isPlaying());
    EXPECT_FLOAT_EQ(gameOver().volume, 0);
    EXPECT_EQ(AudioMixer::of(app).snapshot(), "normal");
    // The game-over music rises to 0.5 in about 3.5 s and the track falls to 0 in 15 s, so at 1.75
    // s they stand at 0.25 and about 0.71. Slowed by the time scale, only about 0.53 s would have
    // counted.
    stepSeconds(1.75f);
    EXPECT_NEAR(gameOver().volume, 0.25f, 0.01f);
    EXPECT_NEAR(music().volume, 0.8f * (1 - 1.75f / 15), 0.01f);
    stepSeconds(1.8f);
    EXPECT_FLOAT_EQ(gameOver().volume, 0.5f);
    // Brings the total to 15.55 s, just past the longer fade. After it no coroutine may be left
    // running.
    stepSeconds(12);
    EXPECT_FLOAT_EQ(music().volume, 0);
    EXPECT_TRUE(gameOver().isPlaying()) << "the game-over music loops on";
    EXPECT_EQ(app.scheduler().activeCount(), 0u);

    // A match that ends inside the ending keeps the music where it is.
    enterArena();
    ASSERT_EQ(music().clip, "theme_1");
    // Two seconds into the ending, which is 194 s for this track. A jump to the ending's start
    // would put it back to 192.
    const float inEnding = trackLength(app, 1) - trackEnding(app, 1) + 2;
    music().time = inEnding;
    audio->EndGame();
    EXPECT_FLOAT_EQ(music().time, inEnding);
}

TEST_F(AudioSystemTest, SinglePlayEndsForGood) {
    enterArena(/*single=*/true);
    // Stage 6 starts the endless rotation, so there is a coroutine for EndGame to stop. Left
    // running, it would start another track once this one ended.
    audio->GameOfflineMusic(6);
    audio->EndGame();
    EXPECT_FALSE(app.scheduler().isRunning(audio->GameOfflineMusicCorInst));
    const std::string clip = music().clip;
    const int plays = music().playCount();
    audio->GameOfflineMusic(0);
    EXPECT_EQ(music().clip, clip) << "a stage change after the end brings no game track back";
    EXPECT_EQ(music().playCount(), plays);
}

TEST_F(AudioSystemTest, InterfaceSoundsPlayOnTheInterfaceSource) {
    enterArena();
    AudioSource& ui = *audio->AudioUI.get();
    const struct {
        bool success, backward;
        const char* clip;
    } clicks[] = {{false, false, "FailClick"}, {false, true, "FailClick"}, {true, true, "SuccessClickBack"},
                  {true, false, "SuccessClick"}};
    // A failed click sounds the same in both directions; the backward flag matters only on
    // success.
    for (auto c : clicks) {
        audio->ClickViaScript(c.success, c.backward);
        EXPECT_EQ(ui.lastOneShot(), c.clip);
    }
    audio->MoneyUpped();
    EXPECT_EQ(ui.lastOneShot(), "MoneyUp");
    audio->Buy();
    EXPECT_EQ(ui.lastOneShot(), "BuyTrue");
    audio->Award();
    EXPECT_EQ(ui.lastOneShot(), "Award");
    // Every named interface sound is a composed or tabled clip with a length.
    for (const std::string* clip : {&audio->MoneyUp, &audio->BuyTrue, &audio->SuccessClickSound, &audio->SuccessClickToBackSound,
                                    &audio->FailClickSound, &audio->HoverSound, &audio->AwardSound, &audio->HPIncreasedSound,
                                    &audio->PistolDraw, &audio->PistolHolster, &audio->ARDraw, &audio->ARHolster})
        EXPECT_GT(AudioClips::length(app, *clip), 0) << *clip;

    // A delayed sound waits in game time, on the source it was given.
    AudioSource& sfx = *audio->AudioSFX.get();
    const int shots = sfx.oneShotCount();
    audio->PlaySomeShit("HealthUp", 0.3f, &sfx);
    EXPECT_EQ(sfx.oneShotCount(), shots);
    stepSeconds(0.2f);
    EXPECT_EQ(sfx.oneShotCount(), shots);
    // With the 0.2 s above this makes 0.35 s, past the 0.3 s delay, so exactly one sound has been
    // added.
    stepSeconds(0.15f);
    EXPECT_EQ(sfx.oneShotCount(), shots + 1);
    EXPECT_EQ(sfx.lastOneShot(), "HealthUp");
    // Without a source the sound goes to the interface one, and with no delay it plays within the
    // call, before any step.
    audio->PlaySomeShit("Hover", 0);
    EXPECT_EQ(ui.lastOneShot(), "Hover");
}

// Every peer of a room plays the track after the room's last one, whenever it joined, and so counts the same
// match length; the master keeps the track in the room for the next match.
TEST(AudioSystemRoom, PeersPlayTheTrackAfterTheRoomsLastOne) {
    test::NetHarness h;
    h.addDevice("Alpha");
    h.addDevice("Bravo");
    RoomOptions o = test::NetHarness::defaultRoom();
    // The room remembers track 0, so both devices are expected to play track 1.
    o.CustomRoomProperties.set("BGM", WireValue(int32_t{0}));
    ASSERT_TRUE(h.connect(0));
    ASSERT_TRUE(h.createRoom(0, "room", o));
    auto arena = [&](size_t i) {
        AppScope s(h.device(i));
        // EXPECT rather than ASSERT, because ASSERT may only be used in a function that returns
        // nothing, and this lambda returns the system.
        EXPECT_TRUE(h.device(i).scenes().loadSceneText(R"({"name": "Arena", "buildIndex": 50, "objects": []})", "test"));
        return buildAudioSystem();
    };
    AudioSystem* alpha = arena(0);
    // Bravo's arena opens before Bravo is in the room: its music waits for the room's word.
    AudioSystem* bravo = arena(1);
    h.step(30);
    EXPECT_FALSE(bravo->AudioMusic->isPlaying());
    {
        // The static calls answer for the App in scope, so each device has to be entered before
        // its index is read.
        AppScope s(h.device(1));
        EXPECT_EQ(AudioSystem::AudioClipIndex(), -1);
    }
    ASSERT_TRUE(h.connect(1));
    ASSERT_TRUE(h.joinRoom(1, "room"));
    h.step(2);
    float lengths[2];
    for (size_t i = 0; i < 2; ++i) {
        AppScope s(h.device(i));
        EXPECT_EQ(AudioSystem::AudioClipIndex(), 1) << i;
        lengths[i] = (i == 0 ? alpha : bravo)->MatchLength();
        EXPECT_EQ((i == 0 ? alpha : bravo)->AudioMusic->clip, "theme_1") << i;
    }
    EXPECT_FLOAT_EQ(lengths[0], lengths[1]);
    EXPECT_NEAR(lengths[0], 192, 1e-3);

    for (size_t i = 0; i < 2; ++i) {
        AppScope s(h.device(i));
        (i == 0 ? alpha : bravo)->RememberTrackInRoom();  // only the master client writes
    }
    // Gives the master's write time to reach the other peer before both copies of the room's
    // properties are read.
    h.step(5);
    for (size_t i = 0; i < 2; ++i) {
        int32_t bgm = -1;
        ASSERT_TRUE(h.client(i).CurrentRoom()->CustomProperties().tryGet("BGM", bgm));
        EXPECT_EQ(bgm, 1) << i;
    }
    // A "BGM" of another type is refused and the device goes on from its own last track.
    AppScope s(h.device(1));
    PropertyTable bad;
    bad.set("BGM", WireValue(std::string("two")));
    // Put straight into the table Bravo's client holds, in place of the whole number 1 that was
    // there.
    h.client(1).CurrentRoom()->CustomProperties().merge(bad);
    h.device(1).scenes().loadSceneText(R"({"name": "Arena", "buildIndex": 50, "objects": []})", "test");
    AudioSystem* again = buildAudioSystem();
    h.device(1).Step(kFrame);
    // Bravo last played track 1, so it goes on to 2 by its own count.
    EXPECT_EQ(AudioSystem::AudioClipIndex(), 2);
    EXPECT_EQ(again->AudioMusic->clip, "theme_2");
    EXPECT_TRUE(h.device(1).log().contains("\"BGM\" is not a whole number"));
}

}  // namespace
}  // namespace bw
