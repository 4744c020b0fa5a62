#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Math.hpp"
#include "platform/render/DrawList.hpp"
#include "platform/ui/Color.hpp"

namespace bw {

// Sprites drawn from data while the game has no painted art: each sprite name is a few coloured shapes in
// the sprite's own units (origin at its pivot). Read from a JSON table; a name missing from the table is
// drawn as a magenta box with a warning, once, so gaps are visible rather than silent.
class PlaceholderArt {
public:
    enum class Shape : uint8_t { Rect, Ellipse, Polygon, Ring, Line };
    // Motion of a part while the object's animator walks: the body bobs, the two legs swing in turn.
    enum class Motion : uint8_t { None, Body, LegA, LegB };
    struct Part {
        Shape shape = Shape::Rect;
        std::vector<Vector2> points;  // rect: min, max; ellipse/ring: centre, radii; polygon: outline; line: ends
        float width = 0.05f;          // ring and line thickness
        Color color;
        bool tinted = true;  // multiplied by the renderer's colour
        Motion motion = Motion::None;
    };
    struct Sprite {
        std::vector<Part> parts;
        float radius = 1;  // bounds around the pivot, for culling
    };
    struct ParticleLook {
        Color color{0.8f, 0.75f, 0.65f, 0.6f};
        float size = 0.08f;
        float life = 0.5f;
        Vector2 velocity{0, 0.6f};
        float spread = 0.4f;
    };

    PlaceholderArt();

    // False (with `error` set) when the file is unreadable or not a table; bad entries are skipped with a
    // warning.
    bool load(const std::filesystem::path& file, std::string& error);
    bool parse(std::string_view json, const std::string& source, std::string& error);

    const Sprite& sprite(std::string_view name) const;
    // The drawing of `name`, or nullptr when the table has none (no warning).
    const Sprite* find(std::string_view name) const;
    const ParticleLook& particles(std::string_view emitterName) const;
    // Position of a sorting layer in drawing order; unknown layers draw with "Default".
    int sortingLayerIndex(std::string_view name) const;
    size_t spriteCount() const { return sprites_.size(); }

private:
    std::map<std::string, Sprite, std::less<>> sprites_;
    std::map<std::string, ParticleLook, std::less<>> particles_;
    std::vector<std::string> sortingLayers_{"Default"};
    Sprite missing_;
    ParticleLook defaultParticles_;
    mutable std::vector<std::string> warned_;
};

}  // namespace bw
