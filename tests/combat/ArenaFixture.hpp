#pragma once
#include <memory>
#include <string>

#include "combat/CyclicSpace.hpp"
#include "combat/CharacterControl.hpp"
#include "content/GameComponents.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/ComponentRegistry.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/ui/Joystick.hpp"

namespace bw::test {

// Every type the arena scene names: it carries its match manager, game data and camera rig.
inline void registerArenaComponents(ComponentRegistry& r) { registerGameComponents(r); }

inline AppConfig arenaConfig(std::string name) {
    AppConfig c;
    c.name = std::move(name);
    c.echoLog = false;
    c.registerComponents = registerArenaComponents;
    return c;
}

// The arena's sticks and edges, found once the scene is loaded.
struct ArenaHandles {
    Joystick* left = nullptr;
    Joystick* right = nullptr;
    CyclicSpace* space = nullptr;
    GameObject* camera = nullptr;

    void find() {
        left = GameObject::Find("Canvas/Left Joystick")->GetComponent<Joystick>();
        right = GameObject::Find("Canvas/Right Joystick")->GetComponent<Joystick>();
        space = CyclicSpace::Instance();
        camera = GameObject::Find("Main Camera");
    }
};

}  // namespace bw::test
