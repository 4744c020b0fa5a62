#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/net/WireValue.hpp"

namespace bw {

// Room and player properties: string keys to typed values, in the order first set. A null value in an
// update removes the key.
class PropertyTable {
public:
    using Entry = std::pair<std::string, WireValue>;

    PropertyTable() = default;
    PropertyTable(std::initializer_list<Entry> entries);

    void set(std::string_view key, WireValue value);
    bool erase(std::string_view key);
    void clear() { entries_.clear(); }

    const WireValue* find(std::string_view key) const;
    bool has(std::string_view key) const { return find(key) != nullptr; }
    template <class T>
    bool tryGet(std::string_view key, T& out) const {
        const WireValue* v = find(key);
        if (!v) return false;
        const T* t = v->get<T>();
        if (!t) return false;
        out = *t;
        return true;
    }

    // Applies an update: null values remove their key, others are set.
    void merge(const PropertyTable& update);

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    const std::vector<Entry>& entries() const { return entries_; }

    bool operator==(const PropertyTable& o) const { return entries_ == o.entries_; }
    std::string describe() const;

private:
    std::vector<Entry> entries_;
};

}  // namespace bw
