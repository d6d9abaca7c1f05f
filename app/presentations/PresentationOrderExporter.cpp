// Rows, text and file name of a presentation's order list.
#include "presentations/PresentationOrderExporter.h"

#include "items/ColorLabel.h"

#include <QFileInfo>
#include <QStringList>

namespace pondlark::PresentationOrderExporter {

namespace {

QString lastPathComponent(const QString &path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    return slash < 0 || trimmed.size() == 1 ? trimmed : trimmed.mid(slash + 1);
}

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

} // namespace

QString label(const BrowserItem &item)
{
    if (item.colorLabel)
        return displayName(*item.colorLabel);
    return trimmedText(std::optional<QString>(item.labelText)).value_or(QString());
}

const QStringList &columnTitles()
{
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
    const QString stem = (suffix.isEmpty() ? name : name.left(name.size() - suffix.size() - 1)).trimmed();
    std::vector<QString> candidates;
    if (item.metadata && item.metadata->title)
        candidates.push_back(*item.metadata->title);
    candidates.push_back(item.title);
    for (const QString &candidate : candidates) {
        const QString trimmed = candidate.trimmed();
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
    QString text = columnTitles().join(u'\t') + u'\n';
    for (const PresentationOrderExportRow &row : rows) {
        const QStringList fields{QString::number(row.position),  escapedField(row.fileName),
                                 escapedField(row.title),        escapedField(row.originalPath),
                                 escapedField(row.caption),      QString::number(row.rating),
                                 escapedField(row.label),        escapedField(row.notes)};
        text += fields.join(u'\t') + u'\n';
    }
    return text;
}

QByteArray tabSeparatedData(const std::vector<PresentationOrderExportRow> &rows)
{
    return tabSeparatedText(rows).toUtf8();
}

QString suggestedFileStem(const QString &title)
{
    QString name = title;
    name.replace(u'/', u'-').replace(u':', u'-');
    name = name.trimmed();
    if (name.isEmpty())
        name = QStringLiteral("Presentation");
    return name;
}

QString suggestedFileName(const QString &title)
{
    return suggestedFileStem(title) + QStringLiteral(" Order.tsv");
}

QString escapedField(const QString &text)
{
    const auto needsEscape = [](QChar c) { return c == u'\\' || c == u'\t' || c == u'\n' || c == u'\r'; };
    if (std::none_of(text.begin(), text.end(), needsEscape))
        return text;
    QString escaped;
    escaped.reserve(text.size() + 4);
    for (const QChar c : text) {
        if (c == u'\t')
            escaped += QStringLiteral("\\t");
        else if (c == u'\n')
            escaped += QStringLiteral("\\n");
        else if (c == u'\r')
            escaped += QStringLiteral("\\r");
        else if (c == u'\\')
            escaped += QStringLiteral("\\\\");
        else
            escaped += c;
    }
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
        if (c != u'\\' || index + 1 == text.size()) {
            plain += c;
            continue;
        }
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
    QString text = QString::number(rows.size()) + QStringLiteral(" item") +
                   (rows.size() == 1 ? QString() : QStringLiteral("s"));
    if (missingCount > 0)
        text += QStringLiteral(", ") + QString::number(missingCount) + QStringLiteral(" missing from catalog skipped");
    return text;
}

} // namespace pondlark
