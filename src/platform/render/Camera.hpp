#pragma once
#include "platform/engine/Component.hpp"
#include "platform/engine/Math.hpp"
#include "platform/ui/Color.hpp"

namespace bw {

// An orthographic view of the world from its object: the object's position is the centre of the view and
// its rotation about z tilts it. `orthographicSize` is half the visible height in world units.
class Camera : public Component {
public:
    float orthographicSize = 5.0f;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
    // Higher draws later (on top); the arena's main camera is the lowest.
    int depth = 0;

    static Camera* main();  // the current App's main camera: the lowest depth among enabled cameras

    // Screen points are pixels from the bottom-left corner of a screen of the given size.
    Vector2 WorldToScreenPoint(Vector2 world, Vector2 screenSize) const;
    Vector2 ScreenToWorldPoint(Vector2 screen, Vector2 screenSize) const;
    float pixelsPerUnit(Vector2 screenSize) const;

    void Deserialize(const FieldReader& f) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace bw
