#pragma once
#include <gtest/gtest.h>

#include <string>

#include "arena/Items.hpp"
#include "arena/WeaponsPortal.hpp"
#include "combat/MatchRoom.hpp"
#include "lobby/Chat.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/net/NetClient.hpp"

namespace bw::test {

// Device d of room `m` drops weapon `weapon` at `at` the way the shop does (its copy marked as bought when
// `bought`); the holder's view id.
inline int dropWeapon(MatchRoom& m, size_t d, Vector2 at, uint8_t weapon, bool bought) {
    AppScope s(m.app(d));
    GameObject* g = NetClient::of(m.app(d)).Instantiate("BoughtWeapon", {at.x, at.y, 0});
    EXPECT_NE(g, nullptr);
    if (!g) return 0;
    auto* holder = g->GetComponent<WeaponsPortal>();
    holder->FromShop = bought;
    holder->pView->RPC("SpawnOfSpawner", RpcTarget::All, false);
    holder->OrderOfSpawn(weapon);
    return holder->pView->ViewID();
}

// Lines of the quest announcer in the current device's chat.
inline int questLines() {
    int n = 0;
    for (const auto& line : Chat::inst()->lines()) n += line.sender == "Quest System";
    return n;
}

// A match room in the first arena with what its props and portals look like on each device.
struct ArenaRoom : MatchRoom {
    using MatchRoom::MatchRoom;

    // Device d's copy of the scene object at `path`, or of a networked object by view id.
    template <class T>
    static T* find(App& a, const std::string& path) {
        AppScope s(a);
        GameObject* g = GameObject::Find(path);
        return g ? g->GetComponent<T>() : nullptr;
    }
    template <class T>
    static T* byView(App& a, int viewId) {
        NetView* v = NetClient::of(a).findView(viewId);
        return v ? v->gameObject().GetComponent<T>() : nullptr;
    }
    WeaponsPortal* portal(size_t d, const std::string& name) { return find<WeaponsPortal>(app(d), "Portals/" + name); }

    int drop(size_t d, Vector2 at, uint8_t weapon, bool bought) { return dropWeapon(*this, d, at, weapon, bought); }

    // Device d's soldier holds `gun` in its active slot.
    void arm(size_t d, int gun) {
        AppScope s(app(d));
        soldiers[d]->playerData->SwitchGun(gun, true, -1);
    }
};

}  // namespace bw::test
