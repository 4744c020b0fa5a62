#include "match/UIMoney.hpp"

#include <cstdlib>

#include "combat/CharacterControl.hpp"
#include "combat/MatchState.hpp"
#include "core/GameData.hpp"
#include "core/Utils.hpp"
#include "match/GameManager.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/prefs/Prefs.hpp"
#include "platform/text/Culture.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/WidgetAnimation.hpp"
#include "progression/RemoteConfig.hpp"

namespace bw {

namespace {

std::string pounds(const Culture& c, int64_t amount) { return std::string(GameData::CURRENCY) + c.FormatGrouped(amount); }

}  // namespace

std::string UIMoney::RestText(const Culture& culture, const std::string& p, int64_t c) { return p + pounds(culture, c); }

std::string UIMoney::UpText(const Culture& culture, const std::string& p, int64_t c, int64_t d, bool shortText) {
    std::string s = p + pounds(culture, c);
    if (!shortText) s += " + " + pounds(culture, d);
    return s;
}

std::string UIMoney::DownText(const Culture& culture, const std::string& p, int64_t c, int64_t d, bool shortText) {
    std::string s = p + (c <= 0 ? std::string("0_0") : pounds(culture, c));
    if (!shortText) s += " - " + pounds(culture, d);
    return s;
}

std::string UIMoney::FinishedText(const Culture& culture, const std::string& p, int64_t amount) {
    return p + (amount <= 0 ? std::string("0_0") : pounds(culture, amount));
}

void UIMoney::Deserialize(const FieldReader& f) { BW_READ_FIELDS(f, currentMoney, text, anime); }

void UIMoney::Awake() {
    if (!text) text = gameObject().GetComponent<Text>();
    if (!anime) anime = gameObject().GetComponent<WidgetAnimation>();
}

void UIMoney::OnDisable() { isPlaying = false; }

Culture UIMoney::culture() const { return Culture::Get(app().prefs().GetString("Language", Culture::kDefaultName)); }

void UIMoney::show(const std::string& s) {
    if (Text* t = text.get()) t->text = s;
}

void UIMoney::MoneyAnime(int64_t newMoney, bool animation, const std::string& startText, bool shortText) {
    if (newMoney != currentMoney) {
        isPlaying = true;
        if (gameObject().activeInHierarchy()) {
            StopCoroutine(moneyAnimeCor);
            moneyAnimeCor = StartCoroutine(Count(newMoney, animation, startText, shortText));
            return;
        }
        currentMoney = newMoney;
        isPlaying = false;
    }
    show(RestText(culture(), startText, currentMoney));
}

Routine UIMoney::Count(int64_t newMoney, bool animation, std::string p, bool shortText) {
    const Culture c = culture();
    const bool fast = GameManager::SkipAwards;
    int64_t d = newMoney - currentMoney;
    const int64_t D = d;
    int64_t step = 1;
    if (WidgetAnimation* a = animation ? anime.get() : nullptr) {
        a->Stop();
        if (d > 0) {
            a->Play("MoneyMuch");
        } else if (d < 0) {
            // Losing at least the snatch share while dead is money lost by dying; anything else was spent.
            float snatch = RemoteConfig::Get(RemoteFloat::PVPMoneySnatch);
            MatchState* m = MatchState::inst();
            bool dead = m && m->myCharacterControl && m->myCharacterControl->isDead;
            bool wasted = static_cast<double>(std::llabs(d)) >= snatch * static_cast<double>(currentMoney) - 1 && dead;
            a->Play(wasted ? "MoneyWasted" : "MoneyInvestitation");
        }
    }
    if (d > 0) {
        show(UpText(c, p, currentMoney, d, shortText));
        co_await WaitForSecondsRealtime{fast ? 0.3f : 0.5f};
        while (d > 0) {
            show(UpText(c, p, currentMoney, d, shortText));
            currentMoney += step;
            d -= step;
            step = Utils::Clamp(D / 40, 3, d);
            co_await WaitForSecondsRealtime{fast ? 0.011666667f : 0.035f};
        }
    } else if (d < 0) {
        d = -d;
        show(DownText(c, p, currentMoney, d, shortText));
        co_await WaitForSecondsRealtime{fast ? 0.3f : 0.5f};
        while (d > 0) {
            show(DownText(c, p, currentMoney, d, shortText));
            currentMoney -= step;
            d -= step;
            step = Utils::Clamp(std::llabs(D) / 20, 1, d);
            co_await WaitForSecondsRealtime{0.035f};
        }
    }
    currentMoney = newMoney;
    show(FinishedText(c, p, newMoney));
    isPlaying = false;
}

}  // namespace bw
