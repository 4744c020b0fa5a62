/*
 * Formats numbers by a culture's rules through ICU. makeImpl checks a language tag and builds both
 * formatters once; Get and the default constructor use it, and the format methods only apply the
 * result. A formatting error gives the empty text.
 */
#include "platform/text/Culture.hpp"

#include <cmath>

#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

#include "platform/engine/Log.hpp"

namespace bw {

namespace nf = icu::number;

struct Culture::Impl {
    std::string name;
    nf::LocalizedNumberFormatter grouped;
    nf::LocalizedNumberFormatter fixed2;
};

namespace {

// ICU accepts well-formed tags of languages it has no data for, so parsing alone does not prove a
// culture known. Only the language is compared; an unfamiliar region still passes.
bool languageHasData(const icu::Locale& loc) {
    int32_t count = 0;
    const icu::Locale* all = icu::Locale::getAvailableLocales(count);
    for (int32_t i = 0; i < count; ++i)
        if (std::string_view(all[i].getLanguage()) == loc.getLanguage()) return true;
    return false;
}

std::shared_ptr<const Culture::Impl> makeImpl(std::string_view name, bool& ok) {
    ok = false;
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale loc = icu::Locale::forLanguageTag(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())), status);
    if (U_FAILURE(status) || loc.isBogus() || std::string_view(loc.getLanguage()).empty() || !languageHasData(loc))
        return nullptr;
    // The stored name is ICU's normalized tag, so "en-us" and "en-US" give equal cultures.
    std::string tag = loc.toLanguageTag<std::string>(status);
    if (U_FAILURE(status)) return nullptr;

    // ICU rounds halves to even by default. HALFUP takes them away from zero: 2.5 gives 3 and -2.5
    // gives -3.
    auto base = nf::NumberFormatter::withLocale(loc).roundingMode(UNUM_ROUND_HALFUP);
    // ON_ALIGNED groups four-digit numbers too, even in locales whose own rule leaves them whole.
    auto impl = std::make_shared<Culture::Impl>(Culture::Impl{
        tag,
        base.grouping(UNUM_GROUPING_ON_ALIGNED).precision(nf::Precision::integer()),
        base.grouping(UNUM_GROUPING_OFF).precision(nf::Precision::fixedFraction(2)),
    });
    ok = true;
    return impl;
}

std::string toUtf8(const nf::FormattedNumber& f) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString s = f.toString(status);
    std::string out;
    if (U_SUCCESS(status)) s.toUTF8String(out);
    return out;
}

}  // namespace

Culture Culture::Get(std::string_view name) {
    bool ok = false;
    if (auto impl = makeImpl(name, ok); ok) return Culture(std::move(impl));
    Log::Warning("Unknown culture '{}'; using {}", name, kDefaultName);
    return Culture();
}

Culture::Culture() {
    bool ok = false;
    impl_ = makeImpl(kDefaultName, ok);
}

const std::string& Culture::name() const { return impl_->name; }

std::string Culture::FormatGrouped(int64_t value) const {
    if (value == 0) return {};
    UErrorCode status = U_ZERO_ERROR;
    return toUtf8(impl_->grouped.formatInt(value, status));
}

std::string Culture::FormatGrouped(double value) const {
    // 0.5 rounds to 1 and is kept, while 0.49 would print as 0 and gives the empty text, as do NaN
    // and the infinities.
    if (!std::isfinite(value) || std::fabs(value) < 0.5) return {};
    UErrorCode status = U_ZERO_ERROR;
    return toUtf8(impl_->grouped.formatDouble(value, status));
}

std::string Culture::FormatFixed2(double value) const {
    // Zero is not blanked here: en-US gives "0.00", and 1234.125 gives "1234.13".
    UErrorCode status = U_ZERO_ERROR;
    return toUtf8(impl_->fixed2.formatDouble(value, status));
}

}  // namespace bw
