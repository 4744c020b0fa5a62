/*
 * Turns the weapon JSON into vectors that are looked up by weapon id. Parse checks rows one by one
 * with readRow, gathers the good ones in a map and then lays them out from id 0 to the highest, so
 * the order in the file doesn't matter. A bad row costs only itself, while a broken document or a
 * list without a good row costs the whole table.
 */
#include "core/WeaponTable.hpp"

#include <cmath>
#include <limits>
#include <map>

#include <nlohmann/json.hpp>

#include "platform/engine/JsonRead.hpp"
#include "platform/engine/Log.hpp"
#include "platform/engine/TextFile.hpp"

namespace bw {

namespace {

using nlohmann::json;

constexpr int kMaxWeaponId = 255;  // ids travel as one byte

// Takes either the number or the exact name: for TypeBullet, 3 and "Red" both give 3, while 6 and
// "red" give nothing. Numbers are compared at 64 bits, so a large one is not cut down to a valid
// value.
std::optional<int> enumValue(const json& v, std::initializer_list<std::pair<const char*, int>> names) {
    if (v.is_number_integer()) {
        auto n = v.get<int64_t>();
        for (auto& [_, value] : names)
            if (value == n) return value;
        return std::nullopt;
    }
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        for (auto& [name, value] : names)
            if (s == name) return value;
    }
    return std::nullopt;
}

// Reads one row; the text says what was wrong.
std::optional<std::string> readRow(const json& row, int& id, Weapon& w, std::string& sprite) {
    // Nullopt means success here. On a problem, w may already be partly filled, so the caller has
    // to drop it. The id, damage and FireRPM are required; the other fields keep Weapon's defaults
    // when absent.
    if (!row.is_object()) return "not an object";
    auto idIt = row.find("id");
    if (idIt == row.end() || !idIt->is_number_integer()) return "no integer \"id\"";
    auto idValue = idIt->get<int64_t>();
    if (idValue < 0 || idValue > kMaxWeaponId) return "\"id\" out of range 0..255";
    id = static_cast<int>(idValue);

    if (auto it = row.find("name"); it != row.end()) {
        if (!it->is_string()) return "\"name\" is not text";
        w.name = it->get<std::string>();
    }
    auto it = row.find("damage");
    if (it == row.end() || !it->is_number_integer()) return "no integer \"damage\"";
    auto damage = it->get<int64_t>();
    // Checked before narrowing: 40000 would otherwise turn into -25536. Zero and negative damage
    // pass, and OnValidate then gives infinite times to kill.
    if (damage < std::numeric_limits<int16_t>::min() || damage > std::numeric_limits<int16_t>::max())
        return "\"damage\" does not fit 16 bits";
    w.damage = static_cast<int16_t>(damage);

    it = row.find("FireRPM");
    if (it == row.end() || !it->is_number()) return "no number \"FireRPM\"";
    float rpm = 0;
    // OnValidate divides 60 by this rate, so 600 gives 0.1 seconds between shots and 0 would give
    // no finite interval.
    if (!jsonNumber(*it, rpm) || rpm <= 0) return "\"FireRPM\" must be above 0";
    w.FireRPM = static_cast<float>(rpm);

    if (it = row.find("accuracy"); it != row.end()) {
        if (!jsonNumber(*it, w.accuracy) || w.accuracy < 0) return "\"accuracy\" must be a number of 0 or more";
    }
    if (it = row.find("bulletSpeed"); it != row.end()) {
        if (!it->is_number_integer() || it->get<int64_t>() < 0 || it->get<int64_t>() > 255)
            return "\"bulletSpeed\" must be a whole number 0..255";
        w.bulletSpeed = static_cast<uint8_t>(it->get<int64_t>());
    }
    if (it = row.find("TypeBullet"); it != row.end()) {
        auto v = enumValue(*it, {{"Basic", 1}, {"Blue", 2}, {"Red", 3}, {"Gauss", 4}, {"GigaGauss", 5}});
        if (!v) return "unknown \"TypeBullet\"";
        w.TypeBullet = static_cast<TypeBullet>(*v);
    }
    if (it = row.find("weaponCategory"); it != row.end()) {
        auto v = enumValue(*it, {{"Pistol", 1}, {"SMG", 2}, {"AR", 3}, {"SR", 4}, {"HeavySR", 5}, {"MG", 6}, {"Gauss", 7}});
        if (!v) return "unknown \"weaponCategory\"";
        w.weaponCategory = static_cast<WeaponCategory>(*v);
    }
    if (it = row.find("sprite"); it != row.end()) {
        if (!it->is_string()) return "\"sprite\" is not text";
        sprite = it->get<std::string>();
    }
    return std::nullopt;
}

}  // namespace

std::optional<WeaponTable> WeaponTable::Parse(std::string_view text, std::string_view source) {
    std::string error;
    auto doc = parseJsonTable(text, source, "weapons", true, error);
    if (!doc) {
        Log::Error("Weapon table {}", error);
        return std::nullopt;
    }
    const json& list = (*doc)["weapons"];

    // Sorted by id, so the last key is the highest id and sets the table's size.
    std::map<int, std::pair<Weapon, std::string>> rows;
    for (size_t i = 0; i < list.size(); ++i) {
        int id = -1;
        Weapon w;
        std::string sprite;
        if (auto problem = readRow(list[i], id, w, sprite)) {
            Log::Warning("Weapon table {}: row {} skipped: {}", source, i, *problem);
            continue;
        }
        // The first good row with an id wins; a row that failed its checks doesn't claim its id.
        if (rows.count(id)) {
            Log::Warning("Weapon table {}: row {} skipped: id {} appears twice", source, i, id);
            continue;
        }
        rows.emplace(id, std::make_pair(std::move(w), std::move(sprite)));
    }
    if (rows.empty()) {
        Log::Error("Weapon table {}: no usable rows", source);
        return std::nullopt;
    }

    WeaponTable table;
    int last = rows.rbegin()->first;
    // With ids 0, 1 and 3, guns gets 4 entries and spritesOfWeapons 3. Id 2 becomes a filler, the
    // sprite of id 3 lands at index 2, and a sprite given for id 0 is dropped.
    table.guns.resize(static_cast<size_t>(last) + 1);
    table.spritesOfWeapons.resize(static_cast<size_t>(last));
    for (int id = 0; id <= last; ++id) {
        auto found = rows.find(id);
        if (found == rows.end()) {
            Log::Warning("Weapon table {}: id {} is missing; it fires nothing", source, id);
            // The rest of the filler keeps Weapon's defaults, with damage 0 and 60 rounds per
            // minute, so OnValidate can still divide.
            table.guns[id].name.assign(1, '?');
        } else {
            table.guns[id] = std::move(found->second.first);
            if (id > 0) table.spritesOfWeapons[id - 1] = std::move(found->second.second);
        }
        // Needed even where a row was read: it copies TypeBullet into the byte compared at run
        // time, which would otherwise stay 1 for a "Red" weapon.
        table.guns[id].OnValidate();
    }
    return table;
}

std::optional<WeaponTable> WeaponTable::Load(const std::filesystem::path& file) {
    return ParseTextFile(file, "Weapon table", &WeaponTable::Parse);
}

}  // namespace bw
