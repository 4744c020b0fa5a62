/*
 * Runs a weapon portal: it charges up in stages, offers a weapon, flashes and closes. Every peer
 * runs cycle(), but only the master client draws weapons and sends the stages; all peers, the
 * master too, change their portal in the registered calls. Spawn stages are stored for late
 * joiners, with the newest replacing the one before. A shop holder has no cycle: it shows the
 * weapon ordered through OrderOfSpawn and destroys itself once the pickup is gone.
 */
#include "arena/WeaponsPortal.hpp"

#include "arena/Items.hpp"
#include "combat/MatchState.hpp"
#include "combat/TutorialSteps.hpp"
#include "core/Extensions.hpp"
#include "core/GameData.hpp"
#include "core/NetMessages.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/anim/SpriteRenderer.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/ComponentList.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/JsonRead.hpp"
#include "platform/engine/Time.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/net/NetView.hpp"
#include "platform/physics2d/Collider2D.hpp"
#include "progression/RemoteConfig.hpp"

namespace bw {

namespace {

constexpr std::string_view kSpawnCall = Calls::SpawnWeapon;
constexpr std::string_view kFlashCall = Calls::FlashingCaseRPC;
constexpr std::string_view kCloseCall = Calls::ClosingCaseRPC;
constexpr std::string_view kSpawnerCall = Calls::SpawnOfSpawner;

constexpr float kFirstWait = 2;
constexpr float kRetryWait = 10;     // not the master: look again later, so a new master takes over
constexpr float kBetweenRounds = 2.5f;
constexpr float kFrozenRecheck = 2;
constexpr float kTutorialRecheck = 4;
// The tutorial step from which a charged tutorial portal may show its weapon.
constexpr int kTutorialShowsFrom = 5;
// The flashing lasts 480 frames of the case's 60-frame animation.
constexpr float kFlashSeconds = 480.0f / 60.0f;
// Stages 1 to 4 follow stage 0, and a fifth wait comes before the weapon, so a charge takes five
// times the wait that choose() gives.
constexpr int kChargeSteps = 4;

// Valid ids run from 1 to one below the size of the gun table; 0 is never a weapon. Without a
// table the limit is 19, so 18 is the highest.
bool validWeapon(int id) {
    GameData* gd = GameData::inst();
    int count = gd && !gd->guns.empty() ? static_cast<int>(gd->guns.size()) : 19;
    return id >= 1 && id < count;
}

}  // namespace

void WeaponsPortal::Deserialize(const FieldReader& f) {
    BW_READ_FIELDS(f, TypeOfSpawner, item, spritesOfReadyDefault, spritesOfReadyElite, FlashingDefault, FlashingElite,
                   WallForBullets, wallColl, shadow, canSpawn, stagedScene, animator, spriteRenderer, listsFile);
    if (TypeOfSpawner < kShopHolder || TypeOfSpawner > kTutorial) {
        Log::Warning("WeaponsPortal '{}': type {} is not 0..5; it stays a default portal", gameObject().name,
                     TypeOfSpawner);
        TypeOfSpawner = kDefault;
    }
}

void WeaponsPortal::OnDestroy() { ComponentList<WeaponsPortal>::leave(app(), this); }

void WeaponsPortal::Awake() {
    ComponentList<WeaponsPortal>::join(app(), this);
    pView = gameObject().GetComponent<NetView>();
    itemScript = gameObject().GetComponent<Items>();
    // An item set in the scene wins over the one Items carries.
    if (!item && itemScript) item = itemScript->item;
    if (FlashingDefault) FlashingDefault->SetActive(false);
    if (FlashingElite) FlashingElite->SetActive(false);
    if (pView) {
        pView->registerCall(kSpawnCall, this, &WeaponsPortal::SpawnWeapon);
        pView->registerCall(kFlashCall, this, &WeaponsPortal::FlashingCaseRPC);
        pView->registerCall(kCloseCall, this, &WeaponsPortal::ClosingCaseRPC);
        pView->registerCall(kSpawnerCall, this, &WeaponsPortal::SpawnOfSpawner);
    }
    if (!itemScript) Log::Error("WeaponsPortal '{}': no Items beside it", gameObject().name);
    if (TypeOfSpawner != kShopHolder) loadLists();
}

// Fills lists_ from the JSON file. After a failure here the lists stay empty, draw() returns 0 and
// the cycle keeps waiting without offering anything.
void WeaponsPortal::loadLists() {
    std::string error;
    auto doc = readJsonFile(app().assetsDir() / listsFile, error);
    if (!doc) {
        Log::Error("WeaponsPortal: {}; the portal offers nothing", error);
        return;
    }
    if (!doc->is_object() || !doc->contains("lists") || !(*doc)["lists"].is_object()) {
        Log::Error("WeaponsPortal: {} has no \"lists\" object; the portal offers nothing", listsFile);
        return;
    }
    for (auto it = (*doc)["lists"].begin(); it != (*doc)["lists"].end(); ++it) {
        std::vector<uint8_t> ids;
        for (const auto& v : it.value()) {
            int id = 0;
            if (!v.is_number_integer() || !jsonNumber(v, id) || id < 1 || id > 255) {
                Log::Error("WeaponsPortal: list \"{}\" of {} holds a value that is no weapon id; list skipped",
                           it.key(), listsFile);
                // One bad value drops its whole list; the other lists are still read. Ids have to
                // fit the single byte the spawn call sends.
                ids.clear();
                break;
            }
            ids.push_back(static_cast<uint8_t>(id));
        }
        // Empty lists are not stored, which is why draw() can take the front without a check.
        if (!ids.empty()) lists_[it.key()] = std::move(ids);
    }
}

void WeaponsPortal::Start() {
    if (TypeOfSpawner == kShopHolder) return;
    // The animator stays off while the charge pictures are set by hand; SpawnWeapon turns it on
    // when the weapon appears.
    if (Animator* a = animator.get()) a->setEnabled(false);
    if (SpriteRenderer* r = spriteRenderer.get(); r && !spritesOfReadyDefault.empty())
        r->sprite = (TypeOfSpawner == kElite && !spritesOfReadyElite.empty() ? spritesOfReadyElite
                                                                              : spritesOfReadyDefault)[0];
    if (itemScript) itemScript->hide();
    cycleCor_ = StartCoroutine(cycle());
}

// False outside a room too, so the cycle draws nothing there.
bool WeaponsPortal::master() const {
    const NetClient& c = NetClient::of(app());
    return c.InRoom() && c.IsMasterClient();
}

bool WeaponsPortal::frozen() const {
    MatchState* gm = MatchState::inst();
    return gm && gm->freezeTime;
}

bool WeaponsPortal::pickupShowing() const { return itemScript && itemScript->showing(); }

// Returns 0 when there is no such list, which can't be mistaken for a weapon because loaded ids
// start at 1.
uint8_t WeaponsPortal::draw(const std::string& list) const {
    auto it = lists_.find(list);
    if (it == lists_.end()) return 0;
    // Shuffled in a kept buffer: a draw on the master's frame allocates nothing.
    drawn_.assign(it->second.begin(), it->second.end());
    Extensions::Shuffle(drawn_);
    return drawn_.front();
}

// Picks the weapon and the wait before each charge step, not the length of the whole charge.
void WeaponsPortal::choose(float& t, uint8_t& w) {
    Random& r = app().random();
    switch (TypeOfSpawner) {
        case kDefault:
            // With a multiplier of 1, a draw of 10 makes the weapon appear after 50 seconds. A
            // draw of 1.5 or less drops to 0.2, so it appears after one second, as in a staged
            // scene.
            t = r.Range(1.0f, 15.0f) * RemoteConfig::Get(RemoteFloat::PVPSpawnersDefaultTimeMultiplier);
            if (t <= 1.5f || stagedScene) t = 0.2f;
            {
                const char* list = r.value() < 0.5f ? "default-wide" : "default-strong";
                w = draw(list);
                // Ids above 7 are made rarer by drawing again, and 12 and 17 rarer still. A first
                // draw of 9 is thrown away; if the second is 12, a third decides, and that one
                // stands whatever it is.
                if (w > 7) {
                    w = draw(list);
                    if (w == 12 || w == 17) w = draw(list);
                }
            }
            break;
        case kElite:
            // No random part here: with a multiplier of 1 the five waits add up to 80 seconds.
            t = 16 * RemoteConfig::Get(RemoteFloat::PVPSpawnersEliteTimeMultiplier);
            w = draw(r.value() < 0.05f ? "elite-rare" : "elite");
            break;
        case kOffline:
            t = r.Range(6.0f, 12.0f) * RemoteConfig::Get(RemoteFloat::OfflineSpawnersDefaultTimeMultiplier);
            if (t <= 6.2f) t = 0.2f;
            w = draw("offline");
            // An id of 8 or more is replaced from the upper list, and 12 or more there gets one
            // more draw, which is final.
            if (w >= 8) {
                w = draw("offline-upper");
                if (w >= 12) w = draw("offline-upper");
            }
            break;
        case kQuick:
            t = r.Range(1.0f, 2.0f);
            w = draw("quick");
            if (w >= 8) w = draw("quick-retry");
            break;
        default:
            t = r.Range(8.0f, 12.0f);
            w = draw("tutorial");
            break;
    }
}

// Without a network view the stage is applied to this portal directly.
void WeaponsPortal::send(uint8_t w, uint8_t s) {
    if (!pView) {
        SpawnWeapon(w, s);
        return;
    }
    // Removing the earlier stage first means a late joiner gets the latest one, not the whole
    // charge replayed.
    NetClient::of(app()).RemoveStoredCalls(*pView, kSpawnCall);
    pView->RPC(kSpawnCall, RpcTarget::AllStored, w, s);
}

// The outer loop waits to become master; the inner one plays rounds. Mastership can pass to
// another peer during any wait, so it is checked again before the next thing is sent. Leaving the
// inner loop leads back to the first wait, and this peer carries on later if it is master again.
Routine WeaponsPortal::cycle() {
    for (;;) {
        co_await WaitForSeconds{kFirstWait};
        if (!master()) {
            co_await WaitForSeconds{kRetryWait};
            continue;
        }
        bool skipCharge = pickupShowing();  // a weapon left from an earlier master
        if (!skipCharge) co_await WaitForSeconds{kBetweenRounds};
        bool lost = !master();
        while (!lost) {
            if (!skipCharge) {
                float t = 0;
                uint8_t w = 0;
                choose(t, w);
                if (w == 0) {
                    co_await WaitForSeconds{kRetryWait};  // no list to draw from; logged at load
                    break;
                }
                send(w, 0);
                // With t = 2, stage 0 goes out at once, stages 1 to 4 after 2, 4, 6 and 8 seconds,
                // and the fifth wait ends at 10, when the weapon can be shown.
                for (int k = 1; k <= kChargeSteps + 1 && !lost; ++k) {
                    co_await WaitForSeconds{t};
                    if (!master()) {
                        lost = true;
                        break;
                    }
                    while (frozen()) co_await WaitForSeconds{kFrozenRecheck};
                    if (k <= kChargeSteps) send(w, static_cast<uint8_t>(k));
                }
                if (lost) break;
                // The fully charged portal holds its weapon back until the tutorial gets to step
                // 5, looking every four seconds. It goes on waiting while there is no tutorial
                // object.
                if (TypeOfSpawner == kTutorial)
                    for (;;) {
                        TutorialSteps* tutorial = TutorialSteps::inst();
                        if (tutorial && tutorial->tutorStep >= kTutorialShowsFrom) break;
                        co_await WaitForSeconds{kTutorialRecheck};
                    }
                if (!master()) break;
                send(w, kShown);
            }
            skipCharge = false;

            // The offer: the weapon waits, flashes, and goes if nobody took it.
            float untilFlashing = RemoteConfig::Get(RemoteFloat::Spawners_WaitingTime_UntilFlashing);
            float waited = 0;
            // Ends early when the weapon is taken. Time in a freeze doesn't count towards the
            // wait.
            while (pickupShowing() && waited < untilFlashing) {
                co_await NextFrame{};
                if (!frozen()) waited += Time::deltaTime();
            }
            while (frozen()) co_await NextFrame{};
            if (!master()) break;
            MatchState* gm = MatchState::inst();
            bool tutorialMap = gm && gm->mapId == -1;
            if (pickupShowing()) {
                if (pView) pView->RPC(kFlashCall, RpcTarget::All, true);
                float flashed = 0;
                // On the tutorial map the flashing has no time limit: the weapon stays until it is
                // taken.
                while (pickupShowing() && (flashed < kFlashSeconds || tutorialMap)) {
                    co_await NextFrame{};
                    flashed += Time::deltaTime();
                }
            }
            if (!master()) break;
            if (pView) pView->RPC(kFlashCall, RpcTarget::All, false);
            while (frozen()) co_await NextFrame{};
            if (!master()) break;
            // If the weapon was taken, the case is not closed from here; that close comes with the
            // taking.
            if (pickupShowing()) ClosingCase(true);
            co_await WaitForSeconds{kBetweenRounds};
            if (!master()) lost = true;
        }
    }
}

// Applies one stage on this peer. The weapon id is checked just for the final stage, since the
// charge stages only show pictures. A refused call changes nothing.
void WeaponsPortal::SpawnWeapon(uint8_t itemID, uint8_t stateOfReady) {
    if (stateOfReady > kShown || (stateOfReady == kShown && !validWeapon(itemID))) {
        Log::Warning("WeaponsPortal '{}': \"SpawnWeapon\"({}, {}) refused: no such weapon or stage",
                     gameObject().name, itemID, stateOfReady);
        return;
    }
    gameObject().SetActive(true);
    stage_ = stateOfReady;
    weapon_ = itemID;
    closed_ = false;
    // The stage number is the index of the picture; a stage beyond the list keeps the picture
    // already there.
    if (stateOfReady < kShown) {
        const auto& pictures =
            TypeOfSpawner == kElite && !spritesOfReadyElite.empty() ? spritesOfReadyElite : spritesOfReadyDefault;
        if (Animator* a = animator.get()) a->setEnabled(false);
        if (SpriteRenderer* r = spriteRenderer.get(); r && stateOfReady < pictures.size())
            r->sprite = pictures[stateOfReady];
        return;
    }
    Animator* a = animator.get();
    if (a) a->setEnabled(true);
    if (!itemScript) return;
    // The id and the origin flags are set before Spawn(), so the pickup never starts with those of
    // the last weapon.
    itemScript->itemID = itemID;
    if (TypeOfSpawner == kShopHolder) {
        itemScript->FromCase = false;
        itemScript->FromShop = FromShop;
        if (a) a->Play("SpawnWeapon", 0);
        if (shadow) shadow->SetActive(false);
    } else {
        itemScript->FromCase = true;
        if (a) a->Play(TypeOfSpawner == kElite ? "EliteSpawn" : "DefaultSpawn", 0);
    }
    itemScript->Spawn();
}

// Both effects go off first, so a stop, or a portal without its own effect, leaves neither on.
void WeaponsPortal::FlashingCaseRPC(bool play) {
    flashing_ = play;
    GameObject* mine = TypeOfSpawner == kElite ? FlashingElite.get() : FlashingDefault.get();
    if (FlashingDefault) FlashingDefault->SetActive(false);
    if (FlashingElite) FlashingElite->SetActive(false);
    if (!play || !mine) return;
    mine->SetActive(true);
    if (Animator* a = mine->GetComponent<Animator>()) a->PlayFromStart("Flashing", 0);
}

void WeaponsPortal::ClosingCase(bool withWeapon) {
    // Only the case's controller stores the close for late joiners; every other peer that saw the weapon taken
    // closes its own copy, since the stored taking replays the same close for a late joiner.
    if (!pView || !pView->IsMine()) {
        ClosingCaseRPC(withWeapon);
        return;
    }
    // Keeps a single stored close for this view however many rounds have been played.
    NetClient::of(app()).RemoveStoredCalls(*pView, kCloseCall);
    pView->RPC(kCloseCall, RpcTarget::AllStored, withWeapon);
}

// The close as each peer carries it out. Pass withWeapon as false when the weapon has been taken;
// the pickup is then not faded out here.
void WeaponsPortal::ClosingCaseRPC(bool withWeapon) {
    closed_ = true;
    flashing_ = false;
    if (Animator* a = animator.get()) {
        a->setEnabled(true);
        a->Play(TypeOfSpawner == kElite ? "EliteClose" : "DefaultClose", 0);
    }
    if (FlashingDefault) FlashingDefault->SetActive(false);
    if (FlashingElite) FlashingElite->SetActive(false);
    if (withWeapon && itemScript) itemScript->FadeOut();
}

// Turning the portal off also removes its bullet wall and collider. True just records the value.
void WeaponsPortal::SpawnOfSpawner(bool value) {
    canSpawn = value;
    if (value) return;
    if (WallForBullets) WallForBullets->SetActive(false);
    if (Collider2D* c = wallColl.get()) c->setEnabled(false);
}

// Shows the weapon straight away, with no charge. The flag is set on the calling peer alone and
// lets FixedUpdate remove the holder afterwards.
void WeaponsPortal::OrderOfSpawn(uint8_t itemID) {
    ordered_ = true;
    send(itemID, kShown);
}

void WeaponsPortal::FixedUpdate() {
    if (TypeOfSpawner != kShopHolder || !ordered_ || pickupShowing()) return;
    // Cleared first, so the removal is asked for once.
    ordered_ = false;
    NetClient& c = NetClient::of(app());
    // The owner in a room destroys the object through the network client; otherwise only the local
    // object goes.
    if (pView && pView->IsMine() && c.InRoom()) c.Destroy(&gameObject());
    else Destroy(&gameObject());
}

}  // namespace bw
