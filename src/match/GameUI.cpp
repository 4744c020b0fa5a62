/*
 * Shows the current difficulty in the arena and keeps it in step with two sources,
 * DifficultyChanged events and language loads. Awake connects both; an event runs UpdateDificulty,
 * a language load runs updLang. They share lastDificult, which stays -1 until a stage has been
 * accepted, so a language load can rebuild the state line without replaying the animations.
 */
#include "match/GameUI.hpp"

#include "arena/ArenaEvents.hpp"
#include "combat/MatchState.hpp"
#include "core/LangSystem.hpp"
#include "platform/engine/Events.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Log.hpp"
#include "platform/ui/Text.hpp"
#include "platform/ui/WidgetAnimation.hpp"

namespace bw {

void GameUI::Deserialize(const FieldReader& f) {
    BW_READ_FIELDS(f, dificultTxt, dificultStateTxt, dificultProgressBar, dificultAnime, dificultyStateAnime);
}

void GameUI::Awake() {
    SceneSingleton<GameUI>::bindInstance(app(), *this, this);
    onStage_ = events<DifficultyChanged>(app()).subscribe([this](const DifficultyChanged& e) { UpdateDificulty(e.stage); });
    langListener_ = LangSystem::LangLoaded().AddListener([this] { updLang(); });
}

void GameUI::OnDestroy() {
    LangSystem::LangLoaded().RemoveListener(langListener_);
    SceneSingleton<GameUI>::unbindInstance(app(), this);
}

void GameUI::updLang() {
    if (Text* t = dificultTxt.get()) t->text = LangSystem::lng().dificult + ":";
    if (lastDificult < 0) return;
    const auto& states = LangSystem::lng().dificultStates;
    // The newly loaded language may name fewer stages than the last one, so the index is checked
    // again; without a name the old line stays.
    if (static_cast<size_t>(lastDificult) < states.size())
        if (Text* t = dificultStateTxt.get()) t->text = StateText(states[static_cast<size_t>(lastDificult)], lastDificult);
}

void GameUI::Start() {
    MatchState* m = MatchState::inst();
    // A missing match state hides the object just as a map other than 1 does.
    if (!m || m->mapId != 1) {
        gameObject().SetActive(false);
        return;
    }
    updLang();
}

std::string GameUI::StateText(const std::string& name, int d) {
    // For d = 2 the second line holds "^^^". Callers check first that d is not negative, since
    // below -1 the cast would ask for an enormous string.
    return name + "\n<size=29>" + std::string(static_cast<size_t>(d + 1), '^') + "</size>";
}

void GameUI::UpdateDificulty(int dificult) {
    // A repeated stage returns here, so the animations play on real changes only.
    if (dificult == lastDificult) return;
    const auto& states = LangSystem::lng().dificultStates;
    if (dificult < 0 || static_cast<size_t>(dificult) >= states.size()) {
        Log::Warning("Difficulty {} has no name ({} known)", dificult, states.size());
        return;
    }
    if (WidgetAnimation* a = dificultAnime.get()) a->Play();
    if (WidgetAnimation* a = dificultyStateAnime.get()) a->Play("DifficultyChange1");
    if (Text* t = dificultStateTxt.get()) t->text = StateText(states[static_cast<size_t>(dificult)], dificult);
    lastDificult = dificult;
}

}  // namespace bw
