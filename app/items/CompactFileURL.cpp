#include "items/CompactFileURL.h"

#include "items/CompactOptional.h"

#if PONDLARK_COMPACT_ITEM_FIELDS

namespace pondlark {

namespace {

// Characters a URL path holds as they are and gives back unchanged; anything else (controls,
// surrogates, the percent sign) is checked against a URL made for the purpose.
bool isVerbatimCharacter(char16_t c)
{
    return (c >= 0x20 && c < 0x7F && c != u'%') || (c >= 0xA0 && (c < 0xD800 || c > 0xDFFF));
}

// Texts are held in Latin-1 or UTF-16; either reads by index.
template <class View> bool isVerbatim(View text)
{
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (!isVerbatimCharacter(char16_t(text[at].unicode())))
            return false;
    }
    return true;
}

bool isVerbatim(QAnyStringView text)
{
    return readHeldText(text, [](auto view) { return isVerbatim(view); });
}

// folder + "/" + name is an absolute path that QUrl::fromLocalFile takes as a path alone (a path
// starting "//" names a host).
bool isPlainPathShape(QAnyStringView folder, QStringView name)
{
    if (name.contains(u'/'))
        return false;
    if (folder.isEmpty())
        return true;
    return folder.front() == u'/' && folder.size() > 1 &&
           readHeldText(folder, [](auto view) { return view[1].unicode() != u'/'; });
}

bool givesBackItsPath(const QString &path)
{
    const QUrl url = QUrl::fromLocalFile(path);
    return url.isValid() && url.host().isEmpty() && url.toLocalFile() == path && url.path() == path;
}

} // namespace

OptionalFileURL OptionalFileURL::fromLocalFile(const OptionalText &folder, const QString &name)
{
    const QAnyStringView folderText = folder.view();
    const auto path = [&] { return folderText.toString() + u'/' + name; };
    if (!isPlainPathShape(folderText, name))
        return fromLocalFile(path());
    if (!(isVerbatim(folderText) && isVerbatim(name)) && !givesBackItsPath(path())) {
        OptionalFileURL url;
        url.folder_ = QString();
        url.other_ = QUrl::fromLocalFile(path());
        return url;
    }
    OptionalFileURL url;
    url.folder_ = folder.has_value() ? folder : OptionalText(QString());
    url.name_ = name;
    return url;
}

OptionalFileURL OptionalFileURL::fromLocalFile(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash >= 0) {
        const QStringView folder = QStringView(path).left(slash);
        const QString name = path.mid(slash + 1);
        if (isPlainPathShape(folder, name))
            return fromLocalFile(OptionalText(folder), name);
    }
    OptionalFileURL url;
    url.folder_ = QString();
    url.other_ = QUrl::fromLocalFile(path);
    return url;
}

OptionalFileURL::OptionalFileURL(const QUrl &url)
{
    if (url.isLocalFile()) {
        OptionalFileURL local = fromLocalFile(url.toLocalFile());
        // Kept as folder and name only when the URL made from them is this one in every respect,
        // its text included ("file:/a" and "file:///a" compare equal but read apart).
        if (local.isCompact()) {
            const QUrl made = local.url();
            if (made == url && made.toString(QUrl::FullyEncoded) == url.toString(QUrl::FullyEncoded)) {
                *this = std::move(local);
                return;
            }
        }
    }
    folder_ = QString();
    other_ = url;
}

OptionalFileURL::OptionalFileURL(const std::optional<QUrl> &url)
{
    if (url)
        *this = OptionalFileURL(*url);
}

QUrl OptionalFileURL::url() const
{
    if (isCompact())
        return QUrl::fromLocalFile(toLocalFile());
    return other_;
}

QString OptionalFileURL::toLocalFile() const
{
    if (isCompact()) {
        const QAnyStringView folder = folder_.view();
        const QAnyStringView name = name_.view();
        QString path;
        path.reserve(folder.size() + 1 + name.size());
        readHeldText(folder, [&](auto view) { path.append(view); });
        path.append(u'/');
        readHeldText(name, [&](auto view) { path.append(view); });
        return path;
    }
    return other_.toLocalFile();
}

QString OptionalFileURL::path(QUrl::ComponentFormattingOptions options) const
{
    if (isCompact() && options == QUrl::FullyDecoded)
        return toLocalFile();
    return url().path(options);
}

QString OptionalFileURL::fileName(QUrl::ComponentFormattingOptions options) const
{
    if (isCompact() && options == QUrl::FullyDecoded)
        return *name_;
    return url().fileName(options);
}

bool operator==(const OptionalFileURL &a, const OptionalFileURL &b)
{
    if (a.has_value() != b.has_value())
        return false;
    if (!a.has_value())
        return true;
    // Two paths give equal URLs exactly when they are the same text.
    if (a.isCompact() && b.isCompact())
        return a.name_ == b.name_ && a.folder_ == b.folder_;
    return a.url() == b.url();
}

bool operator==(const OptionalFileURL &a, const QUrl &b)
{
    if (!a.has_value())
        return false;
    if (!a.isCompact())
        return a.other_ == b;
    if (!b.isLocalFile())
        return false;
    const QString path = b.toLocalFile();
    const QAnyStringView folder = a.folder_.view();
    const QAnyStringView name = a.name_.view();
    const qsizetype folderSize = folder.size();
    if (path.size() != folderSize + 1 + name.size() || QStringView(path).left(folderSize) != folder ||
        path.at(folderSize) != u'/' || QStringView(path).mid(folderSize + 1) != name)
        return false;
    return a.url() == b;
}

} // namespace pondlark

#endif
