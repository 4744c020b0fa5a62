#pragma once
#include <string>

#include "driver/RoomJoin.hpp"

namespace bw {

class App;

// A deathmatch on a room server in place of the practice match: the arena's match manager runs it (it brings
// the soldier once the client is in the room, and rejoins after a lost connection while the room keeps the
// place), and the client walks into the named room, making it when it does not exist yet.
class OnlineMatch {
public:
    OnlineMatch(App& app, std::string server, std::string room, std::string nickname);

    // Sets the arena up and starts connecting. False, with the reason logged, when it cannot.
    bool start();
    // Once a frame, before the App's step.
    void update();
    // Not in the room: connecting, or rejoining a server that may be gone.
    bool waiting() const;

private:
    void enter();

    App& app_;
    std::string server_, room_, nickname_;
    driver::RoomJoin join_;
};

}  // namespace bw
