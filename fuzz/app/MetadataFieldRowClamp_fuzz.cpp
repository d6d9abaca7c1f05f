// Values read from files as the metadata panel's field rows show them: cutting one to the lines a
// row shows must never crash, and cutting only the part those lines reach must give the text that
// cutting the whole value gives.
//
// Input: the first byte picks the width (bits 0 to 4) and the line limit (bit 7: four lines, else
// one); the rest, UTF-8, is the value.
#include "metadata/views/MetadataFieldRow.h"

#include "FuzzGuiApplication.h"

#include <QFontDatabase>

#include <cstddef>
#include <cstdint>

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace pondlark;
    if (size < 1)
        return 0;
    fuzzing::ensureGuiApplication();
    const int width = 8 + (data[0] & 0x1F) * 10;
    const int lines = data[0] & 0x80 ? 4 : 1;
    const QString value = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(12);

    MetadataFieldRow::setClampsShownPartOnly(false);
    const QString whole = MetadataFieldRow::clampedText(value, font, width, lines);
    MetadataFieldRow::setClampsShownPartOnly(true);
    const QString shown = MetadataFieldRow::clampedText(value, font, width, lines);
    check(shown == whole);
    // A cut value says so with an ellipsis, or is a head of the value where not even that fits.
    check(shown == value || shown.contains(QChar(0x2026)) || value.startsWith(shown));
    return 0;
}
