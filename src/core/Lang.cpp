/*
 * Turns the JSON text of a language file into a complete lang record, patching gaps field by
 * field. ParseLang parses the text, walks kFields and hands each entry to readText or readList,
 * which write into a scratch record that replaces the caller's only at the end. A bad field costs
 * only itself, while unparsable text or a root that is not an object fails the whole call. The
 * same table also serves key lookup and the record of keys.
 */
#include "core/Lang.hpp"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "platform/engine/JsonRead.hpp"
#include "platform/engine/Log.hpp"

namespace bw {

namespace {

using nlohmann::json;

#define BW_LANG_ENTRY_TEXT(member, key) LangField{key, &lang::member, nullptr},
#define BW_LANG_ENTRY_LIST(member, key) LangField{key, nullptr, &lang::member},
constexpr LangField kFields[] = {BW_LANG_FIELDS(BW_LANG_ENTRY_TEXT, BW_LANG_ENTRY_LIST)};
#undef BW_LANG_ENTRY_TEXT
#undef BW_LANG_ENTRY_LIST

// Item returns this by reference, so it needs static storage; a local string would dangle.
const std::string kEmpty;

void readText(const json& doc, const LangField& f, const std::string& source, const lang* fallback, lang& out) {
    std::string& target = out.*f.text;
    auto it = doc.find(f.key);
    const char* problem = nullptr;
    if (it == doc.end())
        problem = "is missing";
    else if (!it->is_string())
        problem = "is not text";
    // An empty string in the file counts as text and is kept, so a translation can blank a label
    // without drawing on the fallback.
    if (!problem) {
        target = it->get<std::string>();
        return;
    }
    if (fallback) {
        target = fallback->*f.text;
        Log::Warning("Language file {}: \"{}\" {}; showing the en-US text", source, f.key, problem);
    } else {
        target = std::string(f.key);
        Log::Error("Language file {}: \"{}\" {}; showing the key", source, f.key, problem);
    }
}

void readList(const json& doc, const LangField& f, const std::string& source, const lang* fallback, lang& out) {
    std::vector<std::string>& target = out.*f.list;
    const std::vector<std::string>* base = fallback ? &(fallback->*f.list) : nullptr;
    auto it = doc.find(f.key);
    if (it == doc.end() || !it->is_array()) {
        target = base ? *base : std::vector<std::string>{};
        Log::Warning("Language file {}: \"{}\" {}; {}", source, f.key,
                     it == doc.end() ? "is missing" : "is not a list of texts",
                     base ? "showing the en-US texts" : "left empty");
        return;
    }
    target.clear();
    target.reserve(it->size());
    for (size_t i = 0; i < it->size(); ++i) {
        const json& e = (*it)[i];
        if (e.is_string()) {
            target.push_back(e.get<std::string>());
            continue;
        }
        // A bad entry still takes up its slot, or later indices would shift: ["a", 5, "c"] over
        // the base ["x", "y", "z"] gives ["a", "y", "c"].
        bool fromBase = base && i < base->size();
        target.push_back(fromBase ? (*base)[i] : std::string{});
        Log::Warning("Language file {}: \"{}\"[{}] is not text; {}", source, f.key, i,
                     fromBase ? "showing the en-US text" : "left empty");
    }
    if (base && target.size() < base->size()) {
        Log::Warning("Language file {}: \"{}\" has {} of {} entries; the rest show the en-US texts", source, f.key,
                     target.size(), base->size());
        // With 3 entries read and 5 in the base, this appends base entries 3 and 4.
        target.insert(target.end(), base->begin() + static_cast<std::ptrdiff_t>(target.size()), base->end());
    }
}

}  // namespace

std::span<const LangField> langFields() { return kFields; }

const LangField* findLangField(std::string_view key) {
    for (const LangField& f : kFields)
        if (f.key == key) return &f;
    return nullptr;
}

const std::string& lang::Item(const std::vector<std::string>& list, int index, std::string_view listName) {
    if (index >= 0 && static_cast<size_t>(index) < list.size()) return list[static_cast<size_t>(index)];
    Log::Warning("Language text {}[{}] does not exist ({} entries)", listName, index, list.size());
    return kEmpty;
}

// Lists stay empty, as a key cannot tell how many entries there should be; Item then yields the
// empty text for them.
lang lang::Keys() {
    lang keys;
    for (const LangField& f : kFields)
        if (f.text) keys.*f.text = std::string(f.key);
    return keys;
}

bool ParseLang(std::string_view text, const std::string& source, const lang* fallback, lang& out) {
    std::string error;
    auto parsed = parseJson(text, source, error);
    if (!parsed) {
        Log::Error("Language file {}", error);
        return false;
    }
    const json& doc = *parsed;
    if (!doc.is_object()) {
        Log::Error("Language file {}: not a JSON object", source);
        return false;
    }
    // Filling a separate record also lets `fallback` and `out` be the same object, since `out` is
    // not written until each field has been read.
    lang read;
    for (const LangField& f : kFields) {
        if (f.text)
            readText(doc, f, source, fallback, read);
        else
            readList(doc, f, source, fallback, read);
    }
    out = std::move(read);
    return true;
}

}  // namespace bw
