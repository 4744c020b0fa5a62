/*
 * Drives a prefab of sample widgets. show() instantiates the prefab and adds this component to its
 * root; Start() then looks the widgets up by path and hooks their events to the labels, and
 * Update() animates the two fills from the clock. A widget missing from the prefab is skipped, so
 * the rest still works.
 */
#include "WidgetDemo.hpp"

#include <cmath>
#include <string>

#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Log.hpp"
#include "platform/engine/SceneManager.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Slider.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/Toggle.hpp"
#include "platform/ui/Widgets.hpp"

namespace bw {

namespace {
// Null when either the child or the component on it is missing; callers check for both at once.
template <class T>
T* part(GameObject& root, std::string_view path) {
    GameObject* o = root.FindChild(path);
    return o ? o->GetComponent<T>() : nullptr;
}
}  // namespace

void WidgetDemo::show(App& app) {
    AppScope scope(app);
    GameObject* root = app.scenes().Instantiate("WidgetDemo", {0, 0, 0});
    if (!root) {
        Log::Warning("The widget demo prefab could not be made");
        return;
    }
    root->AddComponent<WidgetDemo>();
}

void WidgetDemo::Start() {
    GameObject& root = gameObject();
    health_ = part<Image>(root, "Panel/Health/Fill");
    cooldown_ = part<Image>(root, "Panel/Cooldown/Fill");
    clicks_ = part<Text>(root, "Panel/Clicks");
    music_ = part<Text>(root, "Panel/Music Label");
    sound_ = part<Text>(root, "Panel/Sound Label");
    if (auto* b = part<Button>(root, "Panel/Normal")) {
        // Listeners already on the widget go first, leaving this handler as the one that answers.
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener([this] {
            if (Text* t = clicks_.get()) t->text = "Clicks: " + std::to_string(++clickCount_);
        });
    }
    if (auto* s = part<Slider>(root, "Panel/Music")) {
        s->onValueChanged.RemoveAllListeners();
        s->onValueChanged.AddListener([this](float v) {
            // The slider value is shown as a rounded percentage: 0.456 reads "Music 46%".
            if (Text* t = music_.get()) t->text = "Music " + std::to_string(static_cast<int>(std::lround(v * 100))) + "%";
        });
    }
    if (auto* tg = part<Toggle>(root, "Panel/Sound")) {
        tg->onValueChanged.RemoveAllListeners();
        tg->onValueChanged.AddListener([this](bool on) {
            if (Text* t = sound_.get()) t->text = on ? "Sound on" : "Sound off";
        });
    }
    // A finger resting on the middle button, through the same path a real one takes.
    UiRect r;
    // No matching pointer-up is sent here, which is what keeps the button held.
    if (GameObject* held = root.FindChild("Panel/Pressed");
        held && Widgets::screenRect(app(), *held, Canvas::screenSize(app()), r))
        UiInput::pointerDown(app(), kHeldFinger, r.center());
}

void WidgetDemo::Update() {
    float t = static_cast<float>(app().time().unscaledTime);
    // A four-second sawtooth from 0.2 up to 1, so the bar is never empty: at t = 5 the fraction is
    // 0.25 and the fill 0.4.
    if (Image* h = health_.get()) h->setFillAmount(0.2f + 0.8f * (t / 4 - std::floor(t / 4)));
    // Same idea over three seconds, starting from 0.
    if (Image* c = cooldown_.get()) c->setFillAmount(t / 3 - std::floor(t / 3));
}

}  // namespace bw
