#pragma once
#include <string>

#include "platform/engine/Component.hpp"
#include "platform/engine/Events.hpp"
#include "platform/engine/Object.hpp"
#include "platform/engine/SceneSingleton.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/WidgetAnimation.hpp"

namespace bw {

// The survival arena's difficulty read-out; elsewhere it hides itself.
class GameUI : public Component, public SceneSingleton<GameUI> {
public:
    using SceneSingleton<GameUI>::inst;

    int lastDificult = -1;
    Ref<Text> dificultTxt, dificultStateTxt;
    Ref<Image> dificultProgressBar;
    Ref<WidgetAnimation> dificultAnime, dificultyStateAnime;

    void UpdateDificulty(int dificult);
    // The caption and the state line in the language shown; refilled whenever a language is loaded.
    void updLang();
    // The state line for difficulty `d`: its name, a line break and d + 1 marks, a size larger.
    static std::string StateText(const std::string& name, int d);

    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    Subscription onStage_;  // the spawner's stage changes
    int langListener_ = -1;
};

}  // namespace bw
