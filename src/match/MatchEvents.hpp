#pragma once
#include <functional>
#include <string>

namespace bw {

// What the match tells the chat, the loading overlay and the menus above it (raised with raiseEvent, heard
// through events<E>(app)).

// A line of the match's own in the chat of this device only (players entering and leaving).
struct MatchChatLine {
    std::string sender;
    std::string text;
};

// The loading screen is to be shown (reconnecting) or hidden again.
struct MatchLoadingScreen {
    bool shown = false;
};

// The leave button asks to be sure first: `yes` leaves.
struct MatchLeaveConfirmation {
    std::function<void()> yes;
};

// Leaving the arena started (1 the player chose to, 2 joining failed or the end screen's leave).
struct MatchLeaving {
    int version = 0;
};

}  // namespace bw

namespace bw {

// The match is over on this device and its rewards are banked (the play-next vote and the end screen's caption
// start on it).
struct GameIsEnded {
    bool winner = false;
};

}  // namespace bw
