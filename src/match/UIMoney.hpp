#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.hpp"
#include "platform/engine/Object.hpp"
#include "platform/engine/Routine.hpp"
#include "platform/text/Culture.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/WidgetAnimation.hpp"

namespace bw {

// Whole amounts written "#,#" exactly as the culture's FormatGrouped writes them, without running the number
// formatter for every amount: the culture's digit glyphs and, for each count of digits, the text between the
// digits are read from the formatter the first time that count is written. A counter writes a new amount every
// few frames, and the formatter is by far the dearest part of it. Amounts the layout cannot write (negative
// ones, or a culture whose texts do not split into its digit glyphs) are left to the formatter.
class GroupedAmounts {
public:
    explicit GroupedAmounts(Culture culture = {});
    const Culture& culture() const { return culture_; }
    // Appends the text of `amount` to `out`; nothing for 0, as the formatter.
    void append(std::string& out, int64_t amount);

private:
    static constexpr size_t kMaxDigits = 19;  // int64_t
    struct Layout {
        bool read = false, usable = false;
        std::vector<std::string> before;  // the text in front of each digit, from the left
    };
    void readDigits();
    void readLayout(size_t digits);

    Culture culture_;
    bool digitsRead_ = false, digitsUsable_ = false;
    std::array<std::string, 10> glyphs_;
    std::array<Layout, kMaxDigits + 1> layouts_;  // index: count of digits
};

// An animated money counter: it never jumps to a new amount while its object is shown, but counts toward it
// and shows the difference still to go. Amounts are written "#,#" in the culture of the stored "Language".
class UIMoney : public Component {
public:
    int64_t currentMoney = 0;
    bool isPlaying = false;
    Ref<Text> text;             // defaults to the object's own text
    Ref<WidgetAnimation> anime;  // the clips "MoneyMuch", "MoneyWasted", "MoneyInvestitation"

    // Shows `newMoney`, counting from `currentMoney`. `startText` comes before every text; `shortText` leaves
    // out the running difference.
    void MoneyAnime(int64_t newMoney, bool animation, const std::string& startText, bool shortText);

    // The counter's texts for a prefix `p`, shown amount `c` and difference to go `d`.
    static std::string RestText(const Culture& culture, const std::string& p, int64_t c);
    static std::string UpText(const Culture& culture, const std::string& p, int64_t c, int64_t d, bool shortText);
    static std::string DownText(const Culture& culture, const std::string& p, int64_t c, int64_t d, bool shortText);
    static std::string FinishedText(const Culture& culture, const std::string& p, int64_t amount);

    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void OnDisable() override;

private:
    enum class Shown : uint8_t { Rest, Up, Down, Finished };
    // Writes the text of kind `k` into `out` (replacing what it held).
    static void compose(std::string& out, GroupedAmounts& amounts, Shown k, std::string_view p, int64_t c,
                        int64_t d, bool shortText);
    Routine Count(int64_t newMoney, bool animation, std::string startText, bool shortText);
    void show(Shown k, std::string_view p, int64_t c, int64_t d, bool shortText);
    // The amounts of the stored "Language", read again only when that setting changed.
    GroupedAmounts& amounts();

    CoroutineHandle moneyAnimeCor;
    std::string language_;
    bool languageRead_ = false;
    GroupedAmounts amounts_;
};

}  // namespace bw
