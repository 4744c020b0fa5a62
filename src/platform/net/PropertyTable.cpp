#include "platform/net/PropertyTable.hpp"

namespace bw {

PropertyTable::PropertyTable(std::initializer_list<Entry> entries) {
    for (auto& e : entries) set(e.first, e.second);
}

void PropertyTable::set(std::string_view key, WireValue value) {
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
            return true;
        }
    return false;
}

const WireValue* PropertyTable::find(std::string_view key) const {
    for (auto& e : entries_)
        if (e.first == key) return &e.second;
    return nullptr;
}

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
