// One frame of a full arena fight: four devices in one room on the in-process network, each with its soldier
// firing without pause at a row of practice targets, twenty targets on every device, and about a hundred
// bullets in flight on every device (the soldiers' own and others crossing the arena above their heads).
#include <benchmark/benchmark.h>

#include "BenchRoom.hpp"

#include <memory>
#include <string>
#include <vector>

#include "combat/Bullet.hpp"
#include "combat/CharacterControl.hpp"
#include "combat/PlayerData.hpp"
#include "content/GameComponents.hpp"
#include "match/GameManager.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/net/InProcessNetwork.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/net/NetPlayer.hpp"
#include "platform/net/NetView.hpp"
#include "platform/prefs/Prefs.hpp"
#include "platform/ui/Joystick.hpp"
#include "progression/SaveSystem.hpp"

namespace {

constexpr int kDevices = 4;
constexpr int kTargets = 20;
constexpr size_t kBullets = 100;

struct Fight : bench::BenchRoom {
    std::vector<bw::CharacterControl*> soldiers;

    static size_t bulletsOn(bw::App& a) {
        bw::AppScope s(a);
        bw::GameManager* gm = bw::GameManager::inst();
        size_t n = 0;
        for (auto& ch : gm->tempGroup->children())
            if (ch->alive() && ch->GetComponent<bw::Bullet>()) ++n;
        return n;
    }

    // Bullets crossing the arena above the soldiers' heads, so that every device flies kBullets of them.
    void topUp(size_t d) {
        bw::App& a = *apps[d];
        size_t have = bulletsOn(a);
        bw::AppScope s(a);
        bw::GameManager* gm = bw::GameManager::inst();
        bw::Random& rnd = a.random();
        for (size_t i = have; i < kBullets; ++i) {
            float y = rnd.Range(0.9f, 5.5f);
            bool right = rnd.Range(0, 2) == 0;
            bw::GameObject* g = a.scenes().Instantiate(gm->bulletPref, {rnd.Range(-19.0f, 19.0f), y, 0}, 0, gm->tempGroup);
            auto* b = g->GetComponent<bw::Bullet>();
            b->ownerBullet = &soldierOn(d, d)->gameObject();
            b->bulletType = static_cast<uint8_t>(rnd.Range(1, 6));
            b->bulletSpeed = b->bulletType >= 4 ? 120.0f : rnd.Range(28.0f, 50.0f);
            b->damage = 30;
            b->direction = {right ? 1.0f : -1.0f, 0, 0};
            b->NicknameOfOwnerHit = apps[d]->name();
            b->teamID = static_cast<int>(d) + 1;
        }
    }

    bw::CharacterControl* soldierOn(size_t i, size_t d) {
        bw::NetView* v = bw::NetClient::of(*apps[d]).findView(soldiers[i]->pView->ViewID());
        return v ? v->gameObject().GetComponent<bw::CharacterControl>() : nullptr;
    }

    bool build() {
        // The arena brings its match manager, game data and aim marker.
        bool ready = join(kDevices, [](bw::App& a) {
            bw::SaveSystem::sv().advancedControl = true;
            bw::SaveSystem::sv().weapon = 7;
            a.prefs().SetInt("GameplayTutorial", 10);
        });
        if (!ready) return false;
        for (size_t i = 0; i < apps.size(); ++i) {
            bw::AppScope s(*apps[i]);
            bw::NetClient::of(*apps[i]).LocalPlayer()->SetCustomProperties(
                {{"TeamID", bw::WireValue(static_cast<int32_t>(i + 1))}});
            bw::GameObject* g = bw::NetClient::of(*apps[i]).Instantiate("Player", {0, -1, 0});
            if (!g) return false;
            soldiers.push_back(g->GetComponent<bw::CharacterControl>());
        }
        for (int i = 0; i < 150; ++i) step();  // every copy made, spawns done, protection over

        // Each soldier in its own lane, firing to the right at five targets; the lanes keep shots off the others.
        const float laneY[kDevices] = {-2.4f, -1.8f, -1.2f, -0.6f};
        const float startX[kDevices] = {-18.0f, -8.0f, 2.0f, 12.0f};
        for (size_t i = 0; i < apps.size(); ++i) {
            bw::App& a = *apps[i];
            bw::AppScope s(a);
            bw::CharacterControl* cc = soldiers[i];
            cc->transform().setPosition({startX[i], laneY[i], 0});
            cc->playerData->SwitchGun(7, true, -1);
            cc->activeMaxAmmo() = -1;  // shots spend nothing: the fight goes on
            for (int t = 0; t < kTargets; ++t) {
                size_t lane = static_cast<size_t>(t) % kDevices;
                float x = startX[lane] + 3.0f + static_cast<float>(t / kDevices) * 1.2f;
                a.scenes().Instantiate("Target", {x, laneY[lane] - 0.35f, 0});
            }
            bw::GameObject* stick = bw::GameObject::Find("Canvas/Right Joystick");
            if (!stick) return false;
            stick->GetComponent<bw::Joystick>()->press({1, 0});
        }
        for (int i = 0; i < 60; ++i) step();
        for (size_t d = 0; d < apps.size(); ++d) topUp(d);
        for (int i = 0; i < 60; ++i) step();
        for (size_t d = 0; d < apps.size(); ++d) {
            bw::AppScope s(*apps[d]);
            if (soldiers[d]->plGun != 7) return false;
            if (bulletsOn(*apps[d]) < kBullets * 9 / 10) return false;
        }
        return true;
    }
};

void BM_CombatFrameFourSoldiersHundredBullets(benchmark::State& state) {
    Fight fight;
    if (!fight.build()) {
        state.SkipWithError("the fight could not be set up");
        return;
    }
    size_t frames = 0, samples = 0, bullets = 0;
    for (auto _ : state) {
        fight.step();
        // Background bullets never end; only the soldiers' own die at the targets and are fired anew.
        if (++frames % 60 == 0) {
            state.PauseTiming();
            for (size_t d = 0; d < fight.apps.size(); ++d) {
                bullets += Fight::bulletsOn(*fight.apps[d]);
                ++samples;
                fight.topUp(d);
            }
            state.ResumeTiming();
        }
    }
    // One iteration is one frame of each of the four devices: items are device frames.
    state.SetItemsProcessed(state.iterations() * kDevices);
    if (samples) state.counters["bullets_per_device"] = static_cast<double>(bullets) / static_cast<double>(samples);
}
BENCHMARK(BM_CombatFrameFourSoldiersHundredBullets)->Unit(benchmark::kMicrosecond);

}  // namespace
