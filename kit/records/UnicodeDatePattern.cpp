// ICU's C date formatter: one per pattern, not shared between threads.
#include "records/UnicodeDatePattern.h"

#include <unicode/udat.h>
#include <unicode/unistr.h>

#include <vector>

namespace pondlark {

// Owns the ICU handle and closes it exactly once, when the pattern object is destroyed.
struct UnicodeDatePattern::Formatter {
    UDateFormat *handle = nullptr;
    ~Formatter()
    {
        if (handle)
            udat_close(handle);
    }
};

UnicodeDatePattern::UnicodeDatePattern(std::string_view pattern)
{
    if (pattern.empty())
        return;
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())));
    const icu::UnicodeString zone = icu::UnicodeString::fromUTF8("GMT");
    UErrorCode status = U_ZERO_ERROR;
    UDateFormat *handle = udat_open(UDAT_PATTERN, UDAT_PATTERN, "en_US_POSIX", zone.getBuffer(), zone.length(),
                                    text.getBuffer(), text.length(), &status);
    // A pattern ICU rejects leaves formatter_ null, which isValid and format both test.
    if (U_FAILURE(status)) {
        if (handle)
            udat_close(handle);
        return;
    }
    formatter_ = std::make_unique<Formatter>();
    formatter_->handle = handle;
}

// Defined here because unique_ptr needs the complete Formatter to delete it, and the header only
// declares that type.
UnicodeDatePattern::~UnicodeDatePattern() = default;

std::optional<std::string> UnicodeDatePattern::format(CatalogTime time) const
{
    if (!formatter_)
        return std::nullopt;
    // UDate counts milliseconds since 1970, so 1.5 seconds becomes 1500.
    const UDate milliseconds = time * 1000.0;
    std::vector<UChar> buffer(64);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = udat_format(formatter_->handle, milliseconds, buffer.data(), static_cast<int32_t>(buffer.size()),
                                 nullptr, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        // On overflow ICU returns the full length without the terminator: 80 units need a buffer
        // of 81.
        buffer.resize(std::size_t(length) + 1);
        // ICU calls do nothing when handed a failed status, so the second attempt needs it reset.
        status = U_ZERO_ERROR;
        length = udat_format(formatter_->handle, milliseconds, buffer.data(), static_cast<int32_t>(buffer.size()),
                             nullptr, &status);
    }
    if (U_FAILURE(status))
        return std::nullopt;
    std::string result;
    icu::UnicodeString(buffer.data(), length).toUTF8String(result);
    return result;
}

} // namespace pondlark
