// brasswick-sim save: the operator's view of a device's save record.
#include "SaveCommand.hpp"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "platform/engine/JsonRead.hpp"
#include "platform/prefs/Prefs.hpp"
#include "progression/PlayerPrefsSafe.hpp"
#include "progression/SaveSerialization.hpp"

namespace {

struct SaveArgs {
    std::string dataDir;
    std::string profile = "default";
};

// Ends the command from any depth. CLI11_PARSE in main catches the exception and returns `code`
// from the process, and unwinding releases any open store on the way. Being noreturn, it lets
// callers use a pointer right after its null check without an else.
[[noreturn]] void fail(const std::string& message, int code = 1) {
    std::fprintf(stderr, "brasswick-sim save: %s\n", message.c_str());
    throw CLI::RuntimeError(code);
}

// Gives the path of a store that exists, or fails. The error_code overload does not throw, so a
// path that cannot be examined is reported as missing too.
std::filesystem::path storeFile(const SaveArgs& a) {
    std::filesystem::path file = bw::prefsFilePath(a.dataDir, a.profile);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) fail("no device store for profile '" + a.profile + "' (" + file.string() + ")");
    return file;
}

// Looking never changes the store: no journal switch, no table, no files left beside it.
std::unique_ptr<bw::Prefs> openForReading(const SaveArgs& a) {
    // The existence check comes first so that a mistyped folder or profile gets its own message,
    // apart from a store that is there but will not open.
    std::filesystem::path file = storeFile(a);
    auto prefs = bw::openPrefsReadOnly(a.dataDir, a.profile);
    if (!prefs) fail("the device store " + file.string() + " could not be opened");
    return prefs;
}

std::string pretty(const nlohmann::ordered_json& json, bool compact) {
    // An indent of -1 puts everything on one line. The replace handler swaps invalid UTF-8 for the
    // replacement character; the default handler would throw on a damaged record. The ordered type
    // keeps the keys in the order they were stored.
    return json.dump(compact ? -1 : 2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void show(const SaveArgs& a, bool compact) {
    using bw::PlayerPrefsSafe;
    auto prefs = openForReading(a);
    const auto key = bw::SaveSerialization::kPrefsKey;
    // HasKey refuses a record that fails its integrity check, while StoredValue still finds it.
    // Asking both tells a damaged record from one that was never written.
    if (!PlayerPrefsSafe::HasKey(*prefs, key)) {
        if (PlayerPrefsSafe::StoredValue(*prefs, key))
            fail("the save record of '" + a.profile + "' fails the integrity check (the game treats it as absent)");
        fail("profile '" + a.profile + "' has no save record");
    }
    std::string text = PlayerPrefsSafe::GetString(*prefs, key);
    std::string error;
    auto json = bw::parseJson<nlohmann::ordered_json>(text, "the save record", error);
    if (!json) fail(error);
    if (!json->is_object()) fail("the save record is not a JSON object:\n" + text);
    bw::SaveSerialization::FromJson(text);  // reports keys the game would read as empty
    std::printf("%s\n", pretty(*json, compact).c_str());
}

// The record the game could not use and kept aside: its stored bytes, and the JSON inside them when the
// bytes still hold some (a record that failed only its integrity check).
void showBackup(const SaveArgs& a, bool compact) {
    auto prefs = openForReading(a);
    const auto key = bw::SaveSerialization::kBackupKey;
    // The kept record is read straight from Prefs under its plain key, not through PlayerPrefsSafe
    // as in show, because its bytes must be printed exactly as stored even when they cannot be
    // decoded.
    if (!prefs->HasKey(key)) fail("profile '" + a.profile + "' has no save record kept aside");
    std::string bytes = prefs->GetString(key);
    std::printf("kept aside (%zu bytes as stored):\n%s\n", bytes.size(), bytes.c_str());
    auto text = bw::PlayerPrefsSafe::DecodeUnchecked(bytes);
    std::string error;
    // If decoding gives nothing, `error` stays empty and the message below ends without a reason;
    // if the decoded text is not JSON, the parser's reason follows a colon. Both cases return
    // normally, since the stored bytes have already been printed.
    auto json = text ? bw::parseJson<nlohmann::ordered_json>(*text, "the kept record", error) : std::nullopt;
    if (!json) {
        std::printf("the bytes hold no readable record%s%s\n", error.empty() ? "" : ": ", error.c_str());
        return;
    }
    std::printf("the record inside (integrity not checked):\n%s\n", pretty(*json, compact).c_str());
}

// Removes the record in two passes: one handle deletes and saves, then a separate read-only one
// confirms the result. Other keys in the store are not touched here.
void reset(const SaveArgs& a) {
    using bw::PlayerPrefsSafe;
    // The path is taken directly, not through storeFile, because a missing store is a success
    // here: there is nothing to remove. Returning early also means openPrefs is not called for a
    // profile without a store.
    std::filesystem::path file = bw::prefsFilePath(a.dataDir, a.profile);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        std::printf("profile '%s' has no device store; nothing to reset\n", a.profile.c_str());
        return;
    }
    const auto key = bw::SaveSerialization::kPrefsKey;
    {
        // The inner block releases this writing handle before the check below opens the file
        // again.
        auto prefs = bw::openPrefs(a.dataDir, a.profile);
        if (!prefs) fail("the device store " + file.string() + " could not be opened");
        // Entries are filed under hashed names, and a record has two to delete: for a key K, the
        // hash of K and the hash of _K.
        prefs->DeleteKey(PlayerPrefsSafe::StringHash(key));
        prefs->DeleteKey(PlayerPrefsSafe::StringHash(std::string("_").append(key)));
        prefs->Save();
    }
    // The store logs a refused write but goes on; what counts is what a fresh look finds.
    auto check = bw::openPrefsReadOnly(a.dataDir, a.profile);
    // StoredValue is used instead of HasKey, which would also report a record as gone when it is
    // present but fails its integrity check. A store that cannot be reopened counts as a failure,
    // as the removal is then unproven.
    if (!check || PlayerPrefsSafe::StoredValue(*check, key))
        fail("the save record of profile '" + a.profile + "' could not be removed from " + file.string());
    std::printf("save record of profile '%s' removed; the next start makes a new player\n", a.profile.c_str());
}

void addStoreOptions(CLI::App& cmd, SaveArgs& a) {
    cmd.add_option("--data", a.dataDir, "folder of the device stores")->required();
    cmd.add_option("--profile", a.profile, "profile (device) name")->capture_default_str();
}

}  // namespace

void addSaveCommand(CLI::App& app) {
    // Both subcommands bind their options to this one object. They cannot clash, since
    // require_subcommand(1) accepts exactly one of them per run. The callbacks share ownership,
    // which keeps the option targets alive until parsing ends.
    auto args = std::make_shared<SaveArgs>();
    auto compact = std::make_shared<bool>(false);
    CLI::App* save = app.add_subcommand("save", "show or reset a profile's save record");
    save->require_subcommand(1);

    CLI::App* showCmd = save->add_subcommand("show", "print the save record as JSON");
    addStoreOptions(*showCmd, *args);
    auto backup = std::make_shared<bool>(false);
    showCmd->add_flag("--compact", *compact, "one line instead of indented JSON");
    showCmd->add_flag("--backup", *backup, "the record kept aside when the stored one could not be used");
    // The flags are read through their pointers when the callback runs, after the options have
    // been parsed; copying the values here would always give false.
    showCmd->callback([args, compact, backup] { *backup ? showBackup(*args, *compact) : show(*args, *compact); });

    CLI::App* resetCmd = save->add_subcommand("reset", "remove the save record: the next start makes a new player");
    addStoreOptions(*resetCmd, *args);
    resetCmd->callback([args] { reset(*args); });
}
