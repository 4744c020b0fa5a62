#pragma once
#include <cstdint>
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
    PropertyTable(const PropertyTable&) = default;
    PropertyTable& operator=(const PropertyTable&) = default;
    PropertyTable(PropertyTable&& o) noexcept;
    PropertyTable& operator=(PropertyTable&& o) noexcept;

    void set(std::string_view key, WireValue value);
    bool erase(std::string_view key);
    void clear();

    // Changes with every change of the entries, in this table or any other: two tables (or one table at two
    // times) with the same revision hold the same entries. A new or moved-from table is empty with 0.
    uint64_t revision() const { return revision_; }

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
    void changed();

    std::vector<Entry> entries_;
    uint64_t revision_ = 0;
};

// One key's value as last read from a table, read again only when the table changed since: for a property
// read many times a frame. `fallback` stands for a missing key or a value of another type.
template <class T>
class KeptProperty {
public:
    KeptProperty(std::string_view key, T fallback) : key_(key), fallback_(fallback), value_(fallback) {}

    const T& get(const PropertyTable& table) const {
        if (table.revision() != revision_) {
            value_ = fallback_;
            table.tryGet(key_, value_);
            revision_ = table.revision();
        }
        return value_;
    }

private:
    std::string_view key_;  // a literal's
    T fallback_;
    mutable uint64_t revision_ = 0;  // what an unchanged empty table has: the fallback is its value
    mutable T value_;
};

}  // namespace bw
