// The XML parts of a deck (an Office Open XML presentation): one slide master, one blank layout,
// one notes master, two themes, and per slide its part, its notes page and its relationships.
// Pure functions, each returning its part as one line of text with a fixed attribute order.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace pondlark::PowerPointPackage {

struct SlideImage {
    QString fileExtension;
    std::int64_t pixelWidth = 0;
    std::int64_t pixelHeight = 0;
    bool operator==(const SlideImage &) const = default;
};

struct SlideSpec {
    std::int64_t number = 1;
    std::optional<SlideImage> image;
    QString fallbackText;
    QString pictureName;
    std::optional<QString> captionLine;
    QStringList notesLines;
};

struct Relationship {
    QString id;
    QString type;
    QString target;
};

struct Frame {
    std::int64_t x = 0, y = 0, cx = 0, cy = 0;
    bool operator==(const Frame &) const = default;
};

// The notes page of every deck, in EMU.
inline constexpr std::int64_t notesWidth = 6'858'000;
inline constexpr std::int64_t notesHeight = 9'144'000;

// Markup characters become entities; what XML cannot carry is dropped (controls other than tab,
// line feed and carriage return, U+FFFE, U+FFFF and unpaired surrogates), so the part is also
// valid UTF-8.
QString escapeXML(const QString &text);

QString relationshipsXML(const std::vector<Relationship> &relationships);
// The fixed relationship lists of the package, the slide master, the layout and the notes master.
std::vector<Relationship> packageRelationships();
std::vector<Relationship> slideMasterRelationships();
std::vector<Relationship> slideLayoutRelationships();
std::vector<Relationship> notesMasterRelationships();

QString contentTypesXML(std::int64_t slideCount);
QString appPropertiesXML(std::int64_t slideCount);
// The date is written in UTC to the second.
QString corePropertiesXML(const QString &title, const QDateTime &date);
QString presentationXML(std::int64_t slideCount, std::int64_t slideWidth, std::int64_t slideHeight);
QString presentationRelationshipsXML(std::int64_t slideCount);
QString themeXML(const QString &themeName);
QString slideMasterXML();
QString slideLayoutXML();
QString notesMasterXML();

// The picture fitted into the slide above the caption band (when there is one), centred.
Frame pictureFrame(std::int64_t slideWidth, std::int64_t slideHeight, std::int64_t pixelWidth,
                   std::int64_t pixelHeight, bool hasCaption);
QString slideXML(const SlideSpec &spec, std::int64_t slideWidth, std::int64_t slideHeight, bool whiteBackground);
QString slideRelationshipsXML(const SlideSpec &spec);
QString notesSlideXML(const SlideSpec &spec);
QString notesSlideRelationshipsXML(const SlideSpec &spec);

} // namespace pondlark::PowerPointPackage
