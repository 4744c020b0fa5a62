/*
 * Gives the language tests a private copy of the shipped language files and an App that reads from
 * it. A LanguageFolder is made first, its root goes to makeDevice, and a test may then rewrite or
 * remove files before a scene loads them. Expected texts are read from the shipped assets instead,
 * so they stay right when the copy is broken.
 */
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "core/LangSystem.hpp"
#include "core/SwitchLang.hpp"
#include "platform/engine/App.hpp"
#include "platform/engine/ComponentRegistry.hpp"
#include "platform/engine/SceneManager.hpp"

namespace bw::test {

// Reads the bytes as they are. A file that cannot be opened gives an empty text, not an error, and
// parsing that as JSON then throws.
inline std::string readText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline nlohmann::json shippedLanguage(const std::string& code) {
    return nlohmann::json::parse(readText(std::filesystem::path(BW_ASSETS_DIR) / "Languages" / (code + ".json")));
}

// A phone's read-only data folder holding the shipped language files, which a test may then break.
class LanguageFolder {
public:
    // Works only inside a running test, whose name goes into the path with the process id so that
    // parallel runs stay apart. Two folders alive in one test would share the path, and the second
    // would wipe the first.
    LanguageFolder() {
        auto* info = testing::UnitTest::GetInstance()->current_test_info();
        root_ = std::filesystem::temp_directory_path() /
                ("bw-lang-" + std::to_string(getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        // copy_file fails when the target exists, so leftovers have to go first.
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "Languages");
        for (const char* code : {"en-US", "ru-RU"})
            std::filesystem::copy_file(std::filesystem::path(BW_ASSETS_DIR) / "Languages" / (std::string(code) + ".json"),
                                       file(code));
    }
    ~LanguageFolder() { std::filesystem::remove_all(root_); }

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path file(const std::string& code) const { return root_ / "Languages" / (code + ".json"); }
    // The temporary stream closes at the end of the statement, so the text can be read back as
    // soon as this returns. Earlier content is replaced.
    void write(const std::string& code, const std::string& text) const { std::ofstream(file(code), std::ios::binary) << text; }
    // A plain string literal would fit both overloads and not compile, so callers wrap raw text in
    // std::string.
    void write(const std::string& code, const nlohmann::json& doc) const { write(code, doc.dump(2)); }
    void remove(const std::string& code) const { std::filesystem::remove(file(code)); }

private:
    std::filesystem::path root_;
};

inline void registerLangComponents(ComponentRegistry& r) {
    r.add<LangSystem>("LangSystem");
    r.add<SwitchLang>("SwitchLang");
}

inline std::unique_ptr<App> makeDevice(const std::filesystem::path& dataFolder, std::function<void(ComponentRegistry&)> reg) {
    AppConfig cfg;
    cfg.name = "phone";
    cfg.echoLog = false;
    cfg.assetsDir = dataFolder;
    cfg.registerComponents = std::move(reg);
    return std::make_unique<App>(cfg);
}

}  // namespace bw::test
