#include "platform/render/PlaceholderArt.hpp"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/engine/JsonRead.hpp"
#include "platform/engine/Log.hpp"

namespace bw {

using json = nlohmann::json;

namespace {

// Writes to out only when both numbers were read, so a failed call leaves the caller's value as it
// was.
bool readPoint(const json& j, Vector2& out) {
    Vector2 v;
    if (!j.is_array() || j.size() != 2 || !jsonNumber(j[0], v.x) || !jsonNumber(j[1], v.y)) return false;
    out = v;
    return true;
}

// Checks only a minimum count; readPart adds the exact count for shapes with two points. On
// failure out may hold the points read so far.
bool readPoints(const json& j, std::vector<Vector2>& out, size_t minCount) {
    if (!j.is_array() || j.size() < minCount) return false;
    out.clear();
    for (auto& p : j) {
        Vector2 v;
        if (!readPoint(p, v)) return false;
        out.push_back(v);
    }
    return true;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Takes text or an array and changes out only on success. Array numbers are used as they are, not
// divided by 255, and a missing alpha means opaque.
bool readColor(const json& j, Color& out) {
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
        float c[4] = {1, 1, 1, 1};
        // Each round reads one pair of digits, three for 7 characters and four for 9: "#ff8000"
        // gives 1, 128 / 255 and 0, and leaves alpha at 1.
        for (size_t i = 0; i * 2 + 1 < s.size(); ++i) {
            int hi = hexDigit(s[1 + i * 2]), lo = hexDigit(s[2 + i * 2]);
            if (hi < 0 || lo < 0) return false;
            c[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        out = {c[0], c[1], c[2], c[3]};
        return true;
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        float c[4] = {0, 0, 0, 1};
        for (size_t i = 0; i < j.size(); ++i)
            if (!jsonNumber(j[i], c[i])) return false;
        out = {c[0], c[1], c[2], c[3]};
        return true;
    }
    return false;
}

// Fills one part from its JSON object. On failure why holds the reason and part may be half
// filled, so the caller has to drop it.
bool readPart(const json& j, PlaceholderArt::Part& part, std::string& why) {
    using Shape = PlaceholderArt::Shape;
    if (!j.is_object()) {
        why = "a part must be an object";
        return false;
    }
    struct Kind {
        const char* key;
        Shape shape;
        size_t points;
    };
    // The number is the least count of points a shape needs. The table's order also decides when a
    // part names two shapes: one with both "rect" and "line" is read as a rect.
    static constexpr Kind kinds[] = {{"rect", Shape::Rect, 2},       {"ellipse", Shape::Ellipse, 2},
                                     {"polygon", Shape::Polygon, 3}, {"ring", Shape::Ring, 2},
                                     {"line", Shape::Line, 2}};
    bool found = false;
    for (const Kind& k : kinds) {
        auto it = j.find(k.key);
        if (it == j.end()) continue;
        // Only a polygon may have more points than its minimum; the other shapes need exactly two.
        if (!readPoints(*it, part.points, k.points) || (k.shape != Shape::Polygon && part.points.size() != 2)) {
            why = std::string("\"") + k.key + "\" has the wrong number of points";
            return false;
        }
        part.shape = k.shape;
        found = true;
        break;
    }
    if (!found) {
        why = "a part needs one of rect, ellipse, polygon, ring, line";
        return false;
    }
    if (auto it = j.find("color"); it != j.end() && !readColor(*it, part.color)) {
        why = "colour must be \"#rrggbb\", \"#rrggbbaa\" or [r, g, b(, a)]";
        return false;
    }
    if (auto it = j.find("width"); it != j.end()) {
        float width = 0;
        if (!jsonNumber(*it, width) || width <= 0) {
            why = "width must be a positive number";
            return false;
        }
        part.width = width;
    }
    // A value that isn't a boolean is ignored here, unlike a bad colour, width or motion, which
    // rejects the part.
    if (auto it = j.find("tinted"); it != j.end() && it->is_boolean()) part.tinted = it->get<bool>();
    if (auto it = j.find("motion"); it != j.end()) {
        // A value that isn't text becomes an empty string, matches no name below and is reported
        // as an error.
        std::string m = it->is_string() ? it->get<std::string>() : std::string();
        if (m == "body") part.motion = PlaceholderArt::Motion::Body;
        else if (m == "legA") part.motion = PlaceholderArt::Motion::LegA;
        else if (m == "legB") part.motion = PlaceholderArt::Motion::LegB;
        else {
            why = "motion must be \"body\", \"legA\" or \"legB\"";
            return false;
        }
    }
    return true;
}

// Gives a distance from the sprite's origin that the part stays within, for the sprite's overall
// radius.
float partRadius(const PlaceholderArt::Part& p) {
    using Shape = PlaceholderArt::Shape;
    float r = 0;
    // The first point is the centre and the second holds the radii, so the reach is the centre's
    // distance plus the larger radius.
    if (p.shape == Shape::Ellipse || p.shape == Shape::Ring)
        return p.points[0].magnitude() + std::max(std::fabs(p.points[1].x), std::fabs(p.points[1].y));
    for (auto& v : p.points) r = std::max(r, v.magnitude());
    // The two given corners may not be the farthest: for (-3, 0) and (1, 4) they lie 3 and about
    // 4.1 away, but the corner (-3, 4) lies 5 away.
    if (p.shape == Shape::Rect) r = std::max(r, Vector2{std::max(std::fabs(p.points[0].x), std::fabs(p.points[1].x)),
                                                        std::max(std::fabs(p.points[0].y), std::fabs(p.points[1].y))}
                                                    .magnitude());
    return r + p.width;
}

}  // namespace

PlaceholderArt::PlaceholderArt() {
    // A magenta box from (-0.3, 0) to (0.3, 0.6), which sprite() returns for names it doesn't
    // know.
    missing_.parts = {Part{Shape::Rect, {{-0.3f, 0}, {0.3f, 0.6f}}, 0.05f, Color{1, 0, 1, 1}, false, Motion::None}};
    missing_.radius = 0.7f;
}

bool PlaceholderArt::load(const std::filesystem::path& file, std::string& error) {
    std::string text;
    if (!readRegularFile(file, text, error)) return false;
    return parse(text, file.string(), error);
}

// May be called again with another text: sprites and particles are merged by name, with the later
// entry replacing the earlier, while a sortingLayers list replaces the old one entirely.
bool PlaceholderArt::parse(std::string_view text, const std::string& source, std::string& error) {
    auto parsed = parseJson(text, source, error);
    if (!parsed) return false;
    json& doc = *parsed;
    if (!doc.is_object()) {
        error = source + ": not a JSON object";
        return false;
    }
    if (auto it = doc.find("sortingLayers"); it != doc.end() && it->is_array()) {
        sortingLayers_.clear();
        for (auto& l : *it)
            if (l.is_string()) sortingLayers_.push_back(l.get<std::string>());
        // "Default" must exist because sortingLayerIndex falls back to it. If the list lacks it,
        // it goes to the front, so ["Back", "Front"] becomes ["Default", "Back", "Front"]; if
        // listed, it keeps its place.
        if (std::find(sortingLayers_.begin(), sortingLayers_.end(), "Default") == sortingLayers_.end())
            sortingLayers_.insert(sortingLayers_.begin(), "Default");
    }
    if (auto it = doc.find("sprites"); it != doc.end() && it->is_object()) {
        for (auto& [name, spec] : it->items()) {
            Sprite s;
            // contains is asked first because operator[] on a non-const object would insert a null
            // "parts" entry.
            const json* parts = spec.is_object() && spec.contains("parts") ? &spec["parts"] : nullptr;
            if (!parts || !parts->is_array()) {
                Log::Warning("{}: sprite \"{}\" needs a \"parts\" list; skipped", source, name);
                continue;
            }
            bool ok = true;
            for (size_t i = 0; i < parts->size() && ok; ++i) {
                Part p;
                std::string why;
                if (!readPart((*parts)[i], p, why)) {
                    Log::Warning("{}: sprite \"{}\" part {}: {}; sprite skipped", source, name, i, why);
                    ok = false;
                    break;
                }
                s.radius = std::max(s.radius, partRadius(p));
                s.parts.push_back(std::move(p));
            }
            // Stored only when all its parts were read, so a broken redefinition leaves an earlier
            // sprite of that name in place.
            if (ok) sprites_[name] = std::move(s);
        }
    }
    if (auto it = doc.find("particles"); it != doc.end() && it->is_object()) {
        for (auto& [name, spec] : it->items()) {
            // Starts from the default look, so a particle entry needs to name only what differs. A
            // bad colour or velocity keeps its default.
            ParticleLook look;
            if (!spec.is_object()) continue;
            if (auto c = spec.find("color"); c != spec.end()) readColor(*c, look.color);
            if (auto v = spec.find("size"); v != spec.end()) jsonNumber(*v, look.size);
            if (auto v = spec.find("life"); v != spec.end()) {
                // Read into a local so that zero or a negative life leaves the default.
                float life = 0;
                if (jsonNumber(*v, life) && life > 0) look.life = life;
            }
            if (auto v = spec.find("velocity"); v != spec.end()) readPoint(*v, look.velocity);
            if (auto v = spec.find("spread"); v != spec.end()) jsonNumber(*v, look.spread);
            particles_[name] = look;
        }
    }
    return true;
}

const PlaceholderArt::Sprite& PlaceholderArt::sprite(std::string_view name) const {
    auto it = sprites_.find(name);
    if (it != sprites_.end()) return it->second;
    // Each unknown name is logged once, then remembered in warned_, so drawing it every frame
    // doesn't flood the log. This changes warned_ even though the method is const.
    if (std::find(warned_.begin(), warned_.end(), name) == warned_.end()) {
        warned_.emplace_back(name);
        Log::Warning("Placeholder art: no drawing for sprite \"{}\"; showing a marker box", name);
    }
    return missing_;
}

// The quiet lookup: no warning and no marker box, for callers that handle a missing sprite
// themselves.
const PlaceholderArt::Sprite* PlaceholderArt::find(std::string_view name) const {
    auto it = sprites_.find(name);
    return it != sprites_.end() ? &it->second : nullptr;
}

const PlaceholderArt::ParticleLook& PlaceholderArt::particles(std::string_view emitterName) const {
    auto it = particles_.find(emitterName);
    return it != particles_.end() ? it->second : defaultParticles_;
}

// The index is the layer's position in the list, and the first match counts if a name occurs
// twice. With ["Back", "Default", "Front"], "Front" gives 2 and an unknown name gives 1, the place
// of "Default".
int PlaceholderArt::sortingLayerIndex(std::string_view name) const {
    for (size_t i = 0; i < sortingLayers_.size(); ++i)
        if (sortingLayers_[i] == name) return static_cast<int>(i);
    for (size_t i = 0; i < sortingLayers_.size(); ++i)
        if (sortingLayers_[i] == "Default") return static_cast<int>(i);
    return 0;
}

}  // namespace bw
