/*
 * Turns the enemy table's JSON text into typed rows and a magazine list, and answers lookups on
 * them. Parse first checks the two top-level lists, then has readKind fill one row at a time
 * through the small readers, which hand back an error text or nothing. The first error travels up
 * unchanged, is logged once with the source name and discards the whole table, so a caller never
 * gets a half-read one.
 */
#include "arena/EnemyKinds.hpp"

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

constexpr std::string_view kFile = "data/enemies.json";

using Bad = std::optional<std::string>;

// An empty result means success. An absent optional key leaves `out` as it was, so the caller's
// default has to be in place before the call; a key that is present with a wrong type is an error
// even when optional.
Bad readFloat(const json& row, const char* key, float& out, bool required) {
    auto it = row.find(key);
    if (it == row.end()) return required ? Bad(std::string("\"") + key + "\" is missing") : std::nullopt;
    if (!jsonNumber(*it, out)) return std::string("\"") + key + "\" is not a number";
    return std::nullopt;
}

// A number, or [single play, online].
Bad readPlay(const json& row, const char* key, PlayValue& out, bool required) {
    auto it = row.find(key);
    if (it == row.end()) return required ? Bad(std::string("\"") + key + "\" is missing") : std::nullopt;
    // A list must have exactly two numbers: [5, 8] gives 5 in single play and 8 online, while [5]
    // or [5, 8, 9] is refused.
    if (it->is_array()) {
        if (it->size() != 2 || !jsonNumber((*it)[0], out.single) || !jsonNumber((*it)[1], out.online))
            return std::string("\"") + key + "\" is not a number or a pair [single play, online]";
        return std::nullopt;
    }
    if (!jsonNumber(*it, out.single)) return std::string("\"") + key + "\" is not a number";
    // A plain number counts for both modes, so 5 reads the same as [5, 5].
    out.online = out.single;
    return std::nullopt;
}

Bad readVector(const json& v, const char* key, Vector2& out) {
    auto it = v.find(key);
    if (it == v.end() || !it->is_array() || it->size() != 2 || !jsonNumber((*it)[0], out.x) ||
        !jsonNumber((*it)[1], out.y))
        return std::string("\"") + key + "\" is not a pair of numbers";
    return std::nullopt;
}

Bad readMelee(const json& v, EnemyMelee& m) {
    if (!v.is_object()) return "\"melee\" is not an object";
    m.on = true;
    if (auto bad = readFloat(v, "reach", m.reach, true)) return bad;
    // Set before the optional read, so a kind without "shieldReach" keeps its normal reach behind
    // a shield instead of 0.
    m.shieldReach = m.reach;
    if (auto bad = readFloat(v, "shieldReach", m.shieldReach, false)) return bad;
    auto d = v.find("damage");
    // The integer test comes first because a value written as 20.0 is parsed as a float and has to
    // be refused, not rounded.
    if (d == v.end() || !d->is_number_integer() || !jsonNumber(*d, m.damage)) return "\"damage\" is not a whole number of 16 bits";
    if (auto bad = readFloat(v, "cooldown", m.cooldown, true)) return bad;
    return readFloat(v, "windup", m.windup, true);
}

Bad readKind(const json& row, EnemyKind& k) {
    if (!row.is_object()) return "a row is not an object";
    auto id = row.find("kind");
    if (id == row.end() || !id->is_number_integer() || !jsonNumber(*id, k.kind) || k.kind <= 0 || k.kind > 255)
        return "a row needs a \"kind\" from 1 to 255";
    // Only gunRange may be left out here; it then stays 0 in both modes.
    for (auto [key, out, required] : {std::tuple{"hp", &k.hp, true}, {"speed", &k.speed, true},
                                      {"sight", &k.sight, true}, {"gunRange", &k.gunRange, false},
                                      {"killValue", &k.killValue, true}})
        if (auto bad = readPlay(row, key, *out, required)) return bad;
    if (auto bad = readFloat(row, "shieldSpeed", k.shieldSpeed, false)) return bad;
    auto coll = row.find("collider");
    if (coll == row.end() || !coll->is_object()) return "\"collider\" is not an object";
    if (auto bad = readVector(*coll, "offset", k.colliderOffset)) return bad;
    if (auto bad = readVector(*coll, "size", k.colliderSize)) return bad;
    // The presence of "melee" is what switches close combat on. The reach then comes from inside
    // that object, and a "reach" on the row itself is not read.
    if (auto m = row.find("melee"); m != row.end())
        if (auto bad = readMelee(*m, k.melee)) return bad;
    // Without a melee part the reach still sets how far off a target the enemy turns.
    if (!k.melee.on)
        if (auto bad = readFloat(row, "reach", k.melee.reach, true)) return bad;
    if (auto g = row.find("guns"); g != row.end()) {
        if (!g->is_array()) return "\"guns\" is not a list";
        for (const json& x : *g) {
            int gun = 0;
            if (!x.is_number_integer() || !jsonNumber(x, gun) || gun <= 0 || gun > 255) return "a gun is not an id from 1 to 255";
            // Ids are kept in file order, duplicates included.
            k.guns.push_back(gun);
        }
    }
    return std::nullopt;
}

}  // namespace

// Returns null for an unknown kind. The pointer leads into `kinds`, so it holds only as long as
// this table lives and the list is not changed.
const EnemyKind* EnemyKinds::of(int kind) const {
    for (const EnemyKind& k : kinds)
        if (k.kind == kind) return &k;
    return nullptr;
}

int16_t EnemyKinds::magazineOf(int gun, int16_t previous) const {
    // With magazines [0, 30, 12], gun 2 gives 12, while gun 3 or a negative id gives back
    // `previous`.
    if (gun < 0 || static_cast<size_t>(gun) >= magazines.size()) return previous;
    return magazines[static_cast<size_t>(gun)];
}

std::optional<EnemyKinds> EnemyKinds::Parse(std::string_view text, std::string_view source) {
    std::string error;
    auto doc = parseJsonTable(text, source, "kinds", true, error);
    // Checked only when the first step gave a document, so its own error is not overwritten. The
    // dereferences below rely on `error` being set whenever `doc` is empty.
    if (doc && !isJsonTable(*doc, "magazines", true)) error = jsonTableError(source, "magazines", true);
    if (!error.empty()) {
        Log::Error("Enemy kinds {}", error);
        return std::nullopt;
    }
    EnemyKinds table;
    if (auto bad = readJsonRows((*doc)["kinds"], table.kinds, readKind, "kind", [](const EnemyKind& k) { return k.kind; })) {
        Log::Error("Enemy kinds {}: {}", source, *bad);
        return std::nullopt;
    }
    const json& mags = (*doc)["magazines"];
    // The position in the list is the gun id, so a bad entry cannot just be skipped: that would
    // shift the magazines of all later guns.
    for (size_t i = 0; i < mags.size(); ++i) {
        int16_t m = 0;
        if (!mags[i].is_number_integer() || !jsonNumber(mags[i], m) || m < 0) {
            Log::Error("Enemy kinds {}: magazine of gun {} is not a whole number from 0", source, i);
            return std::nullopt;
        }
        table.magazines.push_back(m);
    }
    return table;
}

std::optional<EnemyKinds> EnemyKinds::Load(const std::filesystem::path& file) {
    return ParseTextFile(file, "Enemy kinds", &EnemyKinds::Parse);
}

const EnemyKinds& EnemyKinds::Of(App& app) { return appTable<EnemyKinds>(app, kFile); }

}  // namespace bw
