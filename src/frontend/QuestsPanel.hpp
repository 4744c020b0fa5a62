#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "platform/engine/Component.hpp"
#include "platform/engine/Object.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/WidgetAnimation.hpp"

namespace bw {

// The main menu's daily quests: today's two quests with their progress, the chosen quest's description and
// award, the claim button and the time left in the quest day. Entry i under `Quests` is quest i (its first
// child a progress bar, its second an outlined frame, its third the name). It sits on an object that is always
// on, so that the day's draw runs when the menu starts and the countdown runs while the panel is open.
class QuestsPanel : public Component {
public:
    std::array<Ref<GameObject>, 2> questSigns;
    Ref<Text> Caption, Description, Award, AgreeButton, TimeToEndLimitation;
    Ref<GameObject> Quests;
    Ref<GameObject> questBadge;  // the start menu's quest badge
    Ref<WidgetAnimation> QuestsBtn;
    Ref<GameObject> characterView;
    Ref<GameObject> panel;  // what the quest button opens
    Ref<Button> openBtn, closeBtn;
    int QuestID = -1;
    std::vector<int16_t> awardOfQuest;

    // Opening the panel (the quest button), and closing it.
    void Open();
    void Close();
    void ViewQuests();
    void ChooseQuest(int questID);
    void OnAgreeButton();

    // The width offset of quest i's bar (−280 empty, 0 full).
    float barOffset(int quest) const;

    void Deserialize(const FieldReader& f) override;

protected:
    void Start() override;
    void Update() override;

private:
    GameObject* entry(int quest) const;
    bool activeAndComplete(int quest) const;
};

}  // namespace bw
