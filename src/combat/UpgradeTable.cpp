/*
 * Turns the upgrade JSON into a table of characters, each with a standing effect and a list of
 * upgrades. Parse has its rows read by readCharacter, which descends through readUpgrade and
 * readGifts to readEffect. These readers return nothing on success and otherwise the reason for
 * the failure, which travels back up until Parse logs it and gives up the whole table. Load feeds
 * Parse from a file, and Of serves the App's own table.
 */
#include "combat/UpgradeTable.hpp"

#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/engine/App.hpp"
#include "platform/engine/JsonRead.hpp"
#include "platform/engine/Log.hpp"
#include "platform/engine/TextFile.hpp"

namespace bw {

namespace {

using nlohmann::json;

constexpr std::string_view kFile = "data/upgrades.json";

// The reason `v` is not an effect, or nothing.
std::optional<std::string> readEffect(const json& v, UpgradeEffect& out) {
    if (!v.is_object()) return "an effect is not an object";
    // Keys may be left out, and their fields then keep the defaults of `out`; an empty object is a
    // valid effect that changes nothing.
    for (auto it = v.begin(); it != v.end(); ++it) {
        const std::string& key = it.key();
        const json& x = it.value();
        if (key == "addDamage" || key == "addHP") {
            int16_t n = 0;
            // A number written with a decimal point is a float to the JSON library, so even 5.0 is
            // refused here.
            if (!x.is_number_integer() || !jsonNumber(x, n)) return "\"" + key + "\" is not a whole number of 16 bits";
            (key == "addDamage" ? out.addDamage : out.addHP) = n;
        } else if (key == "kind") {
            uint8_t kind = 0;
            if (!x.is_number_integer() || !jsonNumber(x, kind) || kind < 1 || kind > 4) return "\"kind\" is not 1 to 4";
            // Set only when the key is present, so an effect that leaves the kind alone can be
            // told from one that chooses it.
            out.kind = kind;
        } else if (key == "speedConst" || key == "multipleColldownOfSkill") {
            float f = 0;
            if (!jsonNumber(x, f)) return "\"" + key + "\" is not a number";
            (key == "speedConst" ? out.speedConst : out.multipleColldownOfSkill) = f;
        } else if (key == "armor") {
            if (!x.is_boolean()) return "\"armor\" is not true or false";
            out.armor = x.get<bool>();
        } else {
            // Refused rather than skipped, so that a misspelt key does not silently lose its
            // effect.
            return "unknown effect \"" + key + "\"";
        }
    }
    return std::nullopt;
}

// A positive whole number under `key`, or nothing.
std::optional<int> positive(const json& v, const char* key) {
    auto it = v.find(key);
    // Compared as 64 bits before narrowing, so 3000000000 is refused instead of being cut down to
    // some other int.
    if (it == v.end() || !it->is_number_integer() || it->get<int64_t>() <= 0 ||
        it->get<int64_t>() > std::numeric_limits<int>::max())
        return std::nullopt;
    return it->get<int>();
}

// What an upgrade gives, and what it adds with another one owned.
std::optional<std::string> readGifts(const json& v, Upgrade& out) {
    auto gives = v.find("gives");
    if (gives == v.end()) return "it gives nothing";
    if (auto bad = readEffect(*gives, out.gives)) return bad;
    bool with = v.contains("withOwned"), also = v.contains("alsoGives");
    if (with != also) return "\"withOwned\" and \"alsoGives\" go together";
    // withOwned stays 0 here, which cannot be mistaken for an upgrade because positive() refuses 0
    // as an id.
    if (!with) return std::nullopt;
    std::optional<int> owned = positive(v, "withOwned");
    if (!owned) return "\"withOwned\" is not an upgrade id";
    out.withOwned = *owned;
    // On a const json, operator[] requires the key to exist; the check that both keys come
    // together has ensured that.
    return readEffect(v["alsoGives"], out.alsoGives);
}

std::optional<std::string> readUpgrade(const json& v, Upgrade& out) {
    std::optional<int> id = v.is_object() ? positive(v, "id") : std::nullopt;
    if (!id) return "an upgrade needs a positive \"id\"";
    out.id = *id;
    // The id is read before the gifts so that it can be named in their errors, as in: upgrade 12:
    // "kind" is not 1 to 4.
    if (auto bad = readGifts(v, out)) return "upgrade " + std::to_string(out.id) + ": " + *bad;
    return std::nullopt;
}

std::optional<std::string> readCharacter(const json& v, CharacterUpgrades& out) {
    std::optional<int> c = v.is_object() ? positive(v, "character") : std::nullopt;
    if (!c) return "a row needs a positive \"character\"";
    out.character = *c;
    if (auto a = v.find("always"); a != v.end())
        if (auto bad = readEffect(*a, out.always)) return *bad;
    auto list = v.find("upgrades");
    // A missing list is an error, but an empty one is accepted and leaves the character with its
    // standing effect alone.
    if (list == v.end() || !list->is_array()) return "\"upgrades\" is not a list";
    for (const json& u : *list) {
        Upgrade up;
        if (auto bad = readUpgrade(u, up)) return *bad;
        out.upgrades.push_back(up);
    }
    return std::nullopt;
}

}  // namespace

// The result points into `characters`, so it is valid only while the table lives and that vector
// is not changed.
const CharacterUpgrades* UpgradeTable::of(int character) const {
    for (const CharacterUpgrades& c : characters)
        if (c.character == character) return &c;
    return nullptr;
}

std::optional<UpgradeTable> UpgradeTable::Parse(std::string_view text, std::string_view source) {
    std::string error;
    auto doc = parseJsonTable(text, source, "characters", true, error);
    if (!doc) {
        Log::Error("Upgrade table {}", error);
        return std::nullopt;
    }
    UpgradeTable table;
    if (auto bad = readJsonRows((*doc)["characters"], table.characters, readCharacter, "character",
                                [](const CharacterUpgrades& c) { return c.character; })) {
        Log::Error("Upgrade table {}: {}", source, *bad);
        return std::nullopt;
    }
    return table;
}

std::optional<UpgradeTable> UpgradeTable::Load(const std::filesystem::path& file) {
    return ParseTextFile(file, "Upgrade table", &UpgradeTable::Parse);
}

const UpgradeTable& UpgradeTable::Of(App& app) { return appTable<UpgradeTable>(app, kFile); }

}  // namespace bw
