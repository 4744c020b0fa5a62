#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/engine/Component.hpp"
#include "platform/physics2d/PhysicsTypes2D.hpp"

namespace bw {

class PhysicsScene2D;
class PhysicsWorld2D;

// A collision outline on its object's layer, found by the Physics2D queries. The outline follows the object's
// world position, rotation and scale; it is found only while the component is enabled and its object is
// active in the hierarchy, and until a destroy of either takes effect at the end of the frame. Triggers are
// found like any other collider.
class Collider2D : public Component {
public:
    Collider2D() = default;
    ~Collider2D() override;

    Vector2 offset() const { return offset_; }
    void setOffset(Vector2 offset);
    bool isTrigger() const { return isTrigger_; }
    void setIsTrigger(bool trigger) {
        isTrigger_ = trigger;
        shapeChanged();
    }

    bool CompareTag(std::string_view tag) const;
    const std::string& tag() const;

    // World bounds of the outline where the object stands now.
    Bounds2D bounds() const;
    // The point of the outline nearest to `position`; `position` itself when it lies inside.
    Vector2 ClosestPoint(Vector2 position) const;
    bool OverlapPoint(Vector2 point) const;

    virtual ColliderType2D shapeType() const = 0;
    ColliderId colliderId() const { return id_; }

    // Fields: "offset", "isTrigger", "enabled", and those of the kind of collider.
    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void OnDestroy() override;

    virtual void describe(ColliderShape2D& shape) const = 0;
    virtual void readShapeFields(const FieldReader&) {}
    void shapeChanged();

private:
    friend class PhysicsScene2D;

    // Registers on first need; false when the collider belongs to no App's scene graph yet.
    bool ensureRegistered() const;
    void syncGeometry(PhysicsWorld2D& world) const;
    void sync(PhysicsWorld2D& world) const;
    void unregister();
    Pose2D currentPose() const;

    Vector2 offset_{};
    bool isTrigger_ = false;

    // Mirror of what the world holds, so that a query only pushes what changed.
    mutable PhysicsScene2D* scene_ = nullptr;
    mutable size_t sceneSlot_ = 0;
    mutable ColliderId id_ = kNoCollider;
    mutable bool shapeDirty_ = true;
    mutable bool syncedOn_ = false;
    mutable bool syncedTrigger_ = false;
    mutable int syncedLayer_ = -1;
    mutable uint64_t syncedVersion_ = 0;
    mutable const GameObject* syncedParent_ = nullptr;
    mutable bool poseKnown_ = false;
    mutable bool changed_ = false;  // listed in the scene's changed colliders
    // The layer the world has it on and its object's layer now.
    uint32_t layerBits() const;
};

}  // namespace bw
