#pragma once
#include <string>

#include "platform/engine/Component.hpp"
#include "platform/engine/Routine.hpp"
#include "platform/net/NetTypes.hpp"

namespace bw {

class App;

// Single play: the room service's offline layer, its "Offline room", and the survival arena played in it.
// Lives on an object of its own that survives the scene load and goes once the arena is there.
class SinglePlay : public Component {
public:
    static constexpr std::string_view kArena = "Offline_0";

    // The scene loaded once the room is there; empty when the arena is already loaded (it waits for its room).
    std::string scene{kArena};

    // Starts single play on this App's client: offline layer, room, then `scene`.
    static SinglePlay* begin(App& app, std::string scene);
    // The offline room as created: invisible, closed, 70 s keep-times, the match's five properties.
    static RoomOptions offlineRoomOptions(App& app);

protected:
    void Start() override;

private:
    Routine run();
};

}  // namespace bw
