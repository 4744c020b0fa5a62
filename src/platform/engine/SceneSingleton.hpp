#pragma once
#include <memory>

#include "platform/engine/App.hpp"
#include "platform/engine/Component.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Object.hpp"

namespace bw {

// The one T of the current App's scenes (the match manager, the shop, the chat ...), reached through
// T::inst(). The component binds itself in Awake and unbinds in OnDestroy; a later one of the same kind takes
// over, and an instance that is gone reads as null even if it never unbound. T may also be an interface a
// component implements, so a lower folder reads what a higher one provides.
template <class T>
class SceneSingleton {
public:
    // The current App's, or nullptr.
    static T* inst() {
        App* app = App::currentOrNull();
        if (!app) return nullptr;
        const Slot& s = app->state<Slot>();
        return s.life && s.life->alive ? s.instance : nullptr;
    }

protected:
    static void bindInstance(App& app, const Object& owner, T* instance) {
        Slot& s = app.state<Slot>();
        s.instance = instance;
        s.life = owner.life();
    }
    // For one that outlives scene loads: the first binds and its object survives the loads; a later copy
    // (brought by a later scene) destroys its object and never takes over. False for that later copy.
    static bool bindFirstKept(Component& owner, T* instance) {
        if (T* bound = inst(); bound && bound != instance) {
            Destroy(&owner.gameObject());
            return false;
        }
        bindInstance(owner.app(), owner, instance);
        DontDestroyOnLoad(&owner.gameObject());
        return true;
    }
    // False when `instance` was not the bound one (a later one took over).
    static bool unbindInstance(App& app, const T* instance) {
        Slot& s = app.state<Slot>();
        if (s.instance != instance) return false;
        s.instance = nullptr;
        s.life.reset();
        return true;
    }

private:
    struct Slot {
        T* instance = nullptr;
        std::shared_ptr<ObjectLife> life;
    };
};

}  // namespace bw
