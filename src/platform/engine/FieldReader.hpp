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
    virtual bool read(std::string_view name, std::vector<int64_t>& out) const = 0;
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

    // Reads each of `fields` from the field named in `names` ("a, b, c") at its place; see BW_READ_FIELDS.
    template <class... T>
    void readEach(std::string_view names, T&... fields) const {
        (read(nextName(names), fields), ...);
    }

private:
    static std::string_view nextName(std::string_view& names) {
        size_t comma = names.find(',');
        std::string_view name = names.substr(0, comma);
        names = comma == std::string_view::npos ? std::string_view{} : names.substr(comma + 1);
        while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        return name;
    }
};

// Members authored under their own names: BW_READ_FIELDS(f, speed, legSeconds) reads "speed" into speed and
// "legSeconds" into legSeconds, so a field's name in the files and the member cannot drift apart.
#define BW_READ_FIELDS(reader, ...) (reader).readEach(#__VA_ARGS__, __VA_ARGS__)

}  // namespace bw
