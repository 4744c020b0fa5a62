#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Math.hpp"

namespace bw {

struct FieldsData;  // the authored JSON of one component, kept opaque to keep JSON out of headers

struct ComponentSpec {
    std::string type;
    std::shared_ptr<const FieldsData> fields;
};

// One object of a scene or prefab file, parsed and checked once.
struct ObjectSpec {
    std::string name;
    bool active = true;
    int layer = 0;
    std::string tag = "Untagged";
    Vector3 position{};
    float rotation = 0;
    Vector3 scale{1, 1, 1};
    // Instance of another prefab: then name, transform, active, layer and tag override the prefab's, and each of
    // `components` lays its fields over the prefab root's component of the same type (one per type, in order).
    std::string prefab;
    bool hasLayer = false, hasTag = false, hasScale = false, hasActive = false, hasName = false;
    std::vector<ComponentSpec> components;
    std::vector<ObjectSpec> children;
    std::string source;  // file it came from, for messages
};

struct SceneSpec {
    std::string name;
    int buildIndex = -1;
    std::vector<ObjectSpec> objects;
};

// Parse results: on failure, `error` names the file and where it broke.
struct ParseError {
    std::string message;
};

std::optional<SceneSpec> parseSceneFile(const std::filesystem::path& file, ParseError& err);
std::optional<ObjectSpec> parsePrefabFile(const std::filesystem::path& file, ParseError& err);
std::optional<SceneSpec> parseSceneText(std::string_view text, const std::string& source, ParseError& err);
// The fields of `over` laid over those of `base`: a field named in both takes the value of `over`.
ComponentSpec overlayFields(const ComponentSpec& base, const ComponentSpec& over);
// Reads only the name and build index of a scene file.
bool peekSceneHeader(const std::filesystem::path& file, std::string& name, int& buildIndex, ParseError& err);

}  // namespace bw

#include <functional>
#include <string_view>

#include "platform/engine/Prefab.hpp"

namespace bw {
class Component;
class GameObject;

struct RefResolver {
    std::function<GameObject*(std::string_view path)> object;
    std::function<Prefab(std::string_view name)> prefab;
};

// Hands a component its authored fields; warns about fields the component did not read, naming the file
// (`source`), the object's path and the component type.
void deserializeComponent(Component& c, const ComponentSpec& spec, const RefResolver& resolver, const std::string& source);
}  // namespace bw
