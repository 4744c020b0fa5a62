#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Math.hpp"
#include "platform/ui/Color.hpp"

namespace bw {

struct Rgba8 {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    static Rgba8 from(const Color& c);
    constexpr bool operator==(const Rgba8&) const = default;
};

struct DrawVertex {
    Vector2 position;  // window pixels, y grows downward
    Rgba8 color;
};

enum class TextAlign : uint8_t { Left, Center, Right };

// One frame's picture as coloured triangles and text runs, in drawing order. Built without any windowing
// library, so what is drawn can be checked headless; the client hands it to the graphics card. Storage is
// kept between frames.
class DrawList {
public:
    struct Text {
        std::string text;
        Vector2 position;  // anchor: left, centre or right end of the line's vertical middle
        float pixelSize = 16;
        Rgba8 color;
        TextAlign align = TextAlign::Left;
    };
    enum class Kind : uint8_t { Geometry, Text, Rect };
    struct Command {
        Kind kind = Kind::Geometry;
        uint32_t first = 0;  // first index (geometry), text slot, or first of the rect's two corner vertices
        uint32_t count = 0;
    };
    // Upright rectangles at least this many square pixels big are kept whole: a software rasteriser fills
    // them far faster than two triangles.
    static constexpr float kLargeRectArea = 4096;

    void clear();

    void triangle(Vector2 a, Vector2 b, Vector2 c, Rgba8 color);
    // A convex polygon as a fan; concave outlines must be authored as several convex parts.
    void convex(std::span<const Vector2> points, Rgba8 color);
    void rect(Vector2 min, Vector2 max, Rgba8 color);
    void ellipse(Vector2 centre, Vector2 radii, float rotationRad, Rgba8 color, int segments = 20);
    void ring(Vector2 centre, float radius, float width, Rgba8 color, int segments = 32);
    // A filled pie from angle 0 (up) clockwise through fraction of a turn: radial fills.
    void pie(Vector2 centre, float radius, float fraction, Rgba8 color, int segments = 32);
    void line(Vector2 a, Vector2 b, float width, Rgba8 color);
    void text(std::string_view s, Vector2 position, float pixelSize, Rgba8 color, TextAlign align = TextAlign::Left);

    const std::vector<DrawVertex>& vertices() const { return vertices_; }
    const std::vector<int>& indices() const { return indices_; }
    const std::vector<Command>& commands() const { return commands_; }
    const std::vector<Text>& texts() const { return texts_; }
    size_t textCount() const { return textCount_; }
    size_t triangleCount() const { return indices_.size() / 3; }

private:
    uint32_t beginGeometry();
    void endGeometry();
    int vertex(Vector2 p, Rgba8 c);

    std::vector<DrawVertex> vertices_;
    std::vector<int> indices_;
    std::vector<Command> commands_;
    std::vector<Text> texts_;  // slots reused between frames
    size_t textCount_ = 0;
};

}  // namespace bw
