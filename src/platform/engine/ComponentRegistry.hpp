#pragma once
#include <map>
#include <string>
#include <string_view>

#include "platform/engine/GameObject.hpp"

namespace bw {

// Component types by the names scene and prefab files use.
class ComponentRegistry {
public:
    using Factory = Component* (*)(GameObject&);

    template <class T>
    void add(std::string name) {
        factories_[std::move(name)] = [](GameObject& g) -> Component* { return g.AddComponent<T>(); };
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
