#pragma once
#include <array>
#include <string>
#include <string_view>

#include "core/Lang.hpp"
#include "platform/engine/Component.hpp"
#include "platform/engine/SceneSingleton.hpp"
#include "platform/ui/Notification.hpp"

namespace bw {

class App;

// Picks the language, reads its file from the app's data folder ("Languages/<code>.json") into the shared
// record lng() and tells the visible screen to refill its labels. One per App: created with the first scene,
// kept across scene loads; a later copy removes itself. The record lives in per-App state, so screens read
// it whether or not the instance is still there.
//
// Whatever the files hold, every field has a text: a key missing from a file, a file that cannot be read or
// is not JSON, or a stored language we do not ship, all log a line and show the en-US text.
class LangSystem : public Component, public SceneSingleton<LangSystem> {
public:
    static constexpr std::string_view kLanguageKey = "Language";
    static constexpr std::string_view kDefaultLanguage = "en-US";
    static constexpr std::array<std::string_view, 2> kLanguages = {"en-US", "ru-RU"};

    // The record. Read before any language system loaded one (an arena started on its own), it loads the
    // stored or the device's language first, so no screen is ever without words.
    static const lang& lng();
    static bool LanguageIsLoaded();
    // The stored "Language".
    static std::string CurrentLanguage();
    // The language whose texts lng() holds: the stored one, or en-US when that could not be read.
    static const std::string& LoadedLanguage();
    // Raised after every load; the screen on show refills its labels.
    static Notification& LangLoaded();

    static bool IsLanguage(std::string_view code);
    // The language of a first start or of a stored value: the stored "Language" with "_" read as "-", else
    // ru-RU for a device in Russian, Ukrainian or Belarusian and en-US for any other.
    static std::string ChooseLanguage(App& app);

    // The last file text read.
    std::string dataAsJson;

    // Reads the stored language's file into lng() and refreshes the screen.
    void LangLoad();

protected:
    void Awake() override;

private:
    static void load(App& app, std::string* dataAsJson);
};

}  // namespace bw
