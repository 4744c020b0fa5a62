#pragma once
#include <string>
#include <vector>

#include "platform/engine/Component.hpp"
#include "platform/engine/Events.hpp"
#include "platform/engine/Object.hpp"
#include "platform/engine/Routine.hpp"
#include "platform/engine/SceneSingleton.hpp"
#include "platform/ui/Text.hpp"

namespace bw {

class App;

// The end screen's vote to play on together: each player presses the button, a 30 s countdown runs, and the
// master client moves the whole room to a fresh arena when everyone voted, or at the end of the countdown
// when someone did. Who did not vote by then leaves the room. Alone, the button restarts the offline arena.
class PlayNextSystem : public Component, public SceneSingleton<PlayNextSystem> {
public:
    using SceneSingleton<PlayNextSystem>::inst;
    static constexpr float secondsToWait = 30;
    static constexpr int kArenas = 6;

    Ref<Text> timerText;
    Ref<GameObject> playNextBtn;
    double waitStartTime = 0;
    bool counting = false;

    // Players in the room whose "PLAYER_WANNA_PLAY_NEXT" is present and true.
    static int PlayersReadyCount(App& app);
    // The arenas the next match may be in: every arena but the current one and the one before it, of those
    // this build has.
    static std::vector<int> Candidates(App& app, int current, int beforeLast);
    void WaitForPlayNext(bool winner);
    void OnPlayNextButton();
    void PlayNext();

    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    Routine Countdown();
    void setButtonInteractable(bool on);
    bool buttonInteractable() const;
    Subscription onEnded_;
};

}  // namespace bw
