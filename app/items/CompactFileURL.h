// The file URLs every item of a window holds (its original, its thumbnail) in the size a large
// catalog can afford. A URL object keeps a private record of every component beside its path, some
// two hundred bytes an item before any text; a local file needs only its path, and that path is
// mostly a folder many items share plus a name the item often holds already.
#pragma once

#include "items/CompactOptional.h"

#include <QAnyStringView>
#include <QString>
#include <QUrl>

#include <optional>
#include <stdexcept>

namespace pondlark {

// A local path as its folder and name, the path being folder + "/" + name; the views read the
// texts of the URL they came from.
struct LocalPathParts {
    QAnyStringView folder;
    QAnyStringView name;
};

// The texts themselves, so that a reader can know the same path again by its texts alone (a text
// never changes) without reading their characters.
struct LocalPathTexts {
    const OptionalText &folder;
    const OptionalText &name;
};

#if PONDLARK_COMPACT_ITEM_FIELDS

// An optional file URL that reads like std::optional<QUrl>: `*url` and `value()` give the very URL
// that was set, and `->` answers the URL's reading operations that the window uses. A URL that
// QUrl::fromLocalFile(path) gives for an absolute path is held as the path's folder and name; any
// other URL (another scheme, a host, a query) is held as it is.
class OptionalFileURL {
public:
    OptionalFileURL() = default;
    OptionalFileURL(std::nullopt_t) {}
    OptionalFileURL(const QUrl &url);
    OptionalFileURL(const std::optional<QUrl> &url);

    // What QUrl::fromLocalFile(path) gives, held as folder and name where that is exact.
    static OptionalFileURL fromLocalFile(const QString &path);
    // The same for the path folder + "/" + name, holding the folder's own text (and so sharing it
    // with every URL made from it); name holds no "/".
    static OptionalFileURL fromLocalFile(const OptionalText &folder, const QString &name);

    OptionalFileURL &operator=(std::nullopt_t)
    {
        *this = OptionalFileURL();
        return *this;
    }
    OptionalFileURL &operator=(const QUrl &url) { return *this = OptionalFileURL(url); }
    OptionalFileURL &operator=(const std::optional<QUrl> &url) { return *this = OptionalFileURL(url); }

    bool has_value() const { return name_.has_value() || folder_.has_value(); }
    explicit operator bool() const { return has_value(); }
    void reset() { *this = OptionalFileURL(); }

    // The URL itself, made when asked for; const, so that assigning to it does not compile.
    const QUrl operator*() const { return url(); }
    const QUrl value() const
    {
        if (!has_value())
            throw std::bad_optional_access();
        return url();
    }
    const QUrl value_or(const QUrl &fallback) const { return has_value() ? url() : fallback; }
    operator std::optional<QUrl>() const
    {
        if (!has_value())
            return std::nullopt;
        return url();
    }

    // The URL's reading operations, each giving what the URL's own would.
    const OptionalFileURL *operator->() const { return this; }
    QString toLocalFile() const;
    QString path(QUrl::ComponentFormattingOptions options = QUrl::FullyDecoded) const;
    QString fileName(QUrl::ComponentFormattingOptions options = QUrl::FullyDecoded) const;
    bool isLocalFile() const { return isCompact() || other_.isLocalFile(); }
    bool isValid() const { return isCompact() || other_.isValid(); }
    bool isEmpty() const { return !isCompact() && other_.isEmpty(); }
    QString toString(QUrl::FormattingOptions options = QUrl::FormattingOptions(QUrl::PrettyDecoded)) const
    {
        return url().toString(options);
    }

    // The path toLocalFile() gives, in the parts it is held as, so that a reader of many paths
    // need not make each one; none when the URL is held whole.
    std::optional<LocalPathParts> localPathParts() const
    {
        if (!isCompact())
            return std::nullopt;
        return LocalPathParts{folder_.view(), name_.view()};
    }
    std::optional<LocalPathTexts> localPathTexts() const
    {
        if (!isCompact())
            return std::nullopt;
        return LocalPathTexts{folder_, name_};
    }

    // Lets a table of shared texts replace the folder and name by equal texts it already holds.
    template <class Share> void shareTexts(Share &&share)
    {
        if (isCompact())
            share(folder_, name_);
    }

    friend bool operator==(const OptionalFileURL &a, const OptionalFileURL &b);
    friend bool operator==(const OptionalFileURL &a, const QUrl &b);
    friend bool operator==(const OptionalFileURL &a, std::nullopt_t) { return !a.has_value(); }
    friend bool operator==(const OptionalFileURL &a, const std::optional<QUrl> &b)
    {
        return b ? a == *b : !a.has_value();
    }

private:
    // Held as folder and name: name is present (perhaps empty).
    bool isCompact() const { return name_.has_value(); }
    QUrl url() const;

    // Absent: both texts absent. Folder and name: name present. Any other URL: folder the empty
    // text, name absent, the URL in other_.
    OptionalText folder_;
    OptionalText name_;
    QUrl other_;
};

#else
// The plain form: the URL itself, with the reading operations the compact form holds of its own.
class OptionalFileURL : public std::optional<QUrl> {
public:
    using std::optional<QUrl>::optional;
    using std::optional<QUrl>::operator=;
    OptionalFileURL(const std::optional<QUrl> &url) : std::optional<QUrl>(url) {}
    static OptionalFileURL fromLocalFile(const QString &path) { return QUrl::fromLocalFile(path); }
    static OptionalFileURL fromLocalFile(const OptionalText &folder, const QString &name)
    {
        return QUrl::fromLocalFile(folder.view().toString() + u'/' + name);
    }
    template <class Share> void shareTexts(Share &&) {}
    std::optional<LocalPathParts> localPathParts() const { return std::nullopt; }
    std::optional<LocalPathTexts> localPathTexts() const { return std::nullopt; }
    QString toLocalFile() const { return value_or(QUrl()).toLocalFile(); }
    QString path() const { return value_or(QUrl()).path(); }
    QString fileName() const { return value_or(QUrl()).fileName(); }
    bool isLocalFile() const { return value_or(QUrl()).isLocalFile(); }
    bool isValid() const { return value_or(QUrl()).isValid(); }
    bool isEmpty() const { return value_or(QUrl()).isEmpty(); }
    friend bool operator==(const OptionalFileURL &, const OptionalFileURL &) = default;
    friend bool operator==(const OptionalFileURL &a, std::nullopt_t) { return !a.has_value(); }
    friend bool operator==(const OptionalFileURL &a, const std::optional<QUrl> &b) { return a.base() == b; }
    friend bool operator==(const OptionalFileURL &a, const QUrl &b) { return a.base() == b; }

private:
    const std::optional<QUrl> &base() const { return *this; }
};
#endif

} // namespace pondlark
