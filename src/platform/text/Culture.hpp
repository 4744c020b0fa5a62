#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace bw {

// Number formatting of one culture ("en-US", "ru-RU"...). A cheap value: copies share the formatters.
class Culture {
public:
    static constexpr std::string_view kDefaultName = "en-US";

    // The culture named by a language tag; an unknown or malformed name logs a warning and gives en-US.
    static Culture Get(std::string_view name);
    Culture();  // en-US

    // The language tag, e.g. "en-US".
    const std::string& name() const;

    // "#,#": digits grouped by the culture's separator, no decimals (halves away from zero),
    // and a value that comes out as 0 gives the empty text.
    std::string FormatGrouped(int64_t value) const;
    std::string FormatGrouped(double value) const;
    // "0.00": at least one integer digit, exactly two decimals, no grouping.
    std::string FormatFixed2(double value) const;

    bool operator==(const Culture& o) const { return name() == o.name(); }

    struct Impl;

private:
    explicit Culture(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
    std::shared_ptr<const Impl> impl_;
};

}  // namespace bw
