// The packet writer and the reader of XMP sidecars.
#include "metadata/XMPSidecar.h"

#include "items/BrowserText.h"
#include "items/PondlarkError.h"
#include "platform/XMLText.h"

#include <QXmlStreamReader>

#include <array>
#include <vector>

namespace pondlark {

namespace {

// Writes a sidecar record as an XMP packet and reads one back from bytes. Writing goes line by
// line through a text buffer that drops blank values and escapes the rest. Reading streams XML
// events into a parse state, which tracks the open elements, gathers text and picks out known
// properties by their literal prefixed names. Both the reader's result and records built elsewhere
// can pass through one factory that checks the rating and trims the texts. Ratings in attributes,
// elements and the public check share one rule.
std::optional<QString> labelFallback(const std::optional<QString> &labelText, std::optional<ColorLabel> color)
{
    if (std::optional<QString> trimmed = trimmedOrAbsent(labelText))
        return trimmed;
    if (color)
        return displayName(*color);
    return std::nullopt;
}

QString escaped(const QString &text)
{
    return XMLText::escaped(text);
}

// A trimmed value that is still there once the unwritable characters are gone.
std::optional<QString> writableValue(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    // Trimming comes second because removing characters can expose blanks at the ends or leave
    // nothing at all.
    return trimmedOrAbsent(XMLText::withoutUnwritableCharacters(*text));
}

// Accumulates the packet as UTF-16 text and encodes it to UTF-8 once, in bytes(). Indents are
// fixed to the nesting that packet() writes: 6 for a property, 8 for its container, 10 for an
// item.
class PacketLines {
public:
    void line(int indent, QStringView text)
    {
        out_.append(QString(indent, u' '));
        out_.append(text);
        out_.append(u'\n');
    }
    // Filters the values before writing anything, so a list whose entries are all blank leaves no
    // empty property behind. The itemStart argument is a complete opening tag and may carry
    // attributes; the closing tag is always that of rdf:li.
    void container(QStringView property, QStringView kind, QStringView itemStart, const QStringList &values)
    {
        QStringList items;
        for (const QString &value : values) {
            if (const std::optional<QString> kept = writableValue(value))
                items.append(*kept);
        }
        if (items.isEmpty())
            return;
        line(6, QStringLiteral("<%1>").arg(property));
        line(8, QStringLiteral("<%1>").arg(kind));
        for (const QString &item : items)
            line(10, itemStart.toString() + escaped(item) + QStringLiteral("</rdf:li>"));
        line(8, QStringLiteral("</%1>").arg(kind));
        line(6, QStringLiteral("</%1>").arg(property));
    }
    void single(QStringView property, QStringView kind, QStringView itemStart, const std::optional<QString> &value)
    {
        if (value)
            container(property, kind, itemStart, QStringList{*value});
    }
    void simple(QStringView property, const std::optional<QString> &value)
    {
        // Both arguments go into one arg call, which substitutes them in a single pass. A value
        // that itself contains %1 therefore stays as typed, which chained calls would not ensure.
        if (const std::optional<QString> kept = writableValue(value))
            line(6, QStringLiteral("<%1>%2</%1>").arg(property, escaped(*kept)));
    }
    QByteArray bytes() const { return out_.toUtf8(); }

private:
    QString out_;
};

constexpr QStringView plainItem = u"<rdf:li>";
// Language alternatives in XMP need a language on each item; x-default marks the one to use when
// no other matches.
constexpr QStringView defaultLanguageItem = u"<rdf:li xml:lang=\"x-default\">";

// A decimal integer with an optional sign and nothing else; none for anything else.
std::optional<std::int64_t> decimalRating(QStringView text)
{
    qsizetype index = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        index = 1;
    }
    // A lone sign has no digits and is refused. At most 18 digits are taken, leading zeros
    // included, so the largest value is 18 nines, which fits in 64 bits and the multiplication
    // below cannot overflow.
    if (index == text.size() || text.size() - index > 18)
        return std::nullopt;
    std::int64_t value = 0;
    for (; index < text.size(); ++index) {
        const char16_t unit = text[index].unicode();
        if (unit < u'0' || unit > u'9')
            return std::nullopt;
        // For "-12" the value runs 1, then 1 * 10 + 2 = 12, and the sign is applied at the end.
        // "4.0" stops at the point and gives none.
        value = value * 10 + (unit - u'0');
    }
    return negative ? -value : value;
}

// Gives none for text that is not an integer and for integers outside 0 to 5, so "+3" becomes 3
// while "-1" and "6" are refused. Callers keep the rating they had when this returns none.
std::optional<std::int64_t> acceptedRating(QStringView text)
{
    const std::optional<std::int64_t> value = decimalRating(text);
    if (value && *value >= 0 && *value <= 5)
        return value;
    return std::nullopt;
}

// The simple properties the reader takes; rating and label come first, the five others are also
// taken from attributes as other tools write them.
enum class Simple { rating, label, headline, location, city, state, country };
// The order matters: index 0 and 1 are rating and label, and each later row at index n pairs with
// attributeValues[n - 2] in ParseState. A new text property goes at the end, with both array sizes
// raised and a case added to simpleField.
constexpr std::array<std::pair<Simple, QStringView>, 7> simpleNames{{{Simple::rating, u"xmp:Rating"},
                                                                     {Simple::label, u"xmp:Label"},
                                                                     {Simple::headline, u"photoshop:Headline"},
                                                                     {Simple::location, u"Iptc4xmpCore:Location"},
                                                                     {Simple::city, u"photoshop:City"},
                                                                     {Simple::state, u"photoshop:State"},
                                                                     {Simple::country, u"photoshop:Country"}}};

// The comparison is exact, letter case and prefix included, so an element that binds the same
// namespace to another prefix is not recognised.
std::optional<Simple> simpleNamed(QStringView name)
{
    for (const auto &[simple, text] : simpleNames) {
        if (name == text)
            return simple;
    }
    return std::nullopt;
}

// The exact name first, then any letter case.
const QXmlStreamAttribute *attributeNamed(const QXmlStreamAttributes &attributes, QStringView name)
{
    for (const QXmlStreamAttribute &attribute : attributes) {
        if (attribute.qualifiedName() == name)
            return &attribute;
    }
    for (const QXmlStreamAttribute &attribute : attributes) {
        if (attribute.qualifiedName().compare(name, Qt::CaseInsensitive) == 0)
            return &attribute;
    }
    return nullptr;
}

struct ParseState {
    // Open elements from the root inward; while an rdf:li is ending, the last three entries are
    // property, container and the item itself.
    std::vector<QString> elementStack;
    QString currentText;
    QStringList keywords;
    QStringList hierarchicalKeywords;
    // Starts at 0 and only changes to values acceptedRating allows, so record() cannot trip the
    // range check in make().
    std::int64_t rating = 0;
    std::optional<QString> labelText;
    XMPSidecar::Texts texts;
    // The five simple properties as attributes; an element of the same property wins.
    std::array<std::optional<QString>, 5> attributeValues;

    // Meant for the five text properties only. Rating and label would fall through to the country
    // field, so end() handles them before calling this and record() starts from table index 2.
    std::optional<QString> &simpleField(Simple simple)
    {
        switch (simple) {
        case Simple::headline:
            return texts.headline;
        case Simple::location:
            return texts.location;
        case Simple::city:
            return texts.city;
        case Simple::state:
            return texts.state;
        case Simple::country:
        default:
            return texts.country;
        }
    }

    void start(const QString &name, const QXmlStreamAttributes &attributes)
    {
        elementStack.push_back(name);
        // Looked for on every element, not just rdf:Description, and in any letter case. An empty
        // or unacceptable value leaves the earlier rating in place.
        if (const QXmlStreamAttribute *rating = attributeNamed(attributes, u"xmp:Rating");
            rating && !rating->value().isEmpty()) {
            if (const std::optional<std::int64_t> value = acceptedRating(rating->value()))
                this->rating = *value;
        }
        // Unlike the rating, a label attribute that is blank clears a label found earlier.
        if (const QXmlStreamAttribute *label = attributeNamed(attributes, u"xmp:Label"))
            labelText = trimmedOrAbsent(label->value().toString());
        // Skips rating and label, handled above with looser letter case. A later element carrying
        // the same attribute overwrites the earlier value, and a blank one resets it to absent.
        for (std::size_t index = 2; index < simpleNames.size(); ++index) {
            for (const QXmlStreamAttribute &attribute : attributes) {
                if (attribute.qualifiedName() == simpleNames[index].second)
                    attributeValues[index - 2] = trimmedOrAbsent(attribute.value().toString());
            }
        }
        // Drops whitespace and stray text gathered since the last value, so the item or property
        // begins with an empty buffer.
        if (name == u"rdf:li" || simpleNamed(name))
            currentText.clear();
    }

    void end(QStringView name)
    {
        const std::optional<Simple> simple = simpleNamed(name);
        const bool takesText = name == u"rdf:li" || simple;
        // Only these take the text; the rest would trim it for nothing.
        const std::optional<QString> value = takesText ? trimmedOrAbsent(currentText) : std::nullopt;
        if (name == u"rdf:li") {
            // Runs before the pop below, so the item is still on top. For dc:subject, rdf:Bag,
            // rdf:li the third entry from the end names the property and the second the container.
            // With fewer than three open elements there is no such pair and the item is dropped.
            if (value && elementStack.size() >= 3)
                takeItem(elementStack[elementStack.size() - 3], elementStack[elementStack.size() - 2], *value);
        } else if (value && simple) {
            // Only non-blank text gets this far, so an empty element never erases a value taken
            // earlier, from an attribute or from another element.
            if (*simple == Simple::rating) {
                if (const std::optional<std::int64_t> accepted = acceptedRating(*value))
                    rating = *accepted;
            } else if (*simple == Simple::label) {
                labelText = value;
            } else {
                simpleField(*simple) = value;
            }
        }
        if (!elementStack.empty() && elementStack.back() == name)
            elementStack.pop_back();
        if (takesText)
            currentText.clear();
    }

    // Property and container must both match; a dc:subject item inside an rdf:Seq, for instance,
    // is ignored.
    void takeItem(QStringView property, QStringView container, const QString &value)
    {
        // Later items of a creator list or language alternative are dropped. The language is not
        // looked at, so the first alternative in document order wins, whether or not it is
        // x-default.
        const auto first = [&](std::optional<QString> &field) {
            if (!field)
                field = value;
        };
        if (property == u"dc:subject" && container == u"rdf:Bag")
            keywords.append(value);
        else if (property == u"lr:hierarchicalSubject" && container == u"rdf:Bag")
            hierarchicalKeywords.append(value);
        else if (property == u"dc:creator" && container == u"rdf:Seq")
            first(texts.creator);
        else if (property == u"dc:title" && container == u"rdf:Alt")
            first(texts.title);
        else if (property == u"dc:description" && container == u"rdf:Alt")
            first(texts.caption);
        else if (property == u"dc:rights" && container == u"rdf:Alt")
            first(texts.copyright);
    }

    XMPSidecar record()
    {
        // Filled in only after the whole document is read, which lets an element win over an
        // attribute wherever either one stands.
        for (std::size_t index = 0; index < attributeValues.size(); ++index) {
            std::optional<QString> &field = simpleField(simpleNames[index + 2].first);
            if (!field)
                field = attributeValues[index];
        }
        std::optional<ColorLabel> color;
        // The colour is derived from the label text, and the text itself is kept as well, so a
        // label that matches no colour is not lost.
        if (labelText)
            color = colorLabelFromLabelText(*labelText);
        return XMPSidecar::make(std::move(keywords), std::move(hierarchicalKeywords), rating, color, labelText,
                                texts);
    }
};

} // namespace

// Builds a record whose rating lies between 0 and 5 and whose texts are trimmed or absent. A
// rating outside that range throws before anything is built. Keywords are moved in as given; blank
// ones are dropped only when a packet is written.
XMPSidecar XMPSidecar::make(QStringList keywords, QStringList hierarchicalKeywords, std::int64_t rating,
                            std::optional<ColorLabel> colorLabel, const std::optional<QString> &labelText,
                            const Texts &texts)
{
    if (rating < 0 || rating > 5)
        throw PondlarkError::invalidRating(rating);
    XMPSidecar made;
    made.keywords = std::move(keywords);
    made.hierarchicalKeywords = std::move(hierarchicalKeywords);
    made.rating = rating;
    made.colorLabel = colorLabel;
    // A blank label takes the display name of the colour, so a record with a colour but no text
    // still writes an xmp:Label.
    made.labelText = labelFallback(labelText, colorLabel);
    made.title = trimmedOrAbsent(texts.title);
    made.headline = trimmedOrAbsent(texts.headline);
    made.caption = trimmedOrAbsent(texts.caption);
    made.creator = trimmedOrAbsent(texts.creator);
    made.copyright = trimmedOrAbsent(texts.copyright);
    made.location = trimmedOrAbsent(texts.location);
    made.city = trimmedOrAbsent(texts.city);
    made.state = trimmedOrAbsent(texts.state);
    made.country = trimmedOrAbsent(texts.country);
    return made;
}

XMPSidecarReadError::XMPSidecarReadError(const QString &description) : std::runtime_error(description.toStdString())
{
}

namespace XMPSidecarFormat {

// Gives outside callers the same test the reader applies, so a rating refused here is also ignored
// in a sidecar.
std::optional<std::int64_t> takenRating(QStringView text)
{
    return acceptedRating(text);
}

// Lays out one rdf:Description that declares every prefix used below it. Rating and label are
// attributes, the rest are child elements, and absent values produce no lines. The property names
// and containers match those parse() looks for, so a change to either side needs the same change
// in the other.
QByteArray packet(const XMPSidecar &sidecar)
{
    PacketLines out;
    out.line(0, u"<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>");
    out.line(0, u"<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">");
    out.line(2, u"<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">");
    out.line(4, u"<rdf:Description");
    out.line(6, u"rdf:about=\"\"");
    out.line(6, u"xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"");
    out.line(6, u"xmlns:dc=\"http://purl.org/dc/elements/1.1/\"");
    out.line(6, u"xmlns:lr=\"http://ns.adobe.com/lightroom/1.0/\"");
    out.line(6, u"xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\"");
    out.line(6, u"xmlns:Iptc4xmpCore=\"http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/\"");
    // The last attribute line has to close the rdf:Description tag, so the angle bracket goes
    // after the label when one is written and after the rating otherwise. A label made only of
    // unwritable characters counts as none.
    const QString ratingLine = QStringLiteral("xmp:Rating=\"%1\"").arg(sidecar.rating);
    if (const std::optional<QString> label = writableValue(sidecar.labelText)) {
        out.line(6, ratingLine);
        out.line(6, QStringLiteral("xmp:Label=\"%1\">").arg(escaped(*label)));
    } else {
        out.line(6, ratingLine + u'>');
    }
    out.container(u"dc:subject", u"rdf:Bag", plainItem, sidecar.keywords);
    out.container(u"lr:hierarchicalSubject", u"rdf:Bag", plainItem, sidecar.hierarchicalKeywords);
    out.single(u"dc:title", u"rdf:Alt", defaultLanguageItem, sidecar.title);
    out.single(u"dc:creator", u"rdf:Seq", plainItem, sidecar.creator);
    out.single(u"dc:description", u"rdf:Alt", defaultLanguageItem, sidecar.caption);
    out.single(u"dc:rights", u"rdf:Alt", defaultLanguageItem, sidecar.copyright);
    out.simple(u"photoshop:Headline", sidecar.headline);
    out.simple(u"Iptc4xmpCore:Location", sidecar.location);
    out.simple(u"photoshop:City", sidecar.city);
    out.simple(u"photoshop:State", sidecar.state);
    out.simple(u"photoshop:Country", sidecar.country);
    out.line(4, u"</rdf:Description>");
    out.line(2, u"</rdf:RDF>");
    out.line(0, u"</x:xmpmeta>");
    out.line(0, u"<?xpacket end=\"w\"?>");
    return out.bytes();
}

XMPSidecar parse(const QByteArray &bytes)
{
    // Checked before the reader is built, so an oversized file costs no parsing.
    if (bytes.size() > maximumSidecarBytes)
        throw XMPSidecarReadError(QStringLiteral("The sidecar is larger than 16 MB and was not read."));
    QXmlStreamReader reader(bytes);
    // Names are compared as written, prefix included.
    reader.setNamespaceProcessing(false);
    ParseState state;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            // No sidecar needs one, and its entities are where expansion attacks live.
            throw XMPSidecarReadError(QStringLiteral("The sidecar declares a document type, which is not read."));
        case QXmlStreamReader::StartElement:
            state.start(reader.qualifiedName().toString(), reader.attributes());
            break;
        case QXmlStreamReader::EndElement:
            state.end(reader.qualifiedName());
            break;
        case QXmlStreamReader::Characters:
            // Appended, not assigned, because the reader may deliver one element's text in several
            // pieces, for example around a CDATA section.
            state.currentText.append(reader.text());
            break;
        default:
            break;
        }
    }
    // Malformed or truncated XML ends the loop like a normal end of document, so the error is
    // checked here, and values gathered up to that point are discarded.
    if (reader.hasError())
        throw XMPSidecarReadError(QStringLiteral("The sidecar is not valid XML: %1 (line %2, column %3).")
                                      .arg(reader.errorString())
                                      .arg(reader.lineNumber())
                                      .arg(reader.columnNumber()));
    return state.record();
}

} // namespace XMPSidecarFormat

} // namespace pondlark
