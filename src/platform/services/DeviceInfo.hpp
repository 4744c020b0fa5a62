#pragma once
#include <string>
#include <string_view>

namespace bw {

class App;

// What the device says about itself. Per App, so a test can play a phone set to another language; the
// desktop reads the process locale.
class DeviceInfo {
public:
    static DeviceInfo& of(App& app);

    // The system language as a lower-case ISO 639 code ("en", "ru", "uk"...), empty when unknown.
    const std::string& systemLanguage();
    void setSystemLanguage(std::string_view code);

    // The language part of a locale name as the environment writes it ("ru_RU.UTF-8", "uk-UA", "be@latin"),
    // lower case; empty for "C", "POSIX" or nothing.
    static std::string LanguageOfLocale(std::string_view locale);

private:
    bool known_ = false;
    std::string systemLanguage_;
};

}  // namespace bw
