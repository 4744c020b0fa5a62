#pragma once
#include <cstdint>
#include <string>

#include "platform/engine/Component.hpp"
#include "platform/engine/Object.hpp"
#include "platform/engine/Routine.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/WidgetAnimation.hpp"

namespace bw {

class Culture;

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
    Routine Count(int64_t newMoney, bool animation, std::string startText, bool shortText);
    void show(const std::string& s);
    Culture culture() const;

    CoroutineHandle moneyAnimeCor;
};

}  // namespace bw
