/*
 * Cross-fades two groups of pictures and then swaps the objects that go with them. Deserialize
 * keeps only the objects that carry a SpriteRenderer; Switching then works in physics steps on the
 * group named by switchingOnGroup.
 */
#include "arena/SwitchGroupObjects.hpp"

#include <algorithm>

#include "platform/anim/SpriteRenderer.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"

namespace bw {

namespace {

void pictures(const FieldReader& f, const char* name, std::vector<SpriteRenderer*>& out) {
    std::vector<GameObject*> objects;
    // A field the scene doesn't give leaves the list as it was.
    if (!f.read(name, objects)) return;
    out.clear();
    for (GameObject* o : objects)
        if (auto* r = o ? o->GetComponent<SpriteRenderer>() : nullptr) out.push_back(r);
}

}  // namespace

void SwitchGroupObjects::Deserialize(const FieldReader& f) {
    pictures(f, "GroupOne", GroupOne);
    pictures(f, "GroupTwo", GroupTwo);
    BW_READ_FIELDS(f, GroupOne_ObjectsSetActive, GroupTwo_ObjectsSetActive, switchingOnGroup, speed, canSwitching);
}

Routine SwitchGroupObjects::Switching() {
    // Stays false until 0.6 seconds after the swap, also when the group number is neither 1 nor 2.
    canSwitching = false;
    if (switchingOnGroup == 1 || switchingOnGroup == 2) {
        auto& in = switchingOnGroup == 1 ? GroupOne : GroupTwo;
        auto& out = switchingOnGroup == 1 ? GroupTwo : GroupOne;
        // The first incoming picture decides when the fade ends: from alpha 0 at speed 0.1 that is
        // about ten physics steps.
        while (!in.empty() && in.front()->color.a < 1) {
            for (SpriteRenderer* r : in) r->color.a = std::min(1.0f, r->color.a + speed);
            for (SpriteRenderer* r : out) r->color.a = std::max(0.0f, r->color.a - speed);
            co_await WaitForFixedUpdate{};
        }
        for (GameObject* o : switchingOnGroup == 1 ? GroupOne_ObjectsSetActive : GroupTwo_ObjectsSetActive)
            if (o) o->SetActive(true);
        for (GameObject* o : switchingOnGroup == 1 ? GroupTwo_ObjectsSetActive : GroupOne_ObjectsSetActive)
            if (o) o->SetActive(false);
    }
    co_await WaitForSeconds{0.6f};
    canSwitching = true;
}

}  // namespace bw
