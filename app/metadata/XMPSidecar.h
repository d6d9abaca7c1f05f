// The record a catalog exchanges with an XMP sidecar file, the exact packet written for it, and
// the reading of any XMP file (ours or another tool's) back into one.
#pragma once

#include "items/ColorLabel.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace pondlark {

struct XMPSidecar {
    QStringList keywords;
    // Whole path texts; the separator inside a path is not interpreted here.
    QStringList hierarchicalKeywords;
    std::int64_t rating = 0;
    std::optional<ColorLabel> colorLabel;
    std::optional<QString> labelText;
    std::optional<QString> title;
    std::optional<QString> headline;
    std::optional<QString> caption;
    std::optional<QString> creator;
    std::optional<QString> copyright;
    std::optional<QString> location;
    std::optional<QString> city;
    std::optional<QString> state;
    std::optional<QString> country;

    // Every texts field.
    struct Texts {
        std::optional<QString> title, headline, caption, creator, copyright, location, city, state, country;
    };

    // Keeps the record's promises: the rating lies in 0 to 5 (PondlarkError::invalidRating
    // otherwise), each text is absent or trimmed and not empty, and a missing label text falls
    // back to the colour's name.
    static XMPSidecar make(QStringList keywords, QStringList hierarchicalKeywords, std::int64_t rating,
                           std::optional<ColorLabel> colorLabel, const std::optional<QString> &labelText,
                           const Texts &texts);

    friend bool operator==(const XMPSidecar &, const XMPSidecar &) = default;
};

// A sidecar's bytes that are not XML this reader takes: malformed, too large, or carrying a DTD.
// The description is a sentence for the user.
class XMPSidecarReadError : public std::runtime_error {
public:
    explicit XMPSidecarReadError(const QString &description);
    QString description() const { return QString::fromStdString(what()); }
};

namespace XMPSidecarFormat {

// Sidecars other tools write stay far below this; a larger file is refused unread.
inline constexpr qint64 maximumSidecarBytes = qint64(16) << 20;

// The packet for the record, UTF-8 without a byte-order mark, lines ended by line feeds. Characters
// XML cannot carry are left out of the values, so every packet parses again.
QByteArray packet(const XMPSidecar &sidecar);

// The rating a sidecar's trimmed rating text gives the record: a decimal whole number 0 to 5; none
// for any other text, which the reader takes as 0.
std::optional<std::int64_t> takenRating(QStringView text);

// Any XMP file to a record. Throws XMPSidecarReadError.
XMPSidecar parse(const QByteArray &bytes);

} // namespace XMPSidecarFormat

} // namespace pondlark
