/*
 * Turns the JSON text of scenes and prefabs into spec trees, and later hands a component's saved
 * fields to its Deserialize. A file is read and parsed to a JSON document, then parseObject walks
 * each object and its children, throwing on the first bad value; the public parse functions catch
 * that and return nullopt with a message. Component fields are not checked at this stage: they are
 * kept as JSON in the ComponentSpec, since just the component knows their types.
 * deserializeComponent reads them through a JsonFieldReader, where a bad or unknown field costs a
 * warning and the load goes on.
 */
#include "platform/engine/SceneFile.hpp"

#include <algorithm>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/Component.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/JsonRead.hpp"
#include "platform/engine/Log.hpp"

namespace bw {

using json = nlohmann::json;

// The JSON object of one component without its "type" key. Specs hold it by shared pointer, so
// overlayFields builds a new one instead of changing one that another spec may share.
struct FieldsData {
    json fields;
};

namespace {

// Thrown while a spec is built and caught in parseSceneText and parsePrefabFile, which add the
// source name. `where` is the path to the bad value, such as objects[2].children[0].layer.
struct SpecError {
    std::string where;
    std::string what;
};

// Reads into a local first, so `out` is untouched on failure. With two numbers z comes from the
// fresh Vector3, not from what `out` held before.
bool readVec3(const json& j, Vector3& out) {
    if (!j.is_array() || j.size() < 2 || j.size() > 3) return false;
    Vector3 v{};
    if (!jsonNumber(j[0], v.x) || !jsonNumber(j[1], v.y) || (j.size() > 2 && !jsonNumber(j[2], v.z))) return false;
    out = v;
    return true;
}

// Fills `out` in place and calls itself for children, extending `where` at each level so that an
// error names the exact spot. The has... flags record that a key was present, which a value equal
// to the default could not show.
void parseObject(const json& j, ObjectSpec& out, const std::string& where, const std::string& source) {
    if (!j.is_object()) throw SpecError{where, "an object must be a JSON object"};
    out.source = source;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        const json& v = it.value();
        // Throws each time it is called, so the lines after a check run only with a valid value.
        auto bad = [&](const char* what) { throw SpecError{where + "." + k, what}; };
        if (k == "name") {
            if (!v.is_string()) bad("must be a string");
            out.name = v.get<std::string>();
            out.hasName = true;
        } else if (k == "active") {
            if (!v.is_boolean()) bad("must be true or false");
            out.active = v.get<bool>();
            out.hasActive = true;
        } else if (k == "layer") {
            // The integer test turns away 3.0, which JSON parsing stores as a float. 31 is the
            // last layer accepted; 32 and -1 are refused.
            int layer = -1;
            if (!v.is_number_integer() || !jsonNumber(v, layer) || layer < 0 || layer > 31)
                bad("must be an integer 0..31");
            out.layer = layer;
            out.hasLayer = true;
        } else if (k == "tag") {
            if (!v.is_string()) bad("must be a string");
            out.tag = v.get<std::string>();
            out.hasTag = true;
        } else if (k == "position") {
            if (!readVec3(v, out.position)) bad("must be [x, y] or [x, y, z]");
        } else if (k == "rotation") {
            if (!jsonNumber(v, out.rotation)) bad("must be a number (degrees about z)");
        } else if (k == "scale") {
            if (!readVec3(v, out.scale)) bad("must be [x, y] or [x, y, z]");
            // readVec3 does not take z from the two-number form, and a flat scale must leave depth
            // unchanged: [2, 3] becomes (2, 3, 1).
            if (v.size() == 2) out.scale.z = 1;
            out.hasScale = true;
        } else if (k == "prefab") {
            // An empty name is refused here, so an empty `out.prefab` after the loop means that
            // the key was absent.
            if (!v.is_string() || v.get<std::string>().empty()) bad("must be a prefab name");
            out.prefab = v.get<std::string>();
        } else if (k == "components") {
            if (!v.is_array()) bad("must be an array");
            for (size_t i = 0; i < v.size(); ++i) {
                const json& c = v[i];
                std::string cw = where + ".components[" + std::to_string(i) + "]";
                // The order matters: indexing a const json with a missing key is undefined, so
                // contains() has to come before c["type"].
                if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                    throw SpecError{cw, "a component needs a \"type\" string"};
                ComponentSpec cs;
                cs.type = c["type"].get<std::string>();
                auto data = std::make_shared<FieldsData>();
                data->fields = c;
                // "type" is consumed here. Left in, it would show up as an unknown field in
                // warnUnread unless the component happened to read it.
                data->fields.erase("type");
                cs.fields = std::move(data);
                out.components.push_back(std::move(cs));
            }
        } else if (k == "children") {
            if (!v.is_array()) bad("must be an array");
            // Sized once before the recursion, so the reference passed for each child stays valid
            // while that child is filled.
            out.children.resize(v.size());
            for (size_t i = 0; i < v.size(); ++i)
                parseObject(v[i], out.children[i], where + ".children[" + std::to_string(i) + "]", source);
        } else {
            // A misspelt object key fails the whole file, while an unknown component field is
            // merely logged.
            throw SpecError{where + "." + k, "unknown object key"};
        }
    }
    // Checked after the loop because either key may satisfy it. An object with just "prefab":
    // "Crate" gets the name Crate, yet hasName stays false, so a borrowed name can be told from a
    // given one.
    if (out.name.empty() && out.prefab.empty()) throw SpecError{where, "an object needs a \"name\""};
    if (out.name.empty()) out.name = out.prefab;
}

bool readFile(const std::filesystem::path& file, std::string& text, ParseError& err) {
    return readRegularFile(file, text, err.message);
}

bool parseJson(std::string_view text, const std::string& source, json& out, ParseError& err) {
    // The qualifier is needed: inside this unnamed namespace a plain parseJson would find this
    // very function, which hides the three-argument one in bw.
    auto doc = bw::parseJson(text, source, err.message);
    if (!doc) return false;
    out = std::move(*doc);
    return true;
}

}  // namespace

// `source` is a label for messages and for each ObjectSpec; nothing is opened here. On failure the
// half-built spec is dropped and nullopt returned.
std::optional<SceneSpec> parseSceneText(std::string_view text, const std::string& source, ParseError& err) {
    json j;
    if (!parseJson(text, source, j, err)) return std::nullopt;
    try {
        if (!j.is_object()) throw SpecError{"(top)", "a scene must be a JSON object"};
        SceneSpec s;
        if (!j.contains("name") || !j["name"].is_string()) throw SpecError{"name", "a scene needs a \"name\" string"};
        s.name = j["name"].get<std::string>();
        // Optional: without the key SceneSpec's own default stands, but a value of the wrong type
        // is an error.
        if (j.contains("buildIndex")) {
            if (!j["buildIndex"].is_number_integer() || !jsonNumber(j["buildIndex"], s.buildIndex))
                throw SpecError{"buildIndex", "must be an integer"};
        }
        if (j.contains("objects")) {
            const json& objs = j["objects"];
            if (!objs.is_array()) throw SpecError{"objects", "must be an array"};
            s.objects.resize(objs.size());
            for (size_t i = 0; i < objs.size(); ++i)
                parseObject(objs[i], s.objects[i], "objects[" + std::to_string(i) + "]", source);
        }
        return s;
    } catch (const SpecError& e) {
        // Reads like "arena.json: at objects[2].layer: must be an integer 0..31".
        err.message = source + ": at " + e.where + ": " + e.what;
    } catch (const json::exception& e) {
        err.message = source + ": " + e.what();
    }
    return std::nullopt;
}

// Lays the fields of `over` on top of `base`, one whole value per key with no deeper merge:
// {"speed": 3, "size": [1, 2]} overlaid with {"speed": 5} gives {"speed": 5, "size": [1, 2]}. A
// null in `over` is stored as null and does not remove the key. The type comes from `base`;
// `over.type` is not looked at.
ComponentSpec overlayFields(const ComponentSpec& base, const ComponentSpec& over) {
    auto data = std::make_shared<FieldsData>();
    if (base.fields) data->fields = base.fields->fields;
    // A fresh json is null, so without base fields it is made an object, even if `over` then adds
    // nothing.
    if (!data->fields.is_object()) data->fields = json::object();
    if (over.fields)
        for (auto it = over.fields->fields.begin(); it != over.fields->fields.end(); ++it) data->fields[it.key()] = it.value();
    return ComponentSpec{base.type, std::move(data)};
}

std::optional<SceneSpec> parseSceneFile(const std::filesystem::path& file, ParseError& err) {
    std::string text;
    if (!readFile(file, text, err)) return std::nullopt;
    return parseSceneText(text, file.string(), err);
}

// A prefab file is a single object with no scene wrapper, so its error paths start at (root), as
// in (root).children[0].tag.
std::optional<ObjectSpec> parsePrefabFile(const std::filesystem::path& file, ParseError& err) {
    std::string text;
    if (!readFile(file, text, err)) return std::nullopt;
    json j;
    if (!parseJson(text, file.string(), j, err)) return std::nullopt;
    try {
        ObjectSpec o;
        parseObject(j, o, "(root)", file.string());
        return o;
    } catch (const SpecError& e) {
        err.message = file.string() + ": at " + e.where + ": " + e.what;
    } catch (const json::exception& e) {
        err.message = file.string() + ": " + e.what();
    }
    return std::nullopt;
}

// Parses the whole file as JSON but does not look at the objects, so success here does not promise
// that parseSceneFile will succeed. The outputs are untouched when it returns false.
bool peekSceneHeader(const std::filesystem::path& file, std::string& name, int& buildIndex, ParseError& err) {
    std::string text;
    if (!readFile(file, text, err)) return false;
    json j;
    if (!parseJson(text, file.string(), j, err)) return false;
    if (!j.is_object() || !j.contains("name") || !j["name"].is_string()) {
        err.message = file.string() + ": a scene needs a \"name\" string";
        return false;
    }
    name = j["name"].get<std::string>();
    // Stays -1 when the key is absent or not an integer; parseSceneText treats the latter as an
    // error.
    buildIndex = -1;
    if (j.contains("buildIndex") && j["buildIndex"].is_number_integer()) jsonNumber(j["buildIndex"], buildIndex);
    return true;
}

namespace {

// Serves one component for one Deserialize call. It holds references to everything it is given, so
// those must outlive it. An absent field returns false silently; a field of the wrong form returns
// false with a warning. The read methods are const, hence the mutable record of what was read.
class JsonFieldReader final : public FieldReader {
public:
    JsonFieldReader(const json& fields, const RefResolver& r, const Component& c, const std::string& source,
                    const std::string& type)
        : fields_(fields), resolver_(r), component_(c), source_(source), type_(type) {}

    // Does not count as a read: a field that is tested but not read is still reported by
    // warnUnread.
    bool has(std::string_view name) const override { return find(name) != nullptr; }

    bool read(std::string_view n, bool& out) const override {
        return get(n, [&](const json& v) { return v.is_boolean() ? (out = v.get<bool>(), true) : false; }, "a boolean");
    }
    bool read(std::string_view n, int& out) const override {
        return get(n, [&](const json& v) {
            return v.is_number_integer() && jsonNumber(v, out);
        }, "a 32-bit integer");
    }
    bool read(std::string_view n, int64_t& out) const override {
        return get(n, [&](const json& v) { return v.is_number_integer() && jsonNumber(v, out); },
                   "an integer");
    }
    bool read(std::string_view n, float& out) const override {
        return get(n, [&](const json& v) { return jsonNumber(v, out); }, "a number");
    }
    bool read(std::string_view n, std::string& out) const override {
        return get(n, [&](const json& v) { return v.is_string() ? (out = v.get<std::string>(), true) : false; },
                   "a string");
    }
    // Goes through readVec3, so a third number is accepted and dropped: [1, 2, 9] gives (1, 2).
    bool read(std::string_view n, Vector2& out) const override {
        return get(n, [&](const json& v) {
            Vector3 t;
            if (!readVec3(v, t)) return false;
            out = {t.x, t.y};
            return true;
        }, "[x, y]");
    }
    bool read(std::string_view n, Vector3& out) const override {
        return get(n, [&](const json& v) { return readVec3(v, out); }, "[x, y, z]");
    }
    bool read(std::string_view n, std::vector<int>& out) const override {
        return list<int>(n, out, [](const json& v, int& o) {
            return v.is_number_integer() && jsonNumber(v, o);
        }, "a list of integers");
    }
    bool read(std::string_view n, std::vector<int64_t>& out) const override {
        return list<int64_t>(n, out, [](const json& v, int64_t& o) {
            return v.is_number_integer() ? (o = v.get<int64_t>(), true) : false;
        }, "a list of integers");
    }
    bool read(std::string_view n, std::vector<float>& out) const override {
        return list<float>(n, out, [](const json& v, float& o) {
            return jsonNumber(v, o);
        }, "a list of numbers");
    }
    bool read(std::string_view n, std::vector<std::string>& out) const override {
        return list<std::string>(n, out, [](const json& v, std::string& o) {
            return v.is_string() ? (o = v.get<std::string>(), true) : false;
        }, "a list of strings");
    }
    bool read(std::string_view n, std::vector<Vector2>& out) const override {
        return list<Vector2>(n, out, [](const json& v, Vector2& o) {
            Vector3 t;
            if (!readVec3(v, t)) return false;
            o = {t.x, t.y};
            return true;
        }, "a list of [x, y]");
    }
    bool read(std::string_view n, GameObject*& out) const override {
        return get(n, [&](const json& v) { return ref(v, out); }, "an object path");
    }
    bool read(std::string_view n, std::vector<GameObject*>& out) const override {
        return list<GameObject*>(n, out, [&](const json& v, GameObject*& o) { return ref(v, o); },
                                 "a list of object paths");
    }
    bool read(std::string_view n, Prefab& out) const override {
        return get(n, [&](const json& v) { return prefab(v, out); }, "a prefab name");
    }
    bool read(std::string_view n, std::vector<Prefab>& out) const override {
        return list<Prefab>(n, out, [&](const json& v, Prefab& o) { return prefab(v, o); }, "a list of prefab names");
    }

    // Call after Deserialize. noteRead counts each field once, so a count equal to the number of
    // fields proves that all were read, and the search below is skipped.
    void warnUnread() const {
        if (readCount_ == fields_.size()) return;
        for (auto it = fields_.begin(); it != fields_.end(); ++it)
            if (!wasRead(&*it)) Log::Warning("{}: unknown field '{}' ignored", where(), it.key());
    }

private:
    const json* find(std::string_view name) const {
        auto it = fields_.find(name);
        return it == fields_.end() ? nullptr : &*it;
    }
    // Named only when something is wrong: most components read every field they are given.
    std::string where() const { return source_ + ": " + component_.gameObject().path() + " " + type_; }
    // Compares addresses, not contents, so two fields with equal values stay distinct. With 30
    // fields read, the first 24 are looked up in the array and the other 6 in the vector.
    bool wasRead(const json* v) const {
        const json* const* begin = read_;
        const json* const* end = begin + std::min(readCount_, kInlineReads);
        return std::find(begin, end, v) != end || std::find(moreRead_.begin(), moreRead_.end(), v) != moreRead_.end();
    }
    void noteRead(const json* v) const {
        // A field read twice, perhaps first as one type and then as another, must count once, or
        // warnUnread's comparison with the field count would go wrong.
        if (wasRead(v)) return;
        if (readCount_ < kInlineReads) read_[readCount_] = v;
        else moreRead_.push_back(v);
        ++readCount_;
    }
    template <class F>
    bool get(std::string_view name, F&& fn, const char* expected) const {
        const json* v = find(name);
        if (!v) return false;
        // Noted before the value is checked, so a field of the wrong type gets the warning below
        // and is not reported as unknown as well.
        noteRead(v);
        if (fn(*v)) return true;
        Log::Warning("{}: field '{}' must be {}; kept its default", where(), name, expected);
        return false;
    }
    template <class T, class F>
    bool list(std::string_view name, std::vector<T>& out, F&& fn, const char* expected) const {
        return get(name, [&](const json& v) {
            if (!v.is_array()) return false;
            // A bad list leaves `out` as it was. Numbers are all checked first and then read in place, so a list
            // the caller keeps (a colour read for every text made) is read without the heap.
            if constexpr (std::is_arithmetic_v<T>) {
                // Takes the converted values of the checking pass, so `out` is not touched until
                // each element has passed.
                T probe{};
                for (size_t i = 0; i < v.size(); ++i)
                    if (!fn(v[i], probe)) return false;
                out.resize(v.size());
                // The results can be ignored: the same elements went through the same `fn` just
                // above.
                for (size_t i = 0; i < v.size(); ++i) fn(v[i], out[i]);
                return true;
            }
            // Other types are built aside and moved in when complete: ["a", 5] read as strings
            // fails at the second element and leaves `out` alone.
            std::vector<T> tmp(v.size());
            for (size_t i = 0; i < v.size(); ++i)
                if (!fn(v[i], tmp[i])) return false;
            out = std::move(tmp);
            return true;
        }, expected);
    }
    // JSON null clears the reference. A path that finds nothing also yields nullptr and returns
    // true, as it has logged its own warning and get() would add a misleading one. In a list this
    // keeps the positions: if the second of three paths is unknown, the result still has three
    // entries with a null in the middle.
    bool ref(const json& v, GameObject*& out) const {
        if (v.is_null()) {
            out = nullptr;
            return true;
        }
        if (!v.is_string() || !resolver_.object) return false;
        GameObject* o = resolver_.object(v.get_ref<const std::string&>());
        if (!o) {
            Log::Warning("{}: no object at path '{}'", where(), v.get<std::string>());
            out = nullptr;
            return true;
        }
        out = o;
        return true;
    }
    // Unlike ref(), JSON null is refused here, so get() warns and `out` keeps its value.
    bool prefab(const json& v, Prefab& out) const {
        if (!v.is_string() || !resolver_.prefab) return false;
        out = resolver_.prefab(v.get_ref<const std::string&>());
        return true;  // a missing prefab has been logged by the loader
    }

    const json& fields_;
    const RefResolver& resolver_;
    const Component& component_;
    const std::string& source_;
    const std::string& type_;
    // The fields read so far, by where their values lie in `fields_`.
    static constexpr size_t kInlineReads = 24;
    // Room for the first 24 distinct fields without the heap; from the 25th on they go to
    // moreRead_. The addresses hold because the JSON is not modified while the reader lives.
    mutable const json* read_[kInlineReads] = {};
    mutable std::vector<const json*> moreRead_;
    // Counts the fields in both stores together, so it can exceed kInlineReads.
    mutable size_t readCount_ = 0;
};

}  // namespace

// Without fields it returns before calling Deserialize, so a component must not rely on that call
// for its setup.
void deserializeComponent(Component& c, const ComponentSpec& spec, const RefResolver& resolver, const std::string& source) {
    if (!spec.fields || spec.fields->fields.empty()) return;
    JsonFieldReader reader(spec.fields->fields, resolver, c, source, spec.type);
    c.Deserialize(reader);
    reader.warnUnread();
}

}  // namespace bw
