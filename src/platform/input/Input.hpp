#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/input/KeyCode.hpp"

namespace bw {

class App;

// Keyboard state of one App. The client (or a test) reports presses and releases; game code asks whether a
// key is held, or went down or up in the current frame.
class Input {
public:
    static Input& Of(App& app);

    // Reads of the current App's keyboard, named as game code expects.
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);

    void setKey(KeyCode key, bool down);
    bool held(KeyCode key) const { return valid(key) && keys_[index(key)].held; }
    bool downThisFrame(KeyCode key) const;
    bool upThisFrame(KeyCode key) const;
    void releaseAll();

private:
    struct KeyState {
        bool held = false;
        int64_t downFrame = -1;
        int64_t upFrame = -1;
    };
    static constexpr bool valid(KeyCode k) { return k != KeyCode::None && k < KeyCode::Count; }
    static constexpr size_t index(KeyCode k) { return static_cast<size_t>(k); }
    int64_t frame() const;

    App* app_ = nullptr;
    std::array<KeyState, static_cast<size_t>(KeyCode::Count)> keys_{};
};

}  // namespace bw
