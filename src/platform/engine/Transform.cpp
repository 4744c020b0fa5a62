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
    owner_.app().noteChange();
    owner_.notePlacementChange();
}

Transform* Transform::parent() const {
    GameObject* p = owner_.parent();
    return p ? &p->transform() : nullptr;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    Vector3 scaled{local.x * localScale_.x, local.y * localScale_.y, local.z * localScale_.z};
    Vector3 p = rotateZ(scaled, localRotationZ_) + localPosition_;
    const Transform* t = parent();
    return t ? t->TransformPoint(p) : p;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    const Transform* t = parent();
    Vector3 p = t ? t->InverseTransformPoint(world) : world;
    Vector3 d = rotateZ(p - localPosition_, -localRotationZ_);
    auto inv = [](float v, float s) { return s != 0 ? v / s : 0.0f; };
    return {inv(d.x, localScale_.x), inv(d.y, localScale_.y), inv(d.z, localScale_.z)};
}

Vector3 Transform::position() const {
    const Transform* t = parent();
    return t ? t->TransformPoint(localPosition_) : localPosition_;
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
    for (const Transform* t = parent(); t; t = t->parent()) v += t->version_;
    return v;
}

}  // namespace bw
