#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Math.hpp"
#include "platform/engine/Object.hpp"
#include "platform/engine/Prefab.hpp"

namespace bw {

class GameObject;

// Authored values of one component in a scene or prefab file. Each read returns false and leaves the
// target untouched when the field is absent; a field of the wrong type logs a warning and is skipped.
// Object references are paths, resolved against the instantiated tree.
class FieldReader {
public:
    virtual ~FieldReader() = default;
    virtual bool has(std::string_view name) const = 0;
    virtual bool read(std::string_view name, bool& out) const = 0;
    virtual bool read(std::string_view name, int& out) const = 0;
    virtual bool read(std::string_view name, int64_t& out) const = 0;
    virtual bool read(std::string_view name, float& out) const = 0;
    virtual bool read(std::string_view name, std::string& out) const = 0;
    virtual bool read(std::string_view name, Vector2& out) const = 0;
    virtual bool read(std::string_view name, Vector3& out) const = 0;
    virtual bool read(std::string_view name, std::vector<int>& out) const = 0;
    virtual bool read(std::string_view name, std::vector<float>& out) const = 0;
    virtual bool read(std::string_view name, std::vector<std::string>& out) const = 0;
    virtual bool read(std::string_view name, std::vector<Vector2>& out) const = 0;
    virtual bool read(std::string_view name, GameObject*& out) const = 0;
    virtual bool read(std::string_view name, std::vector<GameObject*>& out) const = 0;
    virtual bool read(std::string_view name, Prefab& out) const = 0;
    virtual bool read(std::string_view name, std::vector<Prefab>& out) const = 0;

    // A reference to a component T on the referenced object.
    template <class T>
    bool readComponent(std::string_view name, T*& out) const;
    // A scene reference kept as a Ref: the object itself for Ref<GameObject>, else component T on it.
    template <class T>
    bool read(std::string_view name, Ref<T>& out) const;
};

}  // namespace bw
