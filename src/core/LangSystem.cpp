/*
 * Settles on a language code, stores it in the prefs and turns its JSON file into the record that
 * screens read. Awake stores the chosen code and then loads; lng() takes the same two steps itself
 * if nothing has been loaded yet. Both end in load(), which reads the code back from the prefs, so
 * a new code has to be stored before the call. The static getters and load() share one state
 * object per App.
 */
#include "core/LangSystem.hpp"

#include <algorithm>

#include "core/GameData.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/JsonRead.hpp"
#include "platform/prefs/Prefs.hpp"
#include "platform/services/DeviceInfo.hpp"
#include "platform/text/Culture.hpp"

namespace bw {

namespace {

struct LangSystemState {
    lang lng;
    bool loaded = false;
    std::string loadedLanguage{LangSystem::kDefaultLanguage};
    // The en-US record every other language falls back to, from the last good read of its file.
    lang english;
    // True after the first load even if the file was unreadable: it means `english` can be shown,
    // so a later failed read keeps those texts instead of replacing them with keys.
    bool englishRead = false;
    Notification langLoaded;
};

LangSystemState& state() { return App::current().state<LangSystemState>(); }

std::filesystem::path fileOf(App& app, std::string_view code) {
    return app.assetsDir() / "Languages" / (std::string(code) + ".json");
}

bool readFile(const std::filesystem::path& path, std::string& out) {
    std::string error;
    if (readRegularFile(path, out, error)) return true;
    Log::Error("Language file {}", error);
    return false;
}

}  // namespace

const lang& LangSystem::lng() {
    App& app = App::current();
    auto& s = app.state<LangSystemState>();
    // An arena started without the first scene (a test, the practice match) still shows words.
    if (!s.loaded) {
        app.prefs().SetString(kLanguageKey, ChooseLanguage(app));
        load(app, nullptr);
    }
    return s.lng;
}
bool LangSystem::LanguageIsLoaded() { return state().loaded; }
const std::string& LangSystem::LoadedLanguage() { return state().loadedLanguage; }
Notification& LangSystem::LangLoaded() { return state().langLoaded; }

std::string LangSystem::CurrentLanguage() {
    return App::current().prefs().GetString(kLanguageKey, kDefaultLanguage);
}

bool LangSystem::IsLanguage(std::string_view code) {
    return std::find(kLanguages.begin(), kLanguages.end(), code) != kLanguages.end();
}

// A stored "ru_RU" becomes "ru-RU" and is accepted. A stored "de-DE" gives en-US with a warning;
// the device's language counts only when nothing is stored.
std::string LangSystem::ChooseLanguage(App& app) {
    Prefs& prefs = app.prefs();
    if (prefs.HasKey(kLanguageKey)) {
        std::string code = prefs.GetString(kLanguageKey);
        std::replace(code.begin(), code.end(), '_', '-');
        if (IsLanguage(code)) return code;
        Log::Warning("Stored language \"{}\" is not one we have; using {}", code, kDefaultLanguage);
        return std::string(kDefaultLanguage);
    }
    const std::string& device = DeviceInfo::of(app).systemLanguage();
    if (device == "ru" || device == "uk" || device == "be") return "ru-RU";
    return std::string(kDefaultLanguage);
}

void LangSystem::Awake() {
    // A later copy stops here, before it could rewrite the stored language or load again.
    if (!bindFirstKept(*this, this)) return;
    app().prefs().SetString(kLanguageKey, ChooseLanguage(app()));
    LangLoad();
}

void LangSystem::LangLoad() { load(app(), &dataAsJson); }

void LangSystem::load(App& app, std::string* dataAsJson) {
    auto& s = app.state<LangSystemState>();
    std::string code = app.prefs().GetString(kLanguageKey, kDefaultLanguage);
    if (!IsLanguage(code)) {
        Log::Warning("Stored language \"{}\" is not one we have; using {}", code, kDefaultLanguage);
        code = kDefaultLanguage;
        app.prefs().SetString(kLanguageKey, code);
    }

    // en-US first: it is the fallback of every other file.
    std::string englishText;
    auto englishPath = fileOf(app, kDefaultLanguage);
    // Parsed into a local, so a failed parse cannot leave the kept fallback half overwritten.
    lang english;
    if (readFile(englishPath, englishText) && ParseLang(englishText, englishPath.string(), nullptr, english)) {
        s.english = std::move(english);
        s.englishRead = true;
    } else if (!s.englishRead) {
        // Nothing readable at all on the first load: every label shows its key rather than nothing.
        s.english = lang::Keys();
        s.englishRead = true;
    }

    std::string text;
    if (code == kDefaultLanguage) {
        text = std::move(englishText);
        s.lng = s.english;
        s.loadedLanguage = code;
    } else {
        auto path = fileOf(app, code);
        lang read;
        if (readFile(path, text) && ParseLang(text, path.string(), &s.english, read)) {
            s.lng = std::move(read);
            s.loadedLanguage = code;
        } else {
            // The prefs keep the requested code, so the next load tries its file again; until then
            // CurrentLanguage() and LoadedLanguage() differ.
            Log::Warning("Language {} could not be read; showing {}", code, kDefaultLanguage);
            s.lng = s.english;
            s.loadedLanguage = kDefaultLanguage;
        }
    }
    if (dataAsJson) *dataAsJson = std::move(text);
    // Has to precede Invoke: a listener that calls lng() while this is false would start another
    // load from inside this one.
    s.loaded = true;

    // Numbers follow the language shown.
    if (GameData* gd = GameData::inst()) gd->culture = Culture::Get(s.loadedLanguage);
    // Raised last, when the record, its language code and the number culture already agree, so
    // refilled labels don't mix two languages.
    s.langLoaded.Invoke();
    Log::Info("Language is loaded");
}

}  // namespace bw
