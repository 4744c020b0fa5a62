#pragma once
#include "platform/engine/Component.hpp"
#include "platform/engine/Object.hpp"
#include "platform/engine/SceneSingleton.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/WidgetAnimation.hpp"

namespace bw {

class UIMoney;

// The end screen and the co-op death panel of the arena's interface canvas, as the match manager drives them.
// Authored on the canvas (any reference may be missing); on start it wires its buttons to the manager.
class EndScreen : public Component, public SceneSingleton<EndScreen> {
public:
    using SceneSingleton<EndScreen>::inst;

    Ref<GameObject> gameOverPanel;
    Ref<Text> caption;
    Ref<Text> expTxt;
    Ref<WidgetAnimation> expAnime;
    Ref<UIMoney> UIMoneyGameOver;
    // The awards panel: its second child holds the award rows, each shown by activating it.
    Ref<GameObject> awards;
    Ref<Button> watchAdver;  // its first child is its text
    Ref<Button> QuitOnEndGameBtn;
    Ref<Button> skipArea;  // a tap anywhere on the end screen shortens its waits
    Ref<GameObject> playNextBtn;
    Ref<GameObject> playNextTimer;

    Ref<GameObject> deadInPVEPanel;
    Ref<Text> deadInPVECost;
    Ref<Button> spawnForMoneyBtn;
    Ref<Button> spawnForAdBtn;

    // Award row `i` under the awards panel's second child.
    GameObject* awardRow(int i) const;
    GameObject* awardRows() const;

    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
};

}  // namespace bw
