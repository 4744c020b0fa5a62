/*
 * Steps a button through a list of language codes and has the language system reload. Start finds
 * the stored code's place in the list; a click stores the next code first, because LangLoad reads
 * it back from the prefs.
 */
#include "core/SwitchLang.hpp"

#include <algorithm>

#include "core/LangSystem.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/FieldReader.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/prefs/Prefs.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Text.hpp"

namespace bw {

void SwitchLang::Deserialize(const FieldReader& f) {
    BW_READ_FIELDS(f, langArray, flags, captions);
}

void SwitchLang::Awake() {
    if (langArray.empty()) langArray.assign(LangSystem::kLanguages.begin(), LangSystem::kLanguages.end());
    if (Button* b = gameObject().GetComponent<Button>()) b->onClick.AddListener([this] { OnClick(); });
}

// A stored code that is not in the list leaves langIndex and the picture as they were.
void SwitchLang::Start() {
    auto it = std::find(langArray.begin(), langArray.end(), LangSystem::CurrentLanguage());
    if (it == langArray.end()) return;
    langIndex = static_cast<int>(it - langArray.begin()) + 1;
    showFlag();
}

void SwitchLang::OnClick() {
    if (langArray.empty()) {
        Log::Warning("Language button '{}' has no languages", gameObject().name);
        return;
    }
    std::string next;
    // An index out of range (an authored list shorter than the stored position) starts over from the first.
    if (langIndex >= static_cast<int>(langArray.size()) || langIndex < 1) {
        next = langArray[0];
        langIndex = 1;
    } else {
        // Being 1-based, langIndex already points at the next entry when used from 0. With two
        // languages and langIndex 1, entry 1 is taken and langIndex becomes 2; the following click
        // finds 2 >= 2 and wraps to entry 0.
        next = langArray[static_cast<size_t>(langIndex)];
        langIndex += 1;
    }
    app().prefs().SetString(LangSystem::kLanguageKey, next);
    showFlag();
    if (LangSystem* ls = LangSystem::inst())
        ls->LangLoad();
    else
        Log::Warning("Language button: no language system to reload {}", next);
}

void SwitchLang::showFlag() {
    // A langIndex of 0 turns into a huge unsigned value here, so both size tests fail and nothing
    // changes.
    size_t i = static_cast<size_t>(langIndex - 1);
    if (i < flags.size()) image = flags[i];
    if (i < captions.size())
        if (Text* t = gameObject().GetComponentInChildren<Text>(true)) t->text = captions[i];
}

}  // namespace bw
