/*
 * Works out the system language by cutting a locale name down to its language part. The
 * environment is consulted on the first query only, and a language set by hand takes its place
 * through the same trimming.
 */
#include "platform/services/DeviceInfo.hpp"

#include <cctype>
#include <cstdlib>

#include "platform/engine/App.hpp"

namespace bw {

DeviceInfo& DeviceInfo::of(App& app) { return app.state<DeviceInfo>(); }

std::string DeviceInfo::LanguageOfLocale(std::string_view locale) {
    // With no separator `end` is npos and substr takes the whole name.
    size_t end = locale.find_first_of("_-.@");
    std::string code(locale.substr(0, end));
    for (char& c : code) {
        if (!std::isalpha(static_cast<unsigned char>(c))) return {};
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (code == "c" || code == "posix") return {};
    return code;
}

const std::string& DeviceInfo::systemLanguage() {
    if (!known_) {
        known_ = true;
        // The order POSIX gives the message catalogue's locale.
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* value = std::getenv(name);
            // An empty variable counts as unset. The first non-empty one ends the search even if
            // it yields no language: LC_ALL=C gives "" whatever LANG holds.
            if (!value || !*value) continue;
            systemLanguage_ = LanguageOfLocale(value);
            break;
        }
    }
    return systemLanguage_;
}

void DeviceInfo::setSystemLanguage(std::string_view code) {
    known_ = true;
    systemLanguage_ = LanguageOfLocale(code);
}

}  // namespace bw
