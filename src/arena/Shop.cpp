/*
 * Runs the in-match shop from its price list to the dropped weapon. Awake publishes the object as
 * both the shop and the price source, and Start marks locked items and wires the buttons. While
 * the panel is open, a coroutine watches the player's money and dims what costs too much. A press
 * on an item first records its price label and then buys: the amount is read from that label, the
 * money is taken, and the weapon is dropped at once or when the dead buyer lives again. The sorted
 * lockedItems list is shared by the styling and the purchase check.
 */
#include "arena/Shop.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "arena/WeaponsPortal.hpp"
#include "audio/AudioSystem.hpp"
#include "combat/CharacterControl.hpp"
#include "combat/MatchHud.hpp"
#include "combat/MatchState.hpp"
#include "combat/PlayerData.hpp"
#include "core/Extensions.hpp"
#include "core/LangSystem.hpp"
#include "core/NetMessages.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/JsonRead.hpp"
#include "platform/net/NetClient.hpp"
#include "platform/net/NetView.hpp"
#include "platform/prefs/Prefs.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/WidgetAnimation.hpp"
#include "progression/DailyQuests.hpp"
#include "progression/SaveSystem.hpp"

namespace bw {

namespace {

constexpr int kSurvivalMap = 1;
constexpr float kAffordableAlpha = 0.25758514f;
constexpr Color kItemBackground{0.2039216f, 0.345098f, 0.4470588f, 1};
constexpr std::string_view kPound = "\xC2\xA3";  // "£"

// Converts the whole list or nothing: `out` is written only after every price has passed, so one
// bad entry, such as 40000, leaves the earlier prices in place.
bool toPrices(const std::vector<int>& in, std::vector<int16_t>& out, const std::string& where) {
    std::vector<int16_t> prices;
    prices.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] < 0 || in[i] > 32767) {
            Log::Warning("Shop: price {} of weapon {} in {} is not a 16-bit amount; the list is not used", in[i], i,
                         where);
            return false;
        }
        prices.push_back(static_cast<int16_t>(in[i]));
    }
    out = std::move(prices);
    return true;
}

// Items are laid out by child position, so the order of an item's children matters. A missing
// child or component gives null, which setAlpha and priceOnLabel accept.
template <class T>
T* partOf(GameObject& item, size_t child) {
    GameObject* c = item.child(child);
    return c ? c->GetComponent<T>() : nullptr;
}

void setAlpha(Graphic* g, float a) {
    if (g) g->color.a = a;
}

}  // namespace

void Shop::Deserialize(const FieldReader& f) {
    f.read("pricesFile", pricesFile);
    std::vector<int> prices;
    // Stays false when the scene's list is refused, and Awake then falls back to pricesFile.
    if (f.read("pricesOfWeapons", prices)) pricesFromScene_ = toPrices(prices, pricesOfWeapons, gameObject().name);
    BW_READ_FIELDS(f, itemsGroup, weaponsPortal, panel, shopButton, price, animeShopButton, Title, Money);
}

void Shop::Awake() {
    SceneSingleton<Shop>::bindInstance(app(), *this, this);
    WeaponPrices::bindInstance(app(), *this, this);
    if (!pricesFromScene_) loadPrices();
}

void Shop::OnDestroy() {
    SceneSingleton<Shop>::unbindInstance(app(), this);
    WeaponPrices::unbindInstance(app(), this);
}

void Shop::loadPrices() {
    if (pricesFile.empty()) return;
    auto path = app().assetsDir() / pricesFile;
    std::string error;
    auto read = readJsonTable(path, "pricesOfWeapons", true, error);
    if (!read) {
        Log::Warning("Shop: {}; every weapon is priced 0", error);
        return;
    }
    const nlohmann::json& doc = *read;
    std::vector<int> prices;
    // Prices are gathered in a local list, so a bad entry halfway through leaves pricesOfWeapons
    // untouched.
    for (const auto& v : doc["pricesOfWeapons"]) {
        int p = 0;
        if (!v.is_number_integer() || !jsonNumber(v, p)) {
            Log::Warning("Shop: {} has a price that is not a whole number; every weapon is priced 0", path.string());
            return;
        }
        prices.push_back(p);
    }
    toPrices(prices, pricesOfWeapons, path.string());
}

int16_t Shop::priceOf(int id) const {
    if (id >= 0 && static_cast<size_t>(id) < pricesOfWeapons.size()) return pricesOfWeapons[static_cast<size_t>(id)];
    Log::Warning("Shop: no price for weapon {}", id);
    return 0;
}

void Shop::Start() {
    MatchState* gm = MatchState::inst();
    if (gm && gm->mapId == kSurvivalMap) {
        // The survival arena has no shop.
        active_ = false;
        if (shopButton) shopButton->SetActive(false);
        if (panel) panel->SetActive(false);
        return;
    }
    if (panel) panel->SetActive(false);
    if (Text* t = Title.get()) t->text = LangSystem::lng().shop;
    lockItems();
    bindItems();
    int quality = app().prefs().GetInt("QualityMode", 1);
    // Seconds between two looks at the money while the panel is open: 3 for quality 2, 5 for
    // quality 3, otherwise 1.
    waiting = quality == 2 ? 3.0f : quality == 3 ? 5.0f : 1.0f;
    if (shopButton)
        if (auto* b = shopButton->GetComponent<Button>()) Extensions::SetListener(b->onClick, [this] { ShopOpenAndClose(); });
}

void Shop::lockItems() {
    std::vector<int>& open = SaveSystem::sv().availableWeaponsInShop;
    // Sorts the save record's own list in place, because the binary_search below needs it in
    // order.
    std::sort(open.begin(), open.end());
    lockedItems.clear();
    if (!itemsGroup) return;
    for (auto& child : itemsGroup->children()) {
        GameObject& item = *child;
        // The id follows a four-character prefix, so "Gun_12" gives 12. A name of four characters
        // or fewer, or one with no number after the prefix, gives -1 and is skipped.
        int id = item.name.size() > 4 ? Extensions::ToInt(std::string_view(item.name).substr(4), -1) : -1;
        if (id < 0) {
            Log::Warning("Shop: item '{}' carries no weapon id after its prefix", item.name);
            continue;
        }
        bool locked = !std::binary_search(open.begin(), open.end(), id);
        // Texts are authored opaque; a locked item shows them at half.
        setAlpha(partOf<Image>(item, 0), locked ? 0.5f : 1);
        setAlpha(partOf<Image>(item, 1), locked ? 0.5f : 1);
        setAlpha(partOf<Text>(item, 2), locked ? 0.5f : 1);
        setAlpha(partOf<Text>(item, 3), locked ? 0.5f : 1);
        if (GameObject* lock = item.child(4)) {
            lock->SetActive(locked);
            if (Text* t = lock->GetComponent<Text>(); t && locked) t->text = LangSystem::lng().locked;
        }
        // An unlocked item's background is left alone here; restyle sets it by price once the
        // panel opens.
        if (!locked) continue;
        setAlpha(item.GetComponent<Image>(), inactiveItemBGAlpha);
        lockedItems.push_back(id);
    }
    // restyle and BuyWeapon search this list with binary_search, so it must be sorted before
    // either runs.
    std::sort(lockedItems.begin(), lockedItems.end());
}

void Shop::bindItems() {
    if (!itemsGroup) return;
    for (auto& child : itemsGroup->children()) {
        GameObject& item = *child;
        int id = item.name.size() > 4 ? Extensions::ToInt(std::string_view(item.name).substr(4), -1) : -1;
        auto* b = item.GetComponent<Button>();
        if (id < 0 || !b) continue;
        Text* label = partOf<Text>(item, 3);
        Extensions::SetListener(b->onClick, [this, label, id] {
            // The label must be recorded first, since BuyWeapon takes the cost from `price` and
            // not from its argument.
            CashingPrice(label);
            BuyWeapon(id);
        });
    }
}

void Shop::ShopOpenAndClose() {
    if (!active_) return;
    shopIsOpen = !shopIsOpen;
    // Stops the earlier refresh on both paths. Without this, closing and reopening within one wait
    // would leave two loops running, as the old one would wake to find shopIsOpen true again.
    StopCoroutine(refreshCor_);
    if (shopIsOpen) {
        if (panel) panel->SetActive(true);
        if (WidgetAnimation* a = animeShopButton.get()) a->Play("ShopOpen");
        // Forgets the last amount seen, so the first pass restyles the items even if the money
        // hasn't changed since the panel was last open.
        seenMoney_ = false;
        refreshCor_ = StartCoroutine(refresh());
        return;
    }
    if (WidgetAnimation* a = animeShopButton.get()) a->Play("ShopClose");
    if (panel) panel->SetActive(false);
    MatchState* gm = MatchState::inst();
    // refresh keeps hiding the reload button while the panel is open, so the soldier gets a chance
    // to reload on closing.
    if (gm && gm->myCharacterControl) gm->myCharacterControl->GoMayBeReload();
}

Routine Shop::refresh() {
    while (shopIsOpen) {
        if (Text* m = Money.get()) m->color.a = 1;
        if (MatchHud* hud = MatchHud::inst(); hud && hud->reloadWeaponBtn) hud->reloadWeaponBtn->SetActive(false);
        MatchState* gm = MatchState::inst();
        if (gm && gm->myPlayerData) {
            int money = gm->myPlayerData->Money();
            // Restyling walks every item, so it is done on the first pass and then only when the
            // amount differs from the last one seen.
            if (!seenMoney_ || money != lastMoney_) restyle(money);
            seenMoney_ = true;
            lastMoney_ = money;
        }
        co_await WaitForSeconds{waiting};
    }
}

void Shop::restyle(int money) {
    ++restyles_;
    if (!itemsGroup) return;
    for (auto& child : itemsGroup->children()) {
        GameObject& item = *child;
        int id = item.name.size() > 4 ? Extensions::ToInt(std::string_view(item.name).substr(4), -1) : -1;
        // Locked items keep the look lockItems gave them, whatever the player can afford.
        if (id < 0 || std::binary_search(lockedItems.begin(), lockedItems.end(), id)) continue;
        bool affordable = money >= priceOnLabel(partOf<Text>(item, 3));
        if (auto* bg = item.GetComponent<Image>()) {
            bg->color = kItemBackground;
            bg->color.a = affordable ? kAffordableAlpha : inactiveItemBGAlpha;
        }
        setAlpha(partOf<Image>(item, 0), affordable ? 1 : 0.5f);
        setAlpha(partOf<Image>(item, 1), affordable ? 1 : 0.5f);
        setAlpha(partOf<Text>(item, 2), affordable ? 1 : 0.5f);
        setAlpha(partOf<Text>(item, 3), affordable ? 1 : 0.5f);
    }
}

// Reads the amount after the pound sign, so "£350" gives 350. The sign takes two bytes in UTF-8,
// hence the skip by kPound.size(). A missing label, sign or amount counts as 0.
int Shop::priceOnLabel(const Text* label) {
    if (!label) return 0;
    size_t at = label->text.find(kPound);
    if (at == std::string::npos) {
        Log::Warning("Shop: the price label \"{}\" has no \"£\"", label->text);
        return 0;
    }
    int p = Extensions::ToInt(std::string_view(label->text).substr(at + kPound.size()), -1);
    if (p < 0) {
        Log::Warning("Shop: the price label \"{}\" holds no amount", label->text);
        return 0;
    }
    return p;
}

void Shop::CashingPrice(Text* label) { price = label; }

void Shop::BuyWeapon(int itemID) {
    MatchState* gm = MatchState::inst();
    PlayerData* me = gm ? gm->myPlayerData : nullptr;
    CharacterControl* cc = gm ? gm->myCharacterControl : nullptr;
    AudioSystem* audio = AudioSystem::inst();
    // The id travels as a uint8_t in dropWeapon, so only 1 to 255 are accepted, and the check
    // comes before any money is taken.
    if (!me || !cc || itemID < 1 || itemID > 255) {
        if (itemID < 1 || itemID > 255) Log::Warning("Shop: no weapon {} to buy", itemID);
        return;
    }
    int cost = priceOnLabel(price.get());
    bool locked = std::binary_search(lockedItems.begin(), lockedItems.end(), itemID);
    // Money is read afresh here, so a panel that hasn't yet caught up with a change can't decide
    // the sale. DevMode skips both the funds and the lock test, but the cost is still taken below.
    if (!SaveSystem::sv().DevMode && (me->Money() < cost || locked)) {
        if (audio) audio->ClickViaScript(false, false);
        return;
    }
    if (audio) audio->Buy();
    me->setMoney(me->Money() - cost);
    DailyQuests::WeaponBought();
    // A dead buyer has already paid at this point; the drop waits in its own coroutine, so the
    // panel can close straight away.
    if (cc->isDead) StartCoroutine(dropWhenAlive(itemID));
    else dropWeapon(itemID);
    if (shopIsOpen) ShopOpenAndClose();
}

Routine Shop::dropWhenAlive(int itemID) {
    MatchState* gm = MatchState::inst();
    Ref<CharacterControl> cc = gm ? gm->myCharacterControl : nullptr;
    while (cc && cc->isDead) co_await NextFrame{};
    // Reached once the soldier is alive or the reference has gone empty; in the second case
    // nothing is dropped.
    if (cc) dropWeapon(itemID);
}

void Shop::dropWeapon(int itemID) {
    MatchState* gm = MatchState::inst();
    CharacterControl* cc = gm ? gm->myCharacterControl : nullptr;
    if (!cc) return;
    Vector3 p = cc->transform().position();
    // Puts the pickup 0.45 to the side the soldier faces and slightly up: at x 3 with
    // facingRightInt 1 it lands at 3.45.
    Vector3 at{p.x + static_cast<float>(cc->facingRightInt) * 0.45f, p.y + 0.1f, p.z};
    GameObject* g = NetClient::of(app()).Instantiate(weaponsPortal, at);
    auto* holder = g ? g->GetComponent<WeaponsPortal>() : nullptr;
    if (!holder) {
        Log::Error("Shop: the bought weapon's holder '{}' could not be made", weaponsPortal);
        return;
    }
    // Set on the local object and not sent by this code, so it marks the buyer's copy before the
    // spawn calls go out.
    holder->FromShop = true;
    if (holder->pView) holder->pView->RPC(Calls::SpawnOfSpawner, RpcTarget::All, false);
    holder->OrderOfSpawn(static_cast<uint8_t>(itemID));
}

}  // namespace bw
