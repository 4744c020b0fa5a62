/*
 * Writes the translated strings into the arena's text objects. updLang runs once from Start and
 * again on each language load, while the game-over text waits for GameIsEnded because its wording
 * depends on the result. OnDestroy undoes the registrations made in Awake, since both callbacks
 * capture this object.
 */
#include "match/TextPVPGame.hpp"

#include "combat/MatchState.hpp"
#include "core/LangSystem.hpp"
#include "match/MatchEvents.hpp"
#include "platform/engine/Events.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/ui/Text.hpp"

namespace bw {

namespace {

// A reference that is not assigned is skipped, so a scene may leave out texts.
void put(const Ref<Text>& t, const std::string& s) {
    if (Text* text = t.get()) text->text = s;
}

}  // namespace

void TextPVPGame::Deserialize(const FieldReader& f) {
    BW_READ_FIELDS(f, switchLang, fuckGoBack, fuckGoBack1, allSounds, music, gameOver, watchAdver, leave, leaveGameOver,
                   ammo, takeIt, reloadWeapon, changeWeapon, AwardTitle, waitLoading, uNeedSpawn, forTheAd, forTheMoney,
                   playNextBtn, shopTitle);
}

void TextPVPGame::Awake() {
    SceneSingleton<TextPVPGame>::bindInstance(app(), *this, this);
    langListener_ = LangSystem::LangLoaded().AddListener([this] { updLang(); });
    onEnded_ = events<GameIsEnded>(app()).subscribe([this](const GameIsEnded& e) { OnGameEnded(e.winner); });
}

void TextPVPGame::OnDestroy() {
    LangSystem::LangLoaded().RemoveListener(langListener_);
    onEnded_.reset();
    SceneSingleton<TextPVPGame>::unbindInstance(app(), this);
}

void TextPVPGame::Start() { updLang(); }

void TextPVPGame::updLang() {
    const lang& l = LangSystem::lng();
    put(fuckGoBack, l.fuckGoBack);
    put(fuckGoBack1, l.fuckGoBack);
    put(allSounds, l.allSounds);
    put(music, l.music);
    put(watchAdver, l.watchAdver);
    put(leave, l.leave);
    put(leaveGameOver, l.leaveFromGameOverBtn);
    put(ammo, l.ammo + ":");
    put(shopTitle, l.shop);
    put(takeIt, l.takeIt);
    put(reloadWeapon, l.reloadWeapon);
    put(changeWeapon, l.changeWeapon);
    put(AwardTitle, l.awardTitle + ":");
    put(waitLoading, l.wait);
    // The loading caption is fitted to each language's word length.
    if (Text* t = waitLoading.get()) {
        // Both cases set position, scale and font size in full, so going from Russian to another
        // language undoes the Russian fit: x goes from -11.45 back to -5 and the size from 15 to
        // 18.
        bool ru = LangSystem::LoadedLanguage() == "ru-RU";
        if (RectTransform* rt = t->gameObject().GetComponent<RectTransform>()) rt->anchoredPosition = ru ? Vector2{-11.45f, 1.23f} : Vector2{-5, 0};
        t->transform().setLocalScale(ru ? Vector3{0.9f, 1.35f, 1} : Vector3{1, 1.35f, 1});
        t->fontSize = ru ? 15.0f : 18.0f;
    }
    MatchState* m = MatchState::inst();
    // In single play these four texts keep what they already hold. A missing match state is
    // treated as multiplayer.
    if (!m || !m->singleplay) {
        put(uNeedSpawn, l.uNeedSpawn);
        put(forTheAd, l.forTheAd);
        put(forTheMoney, l.forTheMoney);
        put(playNextBtn, l.playNextBtn);
    }
}

void TextPVPGame::OnGameEnded(bool winner) {
    const lang& l = LangSystem::lng();
    put(gameOver, winner ? l.gameOverWin : l.gameOverLoss);
}

}  // namespace bw
