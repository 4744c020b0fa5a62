/*
 * Keeps keyed values in a vector searched from the front, so entries stay in the order they were
 * first set. Each set, clear and successful erase stamps the table with a number from one
 * process-wide counter. Copies keep their source's number, so readers can compare revisions
 * instead of entries.
 */
#include "platform/net/PropertyTable.hpp"

#include <atomic>

namespace bw {

namespace {
// Shared by every table (the room server's thread has its own): a revision is never handed out twice.
std::atomic<uint64_t> lastRevision{0};
}  // namespace

// The counter starts at 0 and this adds 1, so the first stamp is 1 and 0 stays free for untouched
// tables. Only uniqueness matters, so relaxed ordering is enough.
void PropertyTable::changed() { revision_ = lastRevision.fetch_add(1, std::memory_order_relaxed) + 1; }

PropertyTable::PropertyTable(std::initializer_list<Entry> entries) {
    for (auto& e : entries) set(e.first, e.second);
}

PropertyTable::PropertyTable(PropertyTable&& o) noexcept : entries_(std::move(o.entries_)), revision_(o.revision_) {
    // Revision 0 promises an empty table, so the source must be emptied explicitly.
    o.entries_.clear();
    o.revision_ = 0;
}

PropertyTable& PropertyTable::operator=(PropertyTable&& o) noexcept {
    // Without this check, a self-move would clear its own entries.
    if (this == &o) return *this;
    entries_ = std::move(o.entries_);
    revision_ = o.revision_;
    o.entries_.clear();
    o.revision_ = 0;
    return *this;
}

void PropertyTable::set(std::string_view key, WireValue value) {
    changed();
    for (auto& e : entries_)
        if (e.first == key) {
            e.second = std::move(value);
            return;
        }
    entries_.emplace_back(std::string(key), std::move(value));
}

bool PropertyTable::erase(std::string_view key) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->first == key) {
            entries_.erase(it);
            changed();
            return true;
        }
    return false;
}

void PropertyTable::clear() {
    entries_.clear();
    changed();
}

const WireValue* PropertyTable::find(std::string_view key) const {
    for (auto& e : entries_)
        if (e.first == key) return &e.second;
    return nullptr;
}

// With {a: 1, b: 2}, the update {a: null, c: 3} leaves {b: 2, c: 3}.
void PropertyTable::merge(const PropertyTable& update) {
    for (auto& [k, v] : update) {
        if (v.isNull()) erase(k);
        else set(k, v);
    }
}

std::string PropertyTable::describe() const {
    std::string s = "{";
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (i) s += ", ";
        s += "\"" + entries_[i].first + "\": " + entries_[i].second.describe();
    }
    return s + "}";
}

}  // namespace bw
