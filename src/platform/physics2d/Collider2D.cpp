/*
 * Keeps one record in the physics world in step with a component: created on first need, updated
 * lazily, destroyed with the component. Setters and Deserialize note changes and put the collider
 * on the scene's changed list; the scene later calls sync, which compares the object with the
 * synced fields and pushes the differences. Queries on a single collider push its shape and pose
 * themselves instead of waiting for that. The synced fields must match what the world holds, or a
 * real change would be taken for none.
 */
#include "platform/physics2d/Collider2D.hpp"

#include "platform/engine/App.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/physics2d/PhysicsScene2D.hpp"

namespace bw {

// Before registration the flag is enough, since create describes the shape afresh; afterwards the
// scene must be told too, or its queries would skip the update.
void Collider2D::shapeChanged() {
    shapeDirty_ = true;
    if (scene_) scene_->markChanged(this);
}

Collider2D::~Collider2D() { unregister(); }

void Collider2D::setOffset(Vector2 offset) {
    offset_ = offset;
    shapeChanged();
}

bool Collider2D::CompareTag(std::string_view tag) const { return gameObject().CompareTag(tag); }
const std::string& Collider2D::tag() const { return gameObject().tag; }

void Collider2D::Deserialize(const FieldReader& f) {
    if (f.read("offset", offset_)) shapeChanged();
    // The trigger flag is no part of the outline, so this asks for a sync without rebuilding the
    // shape.
    if (f.read("isTrigger", isTrigger_) && scene_) scene_->markChanged(this);
    bool on = enabled();
    if (f.read("enabled", on)) setEnabled(on);
    readShapeFields(f);
}

void Collider2D::Awake() { ensureRegistered(); }

void Collider2D::OnDestroy() { unregister(); }

bool Collider2D::ensureRegistered() const {
    if (scene_) return true;
    if (!alive()) return false;
    PhysicsScene2D& scene = gameObject().app().state<PhysicsScene2D>();
    ColliderShape2D shape;
    describe(shape);
    int rejected = 0;
    id_ = scene.world().create(shape, currentPose(), gameObject().layer(), const_cast<Collider2D*>(this),
                               &gameObject(), &rejected);
    if (rejected > 0)
        Log::Warning("Collider on '{}': {} outline(s) without area or crossing themselves left out", gameObject().name,
                     rejected);
    scene_ = &scene;
    // Adding also queues the collider as changed, so a later sync sends the trigger and enabled
    // state that create was not given.
    scene.add(this);
    gameObject().addPlacementWatcher();
    shapeDirty_ = false;
    poseKnown_ = true;
    syncedVersion_ = transform().version();
    syncedParent_ = gameObject().parent();
    syncedLayer_ = gameObject().layer();
    syncedTrigger_ = false;
    syncedOn_ = true;  // a new record is on; the first sync corrects it
    return true;
}

void Collider2D::unregister() {
    if (!scene_) return;
    gameObject().removePlacementWatcher();
    scene_->world().destroy(id_);
    scene_->remove(this);
    scene_ = nullptr;
    id_ = kNoCollider;
}

// Both layers count while a change waits: going from layer 3 to 8 gives 0x108, so a query on
// either one syncs first and layer 3 stops finding it.
uint32_t Collider2D::layerBits() const {
    uint32_t bits = 1u << gameObject().layer();
    if (syncedLayer_ >= 0) bits |= 1u << syncedLayer_;
    return bits;
}

Pose2D Collider2D::currentPose() const {
    const Transform& t = gameObject().transform();
    Vector3 p = t.position();
    Vector3 s = t.lossyScale();
    return {{p.x, p.y}, t.rotationZ(), {s.x, s.y}};
}

void Collider2D::syncGeometry(PhysicsWorld2D& world) const {
    if (shapeDirty_) {
        ColliderShape2D shape;
        describe(shape);
        int rejected = world.setShape(id_, shape);
        if (rejected > 0)
            Log::Warning("Collider on '{}': {} outline(s) without area or crossing themselves left out",
                         gameObject().name, rejected);
        shapeDirty_ = false;
    }
    const GameObject& g = gameObject();
    uint64_t version = g.transform().version();
    const GameObject* parent = g.parent();
    if (!poseKnown_ || version != syncedVersion_ || parent != syncedParent_) {
        world.setPose(id_, currentPose());
        syncedVersion_ = version;
        syncedParent_ = parent;
        poseKnown_ = true;
    }
}

void Collider2D::sync(PhysicsWorld2D& world) const {
    const GameObject& g = gameObject();
    // Like the engine this mirrors, a destroyed collider is found until its destroy takes effect at the end of
    // the frame. Checking liveness here would cost two cache misses per collider on every query.
    bool on = isActiveAndEnabled();  // kept on the component: the object's own line need not be read
    // While off, nothing but the off state is sent. The synced fields keep the world's old values,
    // so turning on again catches up here before setActive below.
    if (on) {
        syncGeometry(world);
        if (g.layer() != syncedLayer_) {
            world.setLayer(id_, g.layer());
            syncedLayer_ = g.layer();
        }
        if (isTrigger_ != syncedTrigger_) {
            world.setTrigger(id_, isTrigger_);
            syncedTrigger_ = isTrigger_;
        }
    }
    if (on != syncedOn_) {
        world.setActive(id_, on);
        syncedOn_ = on;
    }
}

// Needs only shape and pose, so it also answers for a disabled collider; one that cannot be
// registered gives default bounds.
Bounds2D Collider2D::bounds() const {
    if (!ensureRegistered()) return {};
    syncGeometry(scene_->world());
    return scene_->world().bounds(id_);
}

Vector2 Collider2D::ClosestPoint(Vector2 position) const {
    if (!ensureRegistered()) return position;
    syncGeometry(scene_->world());
    return scene_->world().closestPoint(id_, position);
}

bool Collider2D::OverlapPoint(Vector2 point) const {
    if (!ensureRegistered()) return false;
    syncGeometry(scene_->world());
    return scene_->world().overlapPoint(id_, point);
}

}  // namespace bw
