// Names and sentences from catalogs and files as the sidebar and the status line break them onto
// their lines: breaking must never crash, never give more lines than asked, give back the whole
// text when it says it holds it, and otherwise cut only the end of the last line.
//
// Input: the first byte picks the width (bits 0 to 5), the second the most lines (bits 0 and 1,
// one to four); the rest, UTF-8, is the text.
#include "appearance/WrappedLines.h"

#include "FuzzGuiApplication.h"

#include <QFontDatabase>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pondlark;
    const auto check = [](bool holds) {
        if (!holds)
            __builtin_trap();
    };
    if (size < 2)
        return 0;
    fuzzing::ensureGuiApplication();
    const int width = 4 + (data[0] & 0x3F) * 6;
    const int maximumLines = 1 + (data[1] & 0x03);
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    QFont font = QGuiApplication::font();
    font.setPixelSize(13);

    const WrappedLines wrapped = WrappedLines::of(text, font, width, maximumLines);
    check(!wrapped.lines.isEmpty() && wrapped.lines.size() <= maximumLines);
    check(wrapped.lastStart >= 0 && wrapped.lastStart <= text.size());
    const QString shown = wrapped.shown(text);
    if (wrapped.whole) {
        check(shown == text);
    } else {
        // Cut at its end, keeping the text's start; nothing at all where not even "…" fits. A
        // letter of a joining script keeps its form before the "…" by a zero-width joiner.
        const QString &last = wrapped.lines.back();
        check(last.isEmpty() || last.endsWith(QChar(0x2026)));
        QString kept = last.isEmpty() ? shown : shown.chopped(1);
        if (kept.endsWith(QChar(0x200D)))
            kept.chop(1);
        check(text.startsWith(kept));
    }
    // The same text, font and width break the same way.
    check(WrappedLines::of(text, font, width, maximumLines) == wrapped);
    return 0;
}
