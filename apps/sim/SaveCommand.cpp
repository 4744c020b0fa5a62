// brasswick-sim save: the operator's view of a device's save record.
#include "SaveCommand.hpp"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "platform/prefs/Prefs.hpp"
#include "progression/PlayerPrefsSafe.hpp"
#include "progression/SaveSerialization.hpp"

namespace {

struct SaveArgs {
    std::string dataDir;
    std::string profile = "default";
};

[[noreturn]] void fail(const std::string& message, int code = 1) {
    std::fprintf(stderr, "brasswick-sim save: %s\n", message.c_str());
    throw CLI::RuntimeError(code);
}

std::unique_ptr<bw::Prefs> openExisting(const SaveArgs& a) {
    std::filesystem::path file = bw::prefsFilePath(a.dataDir, a.profile);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) fail("no device store for profile '" + a.profile + "' (" + file.string() + ")");
    auto prefs = bw::openPrefs(a.dataDir, a.profile);
    if (!prefs) fail("the device store " + file.string() + " could not be opened");
    return prefs;
}

void show(const SaveArgs& a, bool compact) {
    using bw::PlayerPrefsSafe;
    auto prefs = openExisting(a);
    const auto key = bw::SaveSerialization::kPrefsKey;
    if (!PlayerPrefsSafe::HasKey(*prefs, key)) {
        if (prefs->HasKey(PlayerPrefsSafe::StringHash(key)))
            fail("the save record of '" + a.profile + "' fails the integrity check (the game treats it as absent)");
        fail("profile '" + a.profile + "' has no save record");
    }
    std::string text = PlayerPrefsSafe::GetString(*prefs, key);
    auto json = nlohmann::ordered_json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) fail("the save record is not a JSON object:\n" + text);
    bw::SaveSerialization::FromJson(text);  // reports keys the game would read as empty
    std::string out = json.dump(compact ? -1 : 2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    std::printf("%s\n", out.c_str());
}

void reset(const SaveArgs& a) {
    using bw::PlayerPrefsSafe;
    std::filesystem::path file = bw::prefsFilePath(a.dataDir, a.profile);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        std::printf("profile '%s' has no device store; nothing to reset\n", a.profile.c_str());
        return;
    }
    auto prefs = openExisting(a);
    const auto key = bw::SaveSerialization::kPrefsKey;
    prefs->DeleteKey(PlayerPrefsSafe::StringHash(key));
    prefs->DeleteKey(PlayerPrefsSafe::StringHash(std::string("_").append(key)));
    prefs->Save();
    std::printf("save record of profile '%s' removed; the next start makes a new player\n", a.profile.c_str());
}

void addStoreOptions(CLI::App& cmd, SaveArgs& a) {
    cmd.add_option("--data", a.dataDir, "folder of the device stores")->required();
    cmd.add_option("--profile", a.profile, "profile (device) name")->capture_default_str();
}

}  // namespace

void addSaveCommand(CLI::App& app) {
    auto args = std::make_shared<SaveArgs>();
    auto compact = std::make_shared<bool>(false);
    CLI::App* save = app.add_subcommand("save", "show or reset a profile's save record");
    save->require_subcommand(1);

    CLI::App* showCmd = save->add_subcommand("show", "print the save record as JSON");
    addStoreOptions(*showCmd, *args);
    showCmd->add_flag("--compact", *compact, "one line instead of indented JSON");
    showCmd->callback([args, compact] { show(*args, *compact); });

    CLI::App* resetCmd = save->add_subcommand("reset", "remove the save record: the next start makes a new player");
    addStoreOptions(*resetCmd, *args);
    resetCmd->callback([args] { reset(*args); });
}
