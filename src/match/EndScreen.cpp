/*
 * Holds the references to the end screen's widgets and hands itself to the match manager on start.
 */
#include "match/EndScreen.hpp"

#include "core/Extensions.hpp"
#include "match/GameManager.hpp"
#include "match/UIMoney.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"

namespace bw {

void EndScreen::Deserialize(const FieldReader& f) {
    BW_READ_FIELDS(f, gameOverPanel, caption, expTxt, expAnime, UIMoneyGameOver, awards, watchAdver, QuitOnEndGameBtn,
                   skipArea, playNextBtn, playNextTimer, deadInPVEPanel, deadInPVECost, spawnForMoneyBtn,
                   spawnForAdBtn);
}

GameObject* EndScreen::awardRows() const { return awards ? awards->child(1) : nullptr; }

// Rejects a negative row before the cast, which would turn -1 into a huge index.
GameObject* EndScreen::awardRow(int i) const {
    GameObject* rows = awardRows();
    return rows && i >= 0 ? rows->child(static_cast<size_t>(i)) : nullptr;
}

void EndScreen::Awake() { SceneSingleton<EndScreen>::bindInstance(app(), *this, this); }

void EndScreen::OnDestroy() { SceneSingleton<EndScreen>::unbindInstance(app(), this); }

void EndScreen::Start() {
    GameManager* gm = GameManager::inst();
    // Without a manager the screen stays unbound here.
    if (!gm) return;
    gm->BindEndScreen(*this);
}

}  // namespace bw
