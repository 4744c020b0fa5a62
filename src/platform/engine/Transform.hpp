#pragma once
#include <bit>
#include <cstdint>

#include "platform/engine/Math.hpp"

namespace bw {

class GameObject;

// Position, rotation about z (degrees) and scale of an object, relative to its parent. World values are
// derived by walking the parents: hierarchies in this game are shallow.
class Transform {
public:
    Transform() = default;
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    // Every transform is the one of the object it lies in, which is found from where it lies (GameObject.hpp).
    GameObject& gameObject() const;
    Transform* parent() const;

    Vector3 localPosition() const { return localPosition_; }
    // Writing the value a transform already has (to the bit) is no change: nothing is told of it.
    void setLocalPosition(Vector3 p) {
        if (same(p, localPosition_)) return;
        localPosition_ = p;
        touch();
    }
    float localRotationZ() const { return localRotationZ_; }
    void setLocalRotationZ(float degrees) {
        if (std::bit_cast<uint32_t>(degrees) == std::bit_cast<uint32_t>(localRotationZ_)) return;
        localRotationZ_ = degrees;
        notePlain();
        touch();
    }
    Vector3 localScale() const { return localScale_; }
    void setLocalScale(Vector3 s) {
        if (same(s, localScale_)) return;
        localScale_ = s;
        notePlain();
        touch();
    }

    Vector3 position() const;
    void setPosition(Vector3 world);
    float rotationZ() const;
    void setRotationZ(float worldDegrees);
    Vector3 lossyScale() const;

    // z component of the local rotation as a quaternion, sin(angle / 2).
    float localRotationQuatZ() const;

    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    Vector2 right() const;
    Vector2 up() const;
    void Translate(Vector3 delta) { setPosition(position() + delta); }

    // Counts changes of this transform or any parent (cheap dirty checks for colliders and renderers).
    uint64_t version() const;

private:
    void touch();
    static bool same(Vector3 a, Vector3 b) {
        return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
               std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
               std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z);
    }
    void notePlain();
    inline Vector3 toParentSpace(Vector3 p) const;
    inline Vector3 fromParentSpace(Vector3 p) const;
    friend class GameObject;
    // What a move reads and writes first, on its object's first cache line.
    uint32_t version_ = 0;
    Vector3 localPosition_{};
    bool plain_ = true;  // neither rotated nor scaled
    float localRotationZ_ = 0;
    Vector3 localScale_{1, 1, 1};
};

}  // namespace bw
