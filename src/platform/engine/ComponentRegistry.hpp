#pragma once
#include <array>
#include <map>
#include <string>
#include <string_view>

#include "platform/engine/GameObject.hpp"
#include "platform/engine/Log.hpp"

namespace bw {

// Component types by the names scene and prefab files use. Each folder registers its own types once; a
// second registration of a name is a mistake (two types would claim one name in the files), so it is refused
// and logged and the first stays.
class ComponentRegistry {
public:
    using Factory = Component* (*)(GameObject&);

    template <class T>
    bool add(std::string name) {
        auto [it, added] = factories_.try_emplace(std::move(name), nullptr);
        if (!added) {
            Log::Error("ComponentRegistry: the component type \"{}\" is registered already; the second registration "
                       "is refused",
                       it->first);
            return false;
        }
        it->second = [](GameObject& g) -> Component* { return g.AddComponent<T>(); };
        return true;
    }
    // Several types at once, each under the name at its place in `names`; false if any was refused.
    template <class... T>
    bool addAll(const std::array<std::string_view, sizeof...(T)>& names) {
        size_t i = 0;
        bool all = true;
        ((all = add<T>(std::string(names[i++])) && all), ...);
        return all;
    }
    // nullptr for an unknown type name.
    Component* create(std::string_view typeName, GameObject& onto) const {
        auto it = factories_.find(typeName);
        return it == factories_.end() ? nullptr : it->second(onto);
    }
    bool has(std::string_view typeName) const { return factories_.find(typeName) != factories_.end(); }

private:
    std::map<std::string, Factory, std::less<>> factories_;
};

}  // namespace bw
