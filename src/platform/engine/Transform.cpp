/*
 * Converts points, rotations and scales between an object's local space and the world by walking
 * up its parents. Only local values are stored, so world setters first turn their argument into
 * the parent's space and then go through the local setters, which count the change and report it
 * to the object.
 */
#include "platform/engine/Transform.hpp"

#include <cmath>

#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"

namespace bw {

namespace {
Vector3 rotateZ(Vector3 v, float degrees) {
    if (degrees == 0) return v;
    float r = degrees * Mathf::Deg2Rad;
    float c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}
}  // namespace

void Transform::touch() {
    ++version_;
    gameObject().notePlacementChange();
}

Transform* Transform::parent() const {
    GameObject* p = gameObject().parent();
    return p ? &p->transform() : nullptr;
}

// One level of the hierarchy, into its parent's space and back. Most transforms neither rotate nor scale
// (`plain_`): for them the multiplications and divisions by one are left out, which changes no bit of the result.
Vector3 Transform::toParentSpace(Vector3 p) const {
    if (plain_) return p + localPosition_;
    Vector3 scaled{p.x * localScale_.x, p.y * localScale_.y, p.z * localScale_.z};
    // Scale, then rotate, then move. With position (10, 0), rotation 90 and scale 2, the point (1,
    // 0) becomes (2, 0), then (0, 2), then (10, 2).
    return rotateZ(scaled, localRotationZ_) + localPosition_;
}

Vector3 Transform::fromParentSpace(Vector3 p) const {
    if (plain_) return p - localPosition_;
    Vector3 d = rotateZ(p - localPosition_, -localRotationZ_);
    // Undoes toParentSpace() in reverse order. An axis scaled to 0 cannot be undone, so it gives 0
    // instead of dividing by zero.
    auto inv = [](float v, float s) { return s != 0 ? v / s : 0.0f; };
    return {inv(d.x, localScale_.x), inv(d.y, localScale_.y), inv(d.z, localScale_.z)};
}

void Transform::notePlain() { plain_ = localRotationZ_ == 0 && localScale_ == Vector3{1, 1, 1}; }

Vector3 Transform::TransformPoint(Vector3 local) const {
    for (const Transform* t = this; t; t = t->parent()) local = t->toParentSpace(local);
    return local;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    // From the root down to this one: hierarchies are shallow.
    const Transform* up = parent();
    return fromParentSpace(up ? up->InverseTransformPoint(world) : world);
}

Vector3 Transform::position() const {
    // Starts from the local position, already in the parent's space: an object's own rotation and
    // scale do not move its origin.
    Vector3 p = localPosition_;
    for (const Transform* t = parent(); t; t = t->parent()) p = t->toParentSpace(p);
    return p;
}

void Transform::setPosition(Vector3 world) {
    const Transform* t = parent();
    setLocalPosition(t ? t->InverseTransformPoint(world) : world);
}

float Transform::rotationZ() const {
    const Transform* t = parent();
    return t ? t->rotationZ() + localRotationZ_ : localRotationZ_;
}

void Transform::setRotationZ(float worldDegrees) {
    const Transform* t = parent();
    // World rotation is the sum along the parents, so under a parent at 30 a world angle of 90 is
    // stored as 60.
    setLocalRotationZ(t ? worldDegrees - t->rotationZ() : worldDegrees);
}

Vector3 Transform::lossyScale() const {
    const Transform* t = parent();
    if (!t) return localScale_;
    Vector3 p = t->lossyScale();
    return {p.x * localScale_.x, p.y * localScale_.y, p.z * localScale_.z};
}

float Transform::localRotationQuatZ() const { return std::sin(localRotationZ_ * Mathf::Deg2Rad * 0.5f); }

Vector2 Transform::right() const {
    float r = rotationZ() * Mathf::Deg2Rad;
    return {std::cos(r), std::sin(r)};
}

Vector2 Transform::up() const {
    float r = rotationZ() * Mathf::Deg2Rad;
    return {-std::sin(r), std::cos(r)};
}

uint64_t Transform::version() const {
    uint64_t v = version_;
    // Each change raises one counter on this path, so the sum moves whichever transform was
    // changed.
    for (const Transform* t = parent(); t; t = t->parent()) v += t->version_;
    return v;
}

}  // namespace bw
