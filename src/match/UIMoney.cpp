/*
 * Writes money amounts as text and animates a counter between two amounts. MoneyAnime either
 * starts the Count coroutine or, with the object inactive or the amount unchanged, writes the
 * resting text at once. Count moves currentMoney towards the target tick by tick and has show
 * rewrite the text through compose, which joins prefix, currency and amounts. The digits come from
 * GroupedAmounts, which learns glyphs and separators from the culture's formatter and falls back
 * to it when they can't be learnt. show uses amounts_ as it stands, so amounts() has to run first
 * to pick up the stored language.
 */
#include "match/UIMoney.hpp"

#include <cstdlib>
#include <string_view>
#include <utility>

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

bool startsWith(std::string_view s, size_t at, std::string_view part) { return s.substr(at, part.size()) == part; }

}  // namespace

GroupedAmounts::GroupedAmounts(Culture culture) : culture_(std::move(culture)) {}

// Fills glyphs_ by formatting 1 to 9. Zero formats to nothing, so its glyph is what remains of the
// text of 10 once the glyph of 1 is cut off its front. An early return leaves digitsUsable_ false,
// and append then uses the formatter for each nonzero amount.
void GroupedAmounts::readDigits() {
    digitsRead_ = true;
    for (int d = 1; d <= 9; ++d) glyphs_[static_cast<size_t>(d)] = culture_.FormatGrouped(int64_t{d});
    const std::string ten = culture_.FormatGrouped(int64_t{10});
    if (glyphs_[1].empty() || !startsWith(ten, 0, glyphs_[1]) || ten.size() == glyphs_[1].size()) return;
    glyphs_[0] = ten.substr(glyphs_[1].size());
    // No glyph may be empty or begin another one, otherwise a position in a formatted text could
    // match two digits.
    for (size_t a = 0; a < glyphs_.size(); ++a) {
        if (glyphs_[a].empty()) return;
        for (size_t b = a + 1; b < glyphs_.size(); ++b)
            if (startsWith(glyphs_[a], 0, glyphs_[b]) || startsWith(glyphs_[b], 0, glyphs_[a])) return;
    }
    digitsUsable_ = true;
}

// Needs a non-empty zero glyph, since the scan below would not advance past an empty match; append
// ensures this by checking digitsUsable_ first.
void GroupedAmounts::readLayout(size_t digits) {
    // 10^(digits-1) is a one followed by zeros: whatever else its text holds is what stands between digits.
    Layout& l = layouts_[digits];
    l.read = true;
    // At most 10^18, for 19 digits, which still fits int64_t.
    int64_t power = 1;
    for (size_t i = 1; i < digits; ++i) power *= 10;
    const std::string t = culture_.FormatGrouped(power);
    if (!startsWith(t, 0, glyphs_[1])) return;
    // The first digit has nothing in front of it. For four digits, a culture writing "1,000" gives
    // before = "", ",", "", "".
    l.before.assign(1, std::string());
    std::string between;
    for (size_t at = glyphs_[1].size(); at < t.size();) {
        if (startsWith(t, at, glyphs_[0])) {
            l.before.push_back(between);
            between.clear();
            at += glyphs_[0].size();
        } else {
            between += t[at++];
        }
    }
    // Text left over after the last digit, or a wrong count of digits, has no place in the layout,
    // so such a count of digits stays with the formatter.
    l.usable = between.empty() && l.before.size() == digits;
}

void GroupedAmounts::append(std::string& out, int64_t amount) {
    if (amount == 0) return;
    if (!digitsRead_) readDigits();
    std::array<uint8_t, kMaxDigits> digits{};
    size_t n = 0;
    // Digits are stored from the ones upwards: 1234 gives 4, 3, 2, 1. A negative amount leaves n
    // at 0 and so goes to the formatter below.
    if (amount > 0)
        for (int64_t v = amount; v > 0; v /= 10) digits[n++] = static_cast<uint8_t>(v % 10);
    if (n > 0 && digitsUsable_ && !layouts_[n].read) readLayout(n);
    if (n == 0 || !digitsUsable_ || !layouts_[n].usable) {
        out += culture_.FormatGrouped(amount);
        return;
    }
    const Layout& l = layouts_[n];
    // Reads the digits backwards to write the highest first: with the layout "", ",", "", "" the
    // amount 1234 becomes "1,234".
    for (size_t i = 0; i < n; ++i) {
        out += l.before[i];
        out += glyphs_[digits[n - 1 - i]];
    }
}

void UIMoney::compose(std::string& out, GroupedAmounts& amounts, Shown k, std::string_view p, int64_t c, int64_t d,
                      bool shortText) {
    auto pounds = [&](int64_t amount) {
        out += GameData::CURRENCY;
        amounts.append(out, amount);
    };
    out.assign(p);
    // Only the falling and finished texts replace an amount of 0 or less; the other two kinds
    // write the currency followed by whatever append gives.
    if (c <= 0 && (k == Shown::Down || k == Shown::Finished)) out += "0_0";
    else pounds(c);
    if (shortText || k == Shown::Rest || k == Shown::Finished) return;
    out += k == Shown::Up ? " + " : " - ";
    pounds(d);
}

std::string UIMoney::RestText(const Culture& culture, const std::string& p, int64_t c) {
    std::string s;
    GroupedAmounts amounts(culture);
    compose(s, amounts, Shown::Rest, p, c, 0, true);
    return s;
}

std::string UIMoney::UpText(const Culture& culture, const std::string& p, int64_t c, int64_t d, bool shortText) {
    std::string s;
    GroupedAmounts amounts(culture);
    compose(s, amounts, Shown::Up, p, c, d, shortText);
    return s;
}

std::string UIMoney::DownText(const Culture& culture, const std::string& p, int64_t c, int64_t d, bool shortText) {
    std::string s;
    GroupedAmounts amounts(culture);
    compose(s, amounts, Shown::Down, p, c, d, shortText);
    return s;
}

std::string UIMoney::FinishedText(const Culture& culture, const std::string& p, int64_t amount) {
    std::string s;
    GroupedAmounts amounts(culture);
    compose(s, amounts, Shown::Finished, p, amount, 0, true);
    return s;
}

void UIMoney::Deserialize(const FieldReader& f) { BW_READ_FIELDS(f, currentMoney, text, anime); }

void UIMoney::Awake() {
    if (!text) text = gameObject().GetComponent<Text>();
    if (!anime) anime = gameObject().GetComponent<WidgetAnimation>();
}

void UIMoney::OnDisable() { isPlaying = false; }

// A changed language replaces the whole GroupedAmounts, because glyphs and layouts belong to one
// culture. languageRead_ forces the first load, before language_ has been filled from the
// settings.
GroupedAmounts& UIMoney::amounts() {
    std::string language = app().prefs().GetString("Language", Culture::kDefaultName);
    if (!languageRead_ || language != language_) {
        amounts_ = GroupedAmounts(Culture::Get(language));
        language_ = std::move(language);
        languageRead_ = true;
    }
    return amounts_;
}

void UIMoney::show(Shown k, std::string_view p, int64_t c, int64_t d, bool shortText) {
    if (Text* t = text.get()) compose(t->text, amounts_, k, p, c, d, shortText);
}

void UIMoney::MoneyAnime(int64_t newMoney, bool animation, const std::string& startText, bool shortText) {
    if (newMoney != currentMoney) {
        isPlaying = true;
        if (gameObject().activeInHierarchy()) {
            // The running count is stopped first, so that two coroutines don't both move
            // currentMoney; the new one carries on from the amount reached so far. Without
            // animation it still counts, only no clip plays.
            StopCoroutine(moneyAnimeCor);
            moneyAnimeCor = StartCoroutine(Count(newMoney, animation, startText, shortText));
            return;
        }
        currentMoney = newMoney;
        isPlaying = false;
    }
    amounts();
    show(Shown::Rest, startText, currentMoney, 0, true);
}

// The prefix is taken by value because the coroutine goes on after MoneyAnime has returned, when
// the caller's string may be gone.
Routine UIMoney::Count(int64_t newMoney, bool animation, std::string p, bool shortText) {
    amounts();
    const bool fast = GameManager::SkipAwards;
    int64_t d = newMoney - currentMoney;
    // D keeps the full difference, which sets the step size, while d shrinks to what is still to
    // go.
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
            // The 1 taken off loosens the limit slightly: with a share of 0.25 and 1000 held, a
            // loss of 249 is already enough. Without a match or an own character, dead is false
            // and the loss counts as spent.
            bool wasted = static_cast<double>(std::llabs(d)) >= snatch * static_cast<double>(currentMoney) - 1 && dead;
            a->Play(wasted ? "MoneyWasted" : "MoneyInvestitation");
        }
    }
    if (d > 0) {
        show(Shown::Up, p, currentMoney, d, shortText);
        co_await WaitForSecondsRealtime{fast ? 0.3f : 0.5f};
        while (d > 0) {
            show(Shown::Up, p, currentMoney, d, shortText);
            currentMoney += step;
            d -= step;
            // About a fortieth of the gain per tick, after a first step of 1. A gain of 400 goes
            // 1, then 39 steps of 10, then the last 9.
            step = Utils::Clamp(D / 40, 3, d);
            co_await WaitForSecondsRealtime{fast ? 0.011666667f : 0.035f};
        }
    } else if (d < 0) {
        d = -d;
        show(Shown::Down, p, currentMoney, d, shortText);
        co_await WaitForSecondsRealtime{fast ? 0.3f : 0.5f};
        while (d > 0) {
            show(Shown::Down, p, currentMoney, d, shortText);
            currentMoney -= step;
            d -= step;
            // Losses use a twentieth, so they take about half as many ticks: 200 goes 1, then 19
            // steps of 10, then 9.
            step = Utils::Clamp(std::llabs(D) / 20, 1, d);
            co_await WaitForSecondsRealtime{0.035f};
        }
    }
    // Sets the exact target whatever the steps added up to, then drops the running difference from
    // the text.
    currentMoney = newMoney;
    show(Shown::Finished, p, newMoney, 0, true);
    isPlaying = false;
}

}  // namespace bw
