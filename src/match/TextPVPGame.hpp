/*
 * Declares the component that holds the arena's text references and refreshes them on language
 * loads and at the end of a match.
 */
#pragma once

#include "platform/engine/Component.hpp"
#include "platform/engine/Events.hpp"
#include "platform/engine/Object.hpp"
#include "platform/engine/SceneSingleton.hpp"
#include "platform/ui/Text.hpp"

namespace bw {

// The arena's fixed texts in the language shown; refilled whenever the language is loaded again.
class TextPVPGame : public Component, public SceneSingleton<TextPVPGame> {
public:
    using SceneSingleton<TextPVPGame>::inst;

    Ref<GameObject> switchLang;
    Ref<Text> fuckGoBack, fuckGoBack1, allSounds, music, gameOver, watchAdver, leave, leaveGameOver, ammo, takeIt,
        reloadWeapon, changeWeapon, AwardTitle, waitLoading, uNeedSpawn, forTheAd, forTheMoney, playNextBtn, shopTitle;

    void updLang();
    // Picks the win or loss wording; updLang does not touch that text.
    void OnGameEnded(bool winner);

    void Deserialize(const FieldReader& f) override;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    Subscription onEnded_;
    // The id returned by AddListener, kept because OnDestroy needs it to remove the callback.
    int langListener_ = -1;
};

}  // namespace bw
