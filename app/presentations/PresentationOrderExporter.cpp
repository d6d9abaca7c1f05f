// Rows, text and file name of a presentation's order list.
#include "presentations/PresentationOrderExporter.h"

#include "items/ColorLabel.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <array>
#include <charconv>

namespace pondlark::PresentationOrderExporter {

namespace {

QString lastPathComponent(const QString &path)
{
    QString trimmed = path;
    // Trailing slashes go first, so "a/b/" gives "b" and not an empty name. The size test keeps
    // the root "/" itself.
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    return slash < 0 || trimmed.size() == 1 ? trimmed : trimmed.mid(slash + 1);
}

// Absent text stays absent, but blank text comes back as a present, empty string; callers that
// want to fall through on blank must test for that too.
std::optional<QString> trimmedText(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return text->trimmed();
}

std::optional<QString> metadataSourcePath(const BrowserItem &item)
{
    if (!item.metadata)
        return std::nullopt;
    return trimmedText(std::optional<QString>(item.metadata->sourcePath));
}

// Writes the text with tab, line feed, carriage return and backslash escaped; room for twice its
// length must be there.
char16_t *writeEscaped(char16_t *out, QStringView text)
{
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        // Zero means no escape is needed. The branch tests the escape and not the unit, so a null
        // character in the text is written as it stands. All four escaped characters are single
        // UTF-16 units, so surrogate pairs pass through whole.
        const char16_t escape = unit == u'\t' ? u't' : unit == u'\n' ? u'n' : unit == u'\r' ? u'r' : unit == u'\\' ? u'\\' : 0;
        if (escape) {
            *out++ = u'\\';
            *out++ = escape;
        } else {
            *out++ = unit;
        }
    }
    return out;
}

// Writes the number in decimal; room for 20 characters must be there.
char16_t *writeNumber(char16_t *out, std::int64_t value)
{
    // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
    // room and its error code needs no check.
    std::array<char, 24> digits{};
    char *const end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    return std::copy(digits.data(), end, out);
}

} // namespace

QString label(const BrowserItem &item)
{
    // A colour label wins even when the item also has label text.
    if (item.colorLabel)
        return displayName(*item.colorLabel);
    return trimmedText(std::optional<QString>(item.labelText)).value_or(QString());
}

const QStringList &columnTitles()
{
    // The order must match the one in which tabSeparatedText writes its fields, as nothing else
    // ties a title to its column.
    static const QStringList titles{QStringLiteral("Position"),      QStringLiteral("File Name"),
                                    QStringLiteral("Title"),         QStringLiteral("Original Path"),
                                    QStringLiteral("Caption"),       QStringLiteral("Rating"),
                                    QStringLiteral("Label"),         QStringLiteral("Notes")};
    return titles;
}

std::vector<PresentationOrderExportRow> rowsForEntries(const std::vector<PresentationBrowserItem> &rows)
{
    std::vector<PresentationOrderExportRow> made;
    made.reserve(rows.size());
    for (std::size_t index = 0; index < rows.size(); ++index)
        made.push_back(row(std::int64_t(index) + 1, rows[index].item, rows[index].slideshowItem.caption));
    return made;
}

std::vector<PresentationOrderExportRow> rowsForItems(const std::vector<BrowserItem> &items)
{
    std::vector<PresentationOrderExportRow> made;
    made.reserve(items.size());
    for (std::size_t index = 0; index < items.size(); ++index)
        made.push_back(row(std::int64_t(index) + 1, items[index], std::nullopt));
    return made;
}

PresentationOrderExportRow row(std::int64_t position, const BrowserItem &item, const std::optional<QString> &caption)
{
    // Filled by member order. Neighbouring members are strings, so two swapped values would still
    // compile and end up under the wrong column.
    return {position,
            fileName(item),
            displayTitle(item),
            originalPath(item),
            trimmedText(caption).value_or(QString()),
            item.rating,
            label(item),
            trimmedText(std::optional<QString>(item.notes)).value_or(QString())};
}

QString fileName(const BrowserItem &item)
{
    if (item.fileURL)
        return item.fileURL.fileName();
    if (const auto relative = trimmedText(std::optional<QString>(item.originalRelativePath)); relative && !relative->isEmpty())
        return lastPathComponent(*relative);
    if (const auto source = metadataSourcePath(item); source && !source->isEmpty())
        return lastPathComponent(*source);
    return item.title;
}

QString displayTitle(const BrowserItem &item)
{
    const QString name = fileName(item).trimmed();
    const QString suffix = QFileInfo(name).suffix();
    // The extra 1 is the dot, which suffix() leaves out. Only the last suffix goes: "a.tar.gz" has
    // the stem "a.tar".
    const QString stem = (suffix.isEmpty() ? name : name.left(name.size() - suffix.size() - 1)).trimmed();
    std::vector<QString> candidates;
    if (item.metadata && item.metadata->title)
        candidates.push_back(*item.metadata->title);
    candidates.push_back(item.title);
    for (const QString &candidate : candidates) {
        const QString trimmed = candidate.trimmed();
        // For "Lake.jpg" the titles "Lake" and "Lake.jpg" are passed over, so the list does not
        // repeat the file name; "lake" counts as different, as the comparison heeds case. The
        // trimmed text serves the test only, and the title is returned with its spaces.
        if (!trimmed.isEmpty() && trimmed != name && trimmed != stem)
            return candidate;
    }
    return {};
}

QString originalPath(const BrowserItem &item)
{
    if (item.fileURL)
        return item.fileURL.path();
    if (const auto relative = trimmedText(std::optional<QString>(item.originalRelativePath)); relative && !relative->isEmpty())
        return *relative;
    return metadataSourcePath(item).value_or(QString());
}

QString tabSeparatedText(const std::vector<PresentationOrderExportRow> &rows)
{
    // Written through a pointer into room made once for the most the rows can take: appending
    // piece by piece cost more than the characters themselves.
    static const QString columnLine = columnTitles().join(u'\t') + u'\n';
    // Shared by the measuring and the writing pass, so both see the same fields. The first four
    // stand before the rating and the last two after it; a new field needs its place here, in the
    // loops below, in the tab count and in the column titles.
    const auto fieldsOf = [](const PresentationOrderExportRow &row) {
        return std::array<const QString *, 6>{&row.fileName, &row.title, &row.originalPath,
                                              &row.caption,  &row.label, &row.notes};
    };
    qsizetype room = columnLine.size();
    for (const PresentationOrderExportRow &row : rows) {
        // Two numbers, seven tabs and a line feed, and each field with every character escaped.
        room += 2 * 20 + 8;
        // A field of three characters with one tab in it reserves 6 and writes 4.
        for (const QString *field : fieldsOf(row))
            room += 2 * field->size();
    }
    // The contents are undefined until written, so the loops must fill every unit up to out
    // without a gap.
    QString text(room, Qt::Uninitialized);
    // The string must not be changed or copied while start and out are in use, as it could then
    // move to another buffer.
    char16_t *const start = reinterpret_cast<char16_t *>(text.data());
    char16_t *out = std::copy(columnLine.utf16(), columnLine.utf16() + columnLine.size(), start);
    for (const PresentationOrderExportRow &row : rows) {
        const std::array<const QString *, 6> fields = fieldsOf(row);
        out = writeNumber(out, row.position);
        for (std::size_t field = 0; field < 4; ++field) {
            *out++ = u'\t';
            out = writeEscaped(out, *fields[field]);
        }
        *out++ = u'\t';
        out = writeNumber(out, row.rating);
        for (std::size_t field = 4; field < fields.size(); ++field) {
            *out++ = u'\t';
            out = writeEscaped(out, *fields[field]);
        }
        *out++ = u'\n';
    }
    // Cuts off the room not used, which would otherwise leave undefined characters at the end.
    text.resize(out - start);
    return text;
}

QByteArray tabSeparatedData(const std::vector<PresentationOrderExportRow> &rows)
{
    return tabSeparatedText(rows).toUtf8();
}

QString suggestedFileStem(const QString &title)
{
    QString name = title;
    // Replacing comes before trimming and the blank test, so the title "/" becomes "-" and does
    // not fall back to the default name.
    name.replace(u'/', u'-').replace(u':', u'-');
    name = name.trimmed();
    if (name.isEmpty())
        name = QStringLiteral("Presentation");
    return name;
}

QString suggestedFileName(const QString &title)
{
    // "Trip 5/6" gives "Trip 5-6 Order.tsv".
    return suggestedFileStem(title) + QStringLiteral(" Order.tsv");
}

QString escapedField(const QString &text)
{
    const auto needsEscape = [](QChar c) { return c == u'\\' || c == u'\t' || c == u'\n' || c == u'\r'; };
    // Text with nothing to escape is returned as a shared QString, without a new buffer.
    if (std::none_of(text.begin(), text.end(), needsEscape))
        return text;
    QString escaped(2 * text.size(), Qt::Uninitialized);
    char16_t *const start = reinterpret_cast<char16_t *>(escaped.data());
    // The argument is evaluated before resize runs, so the text is already in the buffer when it
    // is cut to the written length.
    escaped.resize(writeEscaped(start, text) - start);
    return escaped;
}

QString unescapedField(const QString &text)
{
    if (!text.contains(u'\\'))
        return text;
    QString plain;
    plain.reserve(text.size());
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar c = text[index];
        // A backslash in last place has no partner to read and is kept as text.
        if (c != u'\\' || index + 1 == text.size()) {
            plain += c;
            continue;
        }
        // Consumes the partner along with the backslash, so it cannot start another escape. Two
        // backslashes and an "n" therefore give one backslash and an "n"; replacing the escapes
        // one kind after another could read a line feed there.
        const QChar next = text[++index];
        if (next == u'\\')
            plain += u'\\';
        else if (next == u'n')
            plain += u'\n';
        else if (next == u'r')
            plain += u'\r';
        else if (next == u't')
            plain += u'\t';
        else
            plain.append(c).append(next);
    }
    return plain;
}

} // namespace pondlark::PresentationOrderExporter

namespace pondlark {

QString presentationOrderSummary(const std::vector<PresentationOrderExportRow> &rows, std::int64_t missingCount)
{
    // Only exactly one row drops the "s", so an empty list reads "0 items".
    QString text = QString::number(rows.size()) + QStringLiteral(" item") +
                   (rows.size() == 1 ? QString() : QStringLiteral("s"));
    // The rows do not include the missing entries: two rows and one missing give "2 items, 1
    // missing from catalog skipped".
    if (missingCount > 0)
        text += QStringLiteral(", ") + QString::number(missingCount) + QStringLiteral(" missing from catalog skipped");
    return text;
}

} // namespace pondlark
