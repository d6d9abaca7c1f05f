/*
 * Builds the text of each XML part of a PresentationML package. The functions keep no state
 * between calls: each one fills its own Writer, with helpers adding the fragments that several
 * parts share, and returns the finished string. Parts refer to each other by relationship id and
 * by part name, so the functions come in pairs that must change together, such as presentationXML
 * with presentationRelationshipsXML and slideXML with slideRelationshipsXML. Part names must also
 * agree with contentTypesXML and with the names the caller gives the parts in the archive. Element
 * order follows the schema, and nothing here checks it.
 */
#include "export/PowerPointPackage.h"

#include "platform/XMLText.h"

#include <cmath>
#include <initializer_list>
#include <utility>

namespace pondlark::PowerPointPackage {

namespace {

const QString declaration = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)");
// Completed by the kind of target, such as "slide" or "theme", to give a relationship type.
const QString relationshipPrefix = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");
// Completed by endings such as "slide+xml" to give a content type.
const QString presentationMLPrefix = QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.");

using Attributes = std::initializer_list<std::pair<const char *, QString>>;

// QString::number pays no heed to the locale, so large EMU values never get group separators.
QString number(std::int64_t value)
{
    return QString::number(value);
}

// Writes elements as they come; every attribute value and text passes through escapeXML, which
// leaves the fixed texts of the parts as they are.
class Writer {
public:
    // The text starts with the declaration, so one Writer makes exactly one part with one root
    // element.
    Writer() : text_(declaration) {}

    // Open elements are not tracked. Each open needs a close with the same name at the right
    // depth, or the part is not well formed.
    Writer &open(const char *name, Attributes attributes = {})
    {
        start(name, attributes);
        text_ += QLatin1Char('>');
        return *this;
    }
    // start leaves the tag unfinished, which lets the root's own attributes follow the three
    // namespaces before the bracket closes it.
    Writer &openRoot(const char *name, Attributes attributes)
    {
        start(name, {{"xmlns:a", "http://schemas.openxmlformats.org/drawingml/2006/main"},
                     {"xmlns:r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships"},
                     {"xmlns:p", "http://schemas.openxmlformats.org/presentationml/2006/main"}});
        writeAttributes(attributes);
        text_ += QLatin1Char('>');
        return *this;
    }
    Writer &empty(const char *name, Attributes attributes = {})
    {
        start(name, attributes);
        text_ += QStringLiteral("/>");
        return *this;
    }
    Writer &close(const char *name)
    {
        text_ += QStringLiteral("</") + QLatin1String(name) + QLatin1Char('>');
        return *this;
    }
    // Content is passed raw and escaped here; a caller that escaped it first would get it escaped
    // twice.
    Writer &textElement(const char *name, const QString &content, Attributes attributes = {})
    {
        open(name, attributes);
        text_ += escapeXML(content);
        return close(name);
    }
    // Elements that each hold only the next, the last one empty.
    Writer &chain(std::initializer_list<std::pair<const char *, Attributes>> elements)
    {
        // The list must hold at least one element, since the last one is taken without a test. A
        // list of a:solidFill and a:srgbClr opens the first, writes the second as an empty element
        // and closes the first.
        const auto *last = elements.end() - 1;
        for (const auto *element = elements.begin(); element != last; ++element)
            open(element->first, element->second);
        empty(last->first, last->second);
        // Steps back before each use, so the last element, already written as empty, is skipped
        // and the others close from the inside out.
        for (const auto *element = last; element != elements.begin();)
            close((--element)->first);
        return *this;
    }
    // Moves the text out, so this is the final call on a Writer, after the root has been closed.
    QString take() { return std::move(text_); }

private:
    // Leaves the tag without its end, which open, openRoot and empty each add in their own way.
    // The attribute lists refer to arrays that live only until the end of the calling expression,
    // so they are used at once and never stored.
    void start(const char *name, Attributes attributes)
    {
        text_ += QLatin1Char('<') + QLatin1String(name);
        writeAttributes(attributes);
    }
    void writeAttributes(Attributes attributes)
    {
        for (const auto &[key, value] : attributes)
            text_ += QLatin1Char(' ') + QLatin1String(key) + QStringLiteral("=\"") + escapeXML(value) + QLatin1Char('"');
    }

    QString text_;
};

// The three namespace declarations every PresentationML root starts with, then its own attributes.
Writer &openPresentationRoot(Writer &writer, const char *name, Attributes own = {})
{
    return writer.openRoot(name, own);
}

// Goes in directly after p:spTree is opened, since the tree describes itself as a group before it
// lists its shapes. It takes shape id 1, so the shapes of a part count from 2.
void groupHeader(Writer &writer)
{
    writer.open("p:nvGrpSpPr")
        .empty("p:cNvPr", {{"id", "1"}, {"name", ""}})
        .empty("p:cNvGrpSpPr")
        .empty("p:nvPr")
        .close("p:nvGrpSpPr")
        .open("p:grpSpPr")
        .open("a:xfrm")
        .empty("a:off", {{"x", "0"}, {"y", "0"}})
        .empty("a:ext", {{"cx", "0"}, {"cy", "0"}})
        .empty("a:chOff", {{"x", "0"}, {"y", "0"}})
        .empty("a:chExt", {{"cx", "0"}, {"cy", "0"}})
        .close("a:xfrm")
        .close("p:grpSpPr");
}

// Ties the logical colour names to the slots of the theme: tx1 becomes dk1, which themeXML sets to
// 000000, and bg1 becomes lt1, which is FFFFFF. Both masters need the map.
void colourMap(Writer &writer)
{
    writer.empty("p:clrMap", {{"bg1", "lt1"},
                              {"tx1", "dk1"},
                              {"bg2", "lt2"},
                              {"tx2", "dk2"},
                              {"accent1", "accent1"},
                              {"accent2", "accent2"},
                              {"accent3", "accent3"},
                              {"accent4", "accent4"},
                              {"accent5", "accent5"},
                              {"accent6", "accent6"},
                              {"hlink", "hlink"},
                              {"folHlink", "folHlink"}});
}

// Layouts, slides and notes pages take over the colour map of their master through this element
// instead of carrying one.
void masterColourMapping(Writer &writer)
{
    writer.open("p:clrMapOvr").empty("a:masterClrMapping").close("p:clrMapOvr");
}

// Takes a colour name such as tx1, not a hex value; the theme and the master's colour map decide
// what it looks like. In theme styles phClr stands for the colour of whatever uses the style.
void schemeFill(Writer &writer, const QString &colour)
{
    writer.chain({{"a:solidFill", {}}, {"a:schemeClr", {{"val", colour}}}});
}

// Level runs from 1 to 9, as the schema has no further ones. The margin is in EMU and the size in
// hundredths of a point, so "1800" is 18 points.
void levelStyle(Writer &writer, int level, std::int64_t margin, const QString &size)
{
    // The array has to live until the closing call, because Writer is given only a pointer to its
    // characters.
    const QByteArray name = "a:lvl" + QByteArray::number(level) + "pPr";
    writer
        .open(name.constData(), {{"marL", number(margin)},
                                 {"algn", "l"},
                                 {"defTabSz", "914400"},
                                 {"rtl", "0"},
                                 {"eaLnBrk", "1"},
                                 {"latinLnBrk", "0"},
                                 {"hangingPunct", "1"}})
        .open("a:defRPr", {{"sz", size}, {"kern", "1200"}});
    // The schema wants the fill before the fonts. The "+mn" typefaces stand for the theme's minor
    // font, so a change in themeXML reaches this text.
    schemeFill(writer, QStringLiteral("tx1"));
    writer.empty("a:latin", {{"typeface", "+mn-lt"}})
        .empty("a:ea", {{"typeface", "+mn-ea"}})
        .empty("a:cs", {{"typeface", "+mn-cs"}})
        .close("a:defRPr")
        .close(name.constData());
}

// A plain rectangle with no adjustments. In p:spPr it belongs after the transform and before fill
// and line.
void rectangleGeometry(Writer &writer)
{
    writer.chain({{"a:prstGeom", {{"prst", "rect"}}}, {"a:avLst", {}}});
}

// Position first, then size, both in EMU, of which 914,400 make an inch.
void transform(Writer &writer, const Frame &frame)
{
    writer.open("a:xfrm")
        .empty("a:off", {{"x", number(frame.x)}, {"y", number(frame.y)}})
        .empty("a:ext", {{"cx", number(frame.cx)}, {"cy", number(frame.cy)}})
        .close("a:xfrm");
}

void textBox(Writer &writer, const QString &id, const QString &name, const Frame &frame, const QString &size,
             const QString &colour, const QString &text)
{
    writer.open("p:sp")
        .open("p:nvSpPr")
        .empty("p:cNvPr", {{"id", id}, {"name", name}})
        .empty("p:cNvSpPr", {{"txBox", "1"}})
        .empty("p:nvPr")
        .close("p:nvSpPr")
        .open("p:spPr");
    transform(writer, frame);
    rectangleGeometry(writer);
    // The centre anchor and the paragraph's centre alignment place the text in the middle both
    // ways. The insets are 0.1 inch at the sides and 0.05 inch above and below, and normAutofit
    // allows long text to be shrunk to the box.
    writer.empty("a:noFill")
        .close("p:spPr")
        .open("p:txBody")
        .open("a:bodyPr", {{"wrap", "square"},
                           {"lIns", "91440"},
                           {"tIns", "45720"},
                           {"rIns", "91440"},
                           {"bIns", "45720"},
                           {"anchor", "ctr"},
                           {"rtlCol", "0"}})
        .empty("a:normAutofit")
        .close("a:bodyPr")
        .empty("a:lstStyle")
        .open("a:p")
        .empty("a:pPr", {{"algn", "ctr"}})
        .open("a:r")
        .open("a:rPr", {{"lang", "en-US"}, {"sz", size}, {"dirty", "0"}})
        .chain({{"a:solidFill", {}}, {"a:srgbClr", {{"val", colour}}}})
        .close("a:rPr")
        .textElement("a:t", text)
        .close("a:r")
        .close("a:p")
        .close("p:txBody")
        .close("p:sp");
}

} // namespace

QString escapeXML(const QString &text)
{
    return XMLText::escaped(text, XMLText::Apostrophe::escaped);
}

// Ids must be unique within the list. A relative target counts from the folder of the part that
// owns the relationships: seen from ppt/slides/slide1.xml, ../media/image1.png is
// ppt/media/image1.png.
QString relationshipsXML(const std::vector<Relationship> &relationships)
{
    Writer writer;
    writer.open("Relationships", {{"xmlns", "http://schemas.openxmlformats.org/package/2006/relationships"}});
    for (const Relationship &relationship : relationships)
        writer.empty("Relationship",
                     {{"Id", relationship.id}, {"Type", relationship.type}, {"Target", relationship.target}});
    return writer.close("Relationships").take();
}

std::vector<Relationship> packageRelationships()
{
    // The core properties type belongs to the package namespace rather than the office document
    // one, so it is spelled out instead of using the prefix.
    return {{"rId1", relationshipPrefix + "officeDocument", "ppt/presentation.xml"},
            {"rId2", "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
             "docProps/core.xml"},
            {"rId3", relationshipPrefix + "extended-properties", "docProps/app.xml"}};
}

std::vector<Relationship> slideMasterRelationships()
{
    // slideMasterXML names rId1 in its list of layouts; the theme is found by its relationship
    // type alone.
    return {{"rId1", relationshipPrefix + "slideLayout", "../slideLayouts/slideLayout1.xml"},
            {"rId2", relationshipPrefix + "theme", "../theme/theme1.xml"}};
}

std::vector<Relationship> slideLayoutRelationships()
{
    return {{"rId1", relationshipPrefix + "slideMaster", "../slideMasters/slideMaster1.xml"}};
}

std::vector<Relationship> notesMasterRelationships()
{
    // The notes master has a theme part of its own, theme2, while theme1 belongs to the slide
    // master.
    return {{"rId1", relationshipPrefix + "theme", "../theme/theme2.xml"}};
}

// Default entries type a part by its extension and Override entries by its full name, which starts
// with a slash. Relationship parts and pictures rely on the defaults; each other XML part needs
// its override, or it would count as plain application/xml.
QString contentTypesXML(std::int64_t slideCount)
{
    Writer writer;
    writer.open("Types", {{"xmlns", "http://schemas.openxmlformats.org/package/2006/content-types"}})
        .empty("Default", {{"Extension", "rels"}, {"ContentType", "application/vnd.openxmlformats-package.relationships+xml"}})
        .empty("Default", {{"Extension", "xml"}, {"ContentType", "application/xml"}})
        .empty("Default", {{"Extension", "jpg"}, {"ContentType", "image/jpeg"}})
        .empty("Default", {{"Extension", "jpeg"}, {"ContentType", "image/jpeg"}})
        .empty("Default", {{"Extension", "png"}, {"ContentType", "image/png"}});
    const auto override = [&writer](const QString &part, const QString &type) {
        writer.empty("Override", {{"PartName", part}, {"ContentType", type}});
    };
    override("/ppt/presentation.xml", presentationMLPrefix + "presentation.main+xml");
    override("/ppt/slideMasters/slideMaster1.xml", presentationMLPrefix + "slideMaster+xml");
    override("/ppt/slideLayouts/slideLayout1.xml", presentationMLPrefix + "slideLayout+xml");
    override("/ppt/notesMasters/notesMaster1.xml", presentationMLPrefix + "notesMaster+xml");
    override("/ppt/theme/theme1.xml", "application/vnd.openxmlformats-officedocument.theme+xml");
    override("/ppt/theme/theme2.xml", "application/vnd.openxmlformats-officedocument.theme+xml");
    // Every slide has a notes page, so the two overrides come in pairs, numbered from 1 as the
    // parts are. A count of 0 adds none.
    for (std::int64_t slide = 1; slide <= slideCount; ++slide) {
        override("/ppt/slides/slide" + number(slide) + ".xml", presentationMLPrefix + "slide+xml");
        override("/ppt/notesSlides/notesSlide" + number(slide) + ".xml", presentationMLPrefix + "notesSlide+xml");
    }
    override("/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml");
    override("/docProps/app.xml", "application/vnd.openxmlformats-officedocument.extended-properties+xml");
    return writer.close("Types").take();
}

QString appPropertiesXML(std::int64_t slideCount)
{
    Writer writer;
    return writer
        .open("Properties",
              {{"xmlns", "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties"},
               {"xmlns:vt", "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes"}})
        .textElement("Application", "Pondlark")
        .textElement("Slides", number(slideCount))
        .textElement("Notes", number(slideCount))
        .textElement("PresentationFormat", "Widescreen")
        .close("Properties")
        .take();
}

QString corePropertiesXML(const QString &title, const QDateTime &date)
{
    // The Z in the pattern is literal text that claims UTC, so the conversion has to come first:
    // 14:30 at two hours ahead of UTC is written as 12:30:00Z.
    const QString stamp = date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
    Writer writer;
    // The dcterms prefix is used inside the xsi:type values as well as in element names, so its
    // declaration on the root serves both.
    return writer
        .open("cp:coreProperties",
              {{"xmlns:cp", "http://schemas.openxmlformats.org/package/2006/metadata/core-properties"},
               {"xmlns:dc", "http://purl.org/dc/elements/1.1/"},
               {"xmlns:dcterms", "http://purl.org/dc/terms/"},
               {"xmlns:dcmitype", "http://purl.org/dc/dcmitype/"},
               {"xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance"}})
        .textElement("dc:title", title)
        .textElement("dc:creator", "Pondlark")
        .textElement("cp:lastModifiedBy", "Pondlark")
        .textElement("dcterms:created", stamp, {{"xsi:type", "dcterms:W3CDTF"}})
        .textElement("dcterms:modified", stamp, {{"xsi:type", "dcterms:W3CDTF"}})
        .close("cp:coreProperties")
        .take();
}

QString presentationXML(std::int64_t slideCount, std::int64_t slideWidth, std::int64_t slideHeight)
{
    Writer writer;
    // Master and layout ids share one range that starts at 2147483648. The master takes that
    // number and slideMasterXML gives the next one to the layout; the two must stay different.
    openPresentationRoot(writer, "p:presentation", {{"saveSubsetFonts", "1"}})
        .open("p:sldMasterIdLst")
        .empty("p:sldMasterId", {{"id", "2147483648"}, {"r:id", "rId1"}})
        .close("p:sldMasterIdLst")
        .open("p:notesMasterIdLst")
        .empty("p:notesMasterId", {{"r:id", "rId2"}})
        .close("p:notesMasterIdLst");
    // With no slides the whole list is left out instead of being written empty.
    if (slideCount > 0) {
        writer.open("p:sldIdLst");
        // Slide ids may not be below 256, and rId1 and rId2 belong to the masters. Slide 1 thus
        // gets id 256 with rId3, and slide 3 gets id 258 with rId5.
        for (std::int64_t slide = 1; slide <= slideCount; ++slide)
            writer.empty("p:sldId", {{"id", number(255 + slide)}, {"r:id", "rId" + number(slide + 2)}});
        writer.close("p:sldIdLst");
    }
    writer.empty("p:sldSz", {{"cx", number(slideWidth)}, {"cy", number(slideHeight)}})
        .empty("p:notesSz", {{"cx", number(notesWidth)}, {"cy", number(notesHeight)}})
        .open("p:defaultTextStyle");
    // Each level moves in by 457,200 EMU, half an inch: level 1 starts at 0, level 3 at 914,400
    // and level 9 at 3,657,600.
    for (int level = 1; level <= 9; ++level)
        levelStyle(writer, level, std::int64_t(level - 1) * 457'200, QStringLiteral("1800"));
    return writer.close("p:defaultTextStyle").close("p:presentation").take();
}

QString presentationRelationshipsXML(std::int64_t slideCount)
{
    std::vector<Relationship> relationships{
        {"rId1", relationshipPrefix + "slideMaster", "slideMasters/slideMaster1.xml"},
        {"rId2", relationshipPrefix + "notesMaster", "notesMasters/notesMaster1.xml"}};
    // The offset of 2 must match the one in presentationXML, or the slide list would point to
    // other parts.
    for (std::int64_t slide = 1; slide <= slideCount; ++slide)
        relationships.push_back(
            {"rId" + number(slide + 2), relationshipPrefix + "slide", "slides/slide" + number(slide) + ".xml"});
    // The theme takes the first id after the slides: a deck of 3 slides uses rId3 to rId5 for them
    // and rId6 here.
    relationships.push_back({"rId" + number(slideCount + 3), relationshipPrefix + "theme", "theme/theme1.xml"});
    return relationshipsXML(relationships);
}

QString themeXML(const QString &themeName)
{
    Writer writer;
    writer.open("a:theme", {{"xmlns:a", "http://schemas.openxmlformats.org/drawingml/2006/main"}, {"name", themeName}})
        .open("a:themeElements")
        .open("a:clrScheme", {{"name", "Pondlark"}});
    // The schema fixes these twelve elements and their order. The names without the prefix are the
    // slots that colourMap points to.
    static const std::pair<const char *, const char *> colours[] = {
        {"a:dk1", "000000"},     {"a:lt1", "FFFFFF"},     {"a:dk2", "44546A"},     {"a:lt2", "E7E6E6"},
        {"a:accent1", "4472C4"}, {"a:accent2", "ED7D31"}, {"a:accent3", "A5A5A5"}, {"a:accent4", "FFC000"},
        {"a:accent5", "5B9BD5"}, {"a:accent6", "70AD47"}, {"a:hlink", "0563C1"},   {"a:folHlink", "954F72"}};
    for (const auto &[element, value] : colours)
        writer.open(element).empty("a:srgbClr", {{"val", QLatin1String(value)}}).close(element);
    writer.close("a:clrScheme").open("a:fontScheme", {{"name", "Pondlark"}});
    // The major font answers to "+mj" typefaces, used by the master's title style, and the minor
    // font to "+mn".
    for (const char *font : {"a:majorFont", "a:minorFont"})
        writer.open(font)
            .empty("a:latin", {{"typeface", "Helvetica Neue"}})
            .empty("a:ea", {{"typeface", ""}})
            .empty("a:cs", {{"typeface", ""}})
            .close(font);
    writer.close("a:fontScheme").open("a:fmtScheme", {{"name", "Pondlark"}}).open("a:fillStyleLst");
    // A format scheme needs at least three entries in each of its four lists, for subtle, moderate
    // and intense styles. The entries of this list are alike, so the three look the same.
    for (int index = 0; index < 3; ++index)
        schemeFill(writer, QStringLiteral("phClr"));
    writer.close("a:fillStyleLst").open("a:lnStyleLst");
    // Line widths are in EMU, with 12,700 to the point, so these are half a point, one point and
    // one and a half points.
    for (const char *width : {"6350", "12700", "19050"}) {
        writer.open("a:ln", {{"w", QLatin1String(width)}, {"cap", "flat"}, {"cmpd", "sng"}, {"algn", "ctr"}});
        schemeFill(writer, QStringLiteral("phClr"));
        writer.empty("a:prstDash", {{"val", "solid"}}).close("a:ln");
    }
    writer.close("a:lnStyleLst").open("a:effectStyleLst");
    // An empty effect list inside each style means no shadow or glow, while the required three
    // entries are still there.
    for (int index = 0; index < 3; ++index)
        writer.chain({{"a:effectStyle", {}}, {"a:effectLst", {}}});
    writer.close("a:effectStyleLst").open("a:bgFillStyleLst");
    // Background references count from 1001, so the masters' idx of 1001 picks the first of these
    // fills and supplies bg1 as its colour.
    for (int index = 0; index < 3; ++index)
        schemeFill(writer, QStringLiteral("phClr"));
    return writer.close("a:bgFillStyleLst")
        .close("a:fmtScheme")
        .close("a:themeElements")
        .empty("a:objectDefaults")
        .empty("a:extraClrSchemeLst")
        .close("a:theme")
        .take();
}

QString slideMasterXML()
{
    Writer writer;
    // The background refers to the theme's first background fill, coloured bg1. Slides made by
    // slideXML carry a background of their own, which goes before this one.
    openPresentationRoot(writer, "p:sldMaster")
        .open("p:cSld")
        .chain({{"p:bg", {}}, {"p:bgRef", {{"idx", "1001"}}}, {"a:schemeClr", {{"val", "bg1"}}}})
        .open("p:spTree");
    groupHeader(writer);
    writer.close("p:spTree").close("p:cSld");
    colourMap(writer);
    // The r:id is the layout's entry in slideMasterRelationships, and the id must differ from the
    // master's id in presentationXML.
    writer.open("p:sldLayoutIdLst")
        .empty("p:sldLayoutId", {{"id", "2147483649"}, {"r:id", "rId1"}})
        .close("p:sldLayoutIdLst")
        .open("p:txStyles");
    struct Style {
        const char *element;
        const char *size;
        const char *typeface;
        bool centred;
    };
    // Sizes are 44, 28 and 18 points. Only the first level of each style is set, and the title
    // alone uses the major font.
    for (const Style &style : {Style{"p:titleStyle", "4400", "+mj-lt", true}, Style{"p:bodyStyle", "2800", "+mn-lt", false},
                               Style{"p:otherStyle", "1800", "+mn-lt", false}}) {
        writer.open(style.element);
        if (style.centred)
            writer.open("a:lvl1pPr", {{"algn", "ctr"}});
        else
            writer.open("a:lvl1pPr");
        writer.open("a:defRPr", {{"sz", QLatin1String(style.size)}});
        schemeFill(writer, QStringLiteral("tx1"));
        writer.empty("a:latin", {{"typeface", QLatin1String(style.typeface)}})
            .close("a:defRPr")
            .close("a:lvl1pPr")
            .close(style.element);
    }
    return writer.close("p:txStyles").close("p:sldMaster").take();
}

QString slideLayoutXML()
{
    Writer writer;
    // The layout has no placeholders, so a slide must bring all its shapes itself. The preserve
    // flag keeps the layout in the deck even when no slide uses it.
    openPresentationRoot(writer, "p:sldLayout", {{"type", "blank"}, {"preserve", "1"}})
        .open("p:cSld", {{"name", "Blank"}})
        .open("p:spTree");
    groupHeader(writer);
    writer.close("p:spTree").close("p:cSld");
    masterColourMapping(writer);
    return writer.close("p:sldLayout").take();
}

QString notesMasterXML()
{
    Writer writer;
    openPresentationRoot(writer, "p:notesMaster")
        .open("p:cSld")
        .chain({{"p:bg", {}}, {"p:bgRef", {{"idx", "1001"}}}, {"a:schemeClr", {{"val", "bg1"}}}})
        .open("p:spTree");
    groupHeader(writer);
    // Two placeholders follow, the slide's picture and the notes text. The notes pages give no
    // position of their own, so the frames set here decide where both appear.
    writer.open("p:sp")
        .open("p:nvSpPr")
        .empty("p:cNvPr", {{"id", "2"}, {"name", "Slide Image Placeholder 1"}})
        .chain({{"p:cNvSpPr", {}}, {"a:spLocks", {{"noGrp", "1"}, {"noRot", "1"}, {"noChangeAspect", "1"}}}})
        .chain({{"p:nvPr", {}}, {"p:ph", {{"type", "sldImg"}, {"idx", "2"}}}})
        .close("p:nvSpPr")
        .open("p:spPr");
    // 4,572,000 by 2,571,750 is a 16:9 frame. With 1,143,000 on the left it is centred across a
    // width of 6,858,000.
    transform(writer, {1'143'000, 685'800, 4'572'000, 2'571'750});
    rectangleGeometry(writer);
    writer.empty("a:noFill")
        .chain({{"a:ln", {{"w", "12700"}}}, {"a:solidFill", {}}, {"a:prstClr", {{"val", "black"}}}})
        .close("p:spPr")
        .close("p:sp")
        .open("p:sp")
        .open("p:nvSpPr")
        .empty("p:cNvPr", {{"id", "3"}, {"name", "Notes Placeholder 2"}})
        .chain({{"p:cNvSpPr", {}}, {"a:spLocks", {{"noGrp", "1"}}}})
        .chain({{"p:nvPr", {}}, {"p:ph", {{"type", "body"}, {"sz", "quarter"}, {"idx", "3"}}}})
        .close("p:nvSpPr")
        .open("p:spPr");
    // The text starts at 4,343,400, below the picture's end at 3,257,550, and is centred across
    // the same width: twice 685,800 plus 5,486,400 is 6,858,000.
    transform(writer, {685'800, 4'343'400, 5'486'400, 4'114'800});
    rectangleGeometry(writer);
    // A text body must hold at least one paragraph, so an empty one is written.
    writer.close("p:spPr")
        .open("p:txBody")
        .empty("a:bodyPr")
        .empty("a:lstStyle")
        .chain({{"a:p", {}}, {"a:endParaRPr", {{"lang", "en-US"}}}})
        .close("p:txBody")
        .close("p:sp")
        .close("p:spTree")
        .close("p:cSld");
    colourMap(writer);
    writer.open("p:notesStyle");
    // Only the first level is styled, at 12 points, since notesSlideXML writes all its paragraphs
    // at that level.
    levelStyle(writer, 1, 0, QStringLiteral("1200"));
    return writer.close("p:notesStyle").close("p:notesMaster").take();
}

// Fits the picture into the area above the caption, or the whole slide, keeping its proportions
// and centring it. Small pictures are enlarged, so one side always fills the area.
Frame pictureFrame(std::int64_t slideWidth, std::int64_t slideHeight, std::int64_t pixelWidth,
                   std::int64_t pixelHeight, bool hasCaption)
{
    // A caption takes 640,080 EMU from the height: its box of 548,640 and a gap of 91,440 above
    // it. The lower bound of 1 keeps the area positive on a slide shorter than that.
    const std::int64_t area = std::max<std::int64_t>(hasCaption ? slideHeight - 640'080 : slideHeight, 1);
    // Sizes of zero or less count as 1, so neither division below can be by zero.
    const std::int64_t pw = std::max<std::int64_t>(pixelWidth, 1);
    const std::int64_t ph = std::max<std::int64_t>(pixelHeight, 1);
    const std::int64_t w = std::max<std::int64_t>(slideWidth, 1);
    Frame frame;
    // std::round rounds halves away from zero.
    if (area * pw < w * ph) {
        // The picture is narrower than the area, compared by cross products to avoid rounding. On
        // a 12,192,000 by 6,858,000 slide without caption, 4000 by 3000 pixels gives a height of
        // 6,858,000, a width of 9,144,000 and an x of 1,524,000.
        frame.cy = area;
        frame.cx = std::int64_t(std::round(double(pw) * double(area) / double(ph)));
    } else {
        // Wider pictures and those of equal proportions fill the width. On the same slide, 4000 by
        // 1000 pixels gives a height of 3,048,000 and a y of 1,905,000.
        frame.cx = w;
        frame.cy = std::int64_t(std::round(double(ph) * double(w) / double(pw)));
    }
    frame.x = (w - frame.cx) / 2;
    frame.y = (area - frame.cy) / 2;
    return frame;
}

QString slideXML(const SlideSpec &spec, std::int64_t slideWidth, std::int64_t slideHeight, bool whiteBackground)
{
    const QString slide = number(spec.number);
    // Text takes the opposite of the background, so it shows on both choices.
    const QString textColour = whiteBackground ? QStringLiteral("000000") : QStringLiteral("FFFFFF");
    Writer writer;
    openPresentationRoot(writer, "p:sld")
        .open("p:cSld")
        .open("p:bg")
        .open("p:bgPr")
        .chain({{"a:solidFill", {}}, {"a:srgbClr", {{"val", whiteBackground ? "FFFFFF" : "000000"}}}})
        .empty("a:effectLst")
        .close("p:bgPr")
        .close("p:bg")
        .open("p:spTree");
    groupHeader(writer);
    // The rId2 used in this branch exists only when slideRelationshipsXML sees an image too, so
    // both must be given the same spec.
    if (spec.image) {
        // The picture's name goes into descr, which is its alternative text.
        writer.open("p:pic")
            .open("p:nvPicPr")
            .empty("p:cNvPr", {{"id", "2"}, {"name", "Picture " + slide}, {"descr", spec.pictureName}})
            .chain({{"p:cNvPicPr", {}}, {"a:picLocks", {{"noChangeAspect", "1"}}}})
            .empty("p:nvPr")
            .close("p:nvPicPr")
            .open("p:blipFill")
            .empty("a:blip", {{"r:embed", "rId2"}})
            .chain({{"a:stretch", {}}, {"a:fillRect", {}}})
            .close("p:blipFill")
            .open("p:spPr");
        // The frame already has the picture's proportions, so the stretch fill does not distort it
        // beyond rounding.
        transform(writer, pictureFrame(slideWidth, slideHeight, spec.image->pixelWidth, spec.image->pixelHeight,
                                       spec.captionLine.has_value()));
        rectangleGeometry(writer);
        writer.close("p:spPr").close("p:pic");
    } else {
        textBox(writer, QStringLiteral("2"), "Unavailable " + slide,
                {slideWidth / 8, slideHeight / 3, slideWidth * 3 / 4, slideHeight / 3}, QStringLiteral("2800"),
                textColour, spec.fallbackText);
    }
    // The caption box ends at the slide's lower edge. On a height of 6,858,000 it starts at
    // 6,309,360, which is 91,440 below the picture's area; its height must change together with
    // the amount pictureFrame sets aside.
    if (spec.captionLine)
        textBox(writer, QStringLiteral("3"), "Caption " + slide, {0, slideHeight - 548'640, slideWidth, 548'640},
                QStringLiteral("1800"), textColour, *spec.captionLine);
    writer.close("p:spTree").close("p:cSld");
    masterColourMapping(writer);
    return writer.close("p:sld").take();
}

QString slideRelationshipsXML(const SlideSpec &spec)
{
    const QString slide = number(spec.number);
    std::vector<Relationship> relationships{
        {"rId1", relationshipPrefix + "slideLayout", "../slideLayouts/slideLayout1.xml"}};
    // Without an image rId2 is left out and not reused, so the notes page is rId3 either way.
    // Slide 4 with a jpg points to ../media/image4.jpg, the name under which the picture must be
    // stored.
    if (spec.image)
        relationships.push_back(
            {"rId2", relationshipPrefix + "image", "../media/image" + slide + "." + spec.image->fileExtension});
    relationships.push_back({"rId3", relationshipPrefix + "notesSlide", "../notesSlides/notesSlide" + slide + ".xml"});
    return relationshipsXML(relationships);
}

QString notesSlideXML(const SlideSpec &spec)
{
    Writer writer;
    openPresentationRoot(writer, "p:notes").open("p:cSld").open("p:spTree");
    groupHeader(writer);
    // The empty p:spPr elements make both placeholders take position and size from the notes
    // master's placeholders of the same type.
    writer.open("p:sp")
        .open("p:nvSpPr")
        .empty("p:cNvPr", {{"id", "2"}, {"name", "Slide Image Placeholder 1"}})
        .chain({{"p:cNvSpPr", {}}, {"a:spLocks", {{"noGrp", "1"}, {"noRot", "1"}, {"noChangeAspect", "1"}}}})
        .chain({{"p:nvPr", {}}, {"p:ph", {{"type", "sldImg"}}}})
        .close("p:nvSpPr")
        .empty("p:spPr")
        .close("p:sp")
        .open("p:sp")
        .open("p:nvSpPr")
        .empty("p:cNvPr", {{"id", "3"}, {"name", "Notes Placeholder 2"}})
        .chain({{"p:cNvSpPr", {}}, {"a:spLocks", {{"noGrp", "1"}}}})
        .chain({{"p:nvPr", {}}, {"p:ph", {{"type", "body"}, {"idx", "1"}}}})
        .close("p:nvSpPr")
        .empty("p:spPr")
        .open("p:txBody")
        .empty("a:bodyPr")
        .empty("a:lstStyle");
    // With no notes lines a single empty one is used, as the text body may not be without a
    // paragraph.
    const QStringList lines = spec.notesLines.isEmpty() ? QStringList{QString()} : spec.notesLines;
    for (const QString &line : lines) {
        if (line.isEmpty()) {
            // An empty line becomes a paragraph without a run, so blank lines between notes are
            // kept.
            writer.chain({{"a:p", {}}, {"a:endParaRPr", {{"lang", "en-US"}}}});
            continue;
        }
        writer.open("a:p")
            .open("a:r")
            .empty("a:rPr", {{"lang", "en-US"}, {"dirty", "0"}})
            .textElement("a:t", line)
            .close("a:r")
            .close("a:p");
    }
    writer.close("p:txBody").close("p:sp").close("p:spTree").close("p:cSld");
    masterColourMapping(writer);
    return writer.close("p:notes").take();
}

QString notesSlideRelationshipsXML(const SlideSpec &spec)
{
    // The link goes both ways: the slide points to this page with its rId3 and the page points
    // back with rId2. The numbers of slide and page must therefore be equal.
    return relationshipsXML(
        {{"rId1", relationshipPrefix + "notesMaster", "../notesMasters/notesMaster1.xml"},
         {"rId2", relationshipPrefix + "slide", "../slides/slide" + number(spec.number) + ".xml"}});
}

} // namespace pondlark::PowerPointPackage
