// The sidecar packet byte for byte, and the reader over our packets and other tools' files.
#include "items/PondlarkError.h"
#include "metadata/XMPSidecar.h"

#include <gtest/gtest.h>

#include <QFile>

namespace pondlark {
namespace {

// Ends inside the start tag of rdf:Description, so each expected packet continues with the
// xmp:Rating attribute and closes the tag itself. Spaces and line breaks are part of the
// comparison.
const QString head = QStringLiteral(R"(<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?>
<x:xmpmeta xmlns:x="adobe:ns:meta/">
  <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
    <rdf:Description
      rdf:about=""
      xmlns:xmp="http://ns.adobe.com/xap/1.0/"
      xmlns:dc="http://purl.org/dc/elements/1.1/"
      xmlns:lr="http://ns.adobe.com/lightroom/1.0/"
      xmlns:photoshop="http://ns.adobe.com/photoshop/1.0/"
      xmlns:Iptc4xmpCore="http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/"
)");
// Begins with the closing tag of the description, so whatever a test puts between head and tail is
// that element's content.
const QString tail = QStringLiteral(R"(    </rdf:Description>
  </rdf:RDF>
</x:xmpmeta>
<?xpacket end="w"?>
)");

// Hierarchical keywords are left empty here. Tests that need them call XMPSidecar::make directly.
XMPSidecar sidecarWith(QStringList keywords, std::int64_t rating, std::optional<ColorLabel> color,
                       std::optional<QString> label, XMPSidecar::Texts texts = {})
{
    return XMPSidecar::make(std::move(keywords), {}, rating, color, label, texts);
}

XMPSidecar parsed(const QString &text)
{
    return XMPSidecarFormat::parse(text.toUtf8());
}

// A file with one rdf:Description whose attributes and body are given.
QString describedAs(const QString &attributes, const QString &body = {})
{
    // The xmp, dc and photoshop prefixes the tests use are not declared in this text, so the tests
    // rely on the reader going by the names as written and not by resolved namespaces.
    return QStringLiteral(R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">)"
                          R"(<rdf:Description rdf:about="" %1>%2</rdf:Description></rdf:RDF></x:xmpmeta>)")
        .arg(attributes, body);
}

TEST(XMPSidecarPacket, GoldenPacketsForTheWritersCases)
{
    // The rating is written even when it is 0. With no label the start tag closes right after it,
    // and absent properties leave no empty elements behind.
    EXPECT_EQ(XMPSidecarFormat::packet(sidecarWith({}, 0, std::nullopt, std::nullopt)),
              (head + QStringLiteral("      xmp:Rating=\"0\">\n") + tail).toUtf8());

    // Keywords are trimmed and empty ones dropped: "  sky ", "" and "sea" give the two items sky
    // and sea in their original order.
    EXPECT_EQ(XMPSidecarFormat::packet(sidecarWith({QStringLiteral("  sky "), QString(), QStringLiteral("sea")}, 3,
                                                   std::nullopt, std::nullopt)),
              (head + QStringLiteral("      xmp:Rating=\"3\">\n"
                                     "      <dc:subject>\n"
                                     "        <rdf:Bag>\n"
                                     "          <rdf:li>sky</rdf:li>\n"
                                     "          <rdf:li>sea</rdf:li>\n"
                                     "        </rdf:Bag>\n"
                                     "      </dc:subject>\n") +
               tail)
                  .toUtf8());
    // All blank: no dc:subject at all.
    EXPECT_EQ(XMPSidecarFormat::packet(sidecarWith({QStringLiteral(" "), QStringLiteral("\n")}, 0, std::nullopt,
                                                   std::nullopt)),
              XMPSidecarFormat::packet(sidecarWith({}, 0, std::nullopt, std::nullopt)));

    XMPSidecar::Texts escapes;
    // Ampersand, angle brackets and double quotes are escaped, while the apostrophe stays as it
    // is. The expected text below fixes that choice.
    escapes.title = QStringLiteral("Fish & <Chips> \"to go\" at Joe's");
    escapes.city = QStringLiteral("Paris");
    EXPECT_EQ(XMPSidecarFormat::packet(sidecarWith({}, 5, std::nullopt, std::nullopt, escapes)),
              (head + QStringLiteral("      xmp:Rating=\"5\">\n"
                                     "      <dc:title>\n"
                                     "        <rdf:Alt>\n"
                                     "          <rdf:li xml:lang=\"x-default\">Fish &amp; &lt;Chips&gt; &quot;to go&quot; at Joe's</rdf:li>\n"
                                     "        </rdf:Alt>\n"
                                     "      </dc:title>\n"
                                     "      <photoshop:City>Paris</photoshop:City>\n") +
               tail)
                  .toUtf8());

    // With a colour and no label text the colour's name becomes xmp:Label, and the start tag now
    // closes after the label instead of after the rating.
    EXPECT_EQ(XMPSidecarFormat::packet(sidecarWith({}, 1, ColorLabel::red, std::nullopt)),
              (head + QStringLiteral("      xmp:Rating=\"1\"\n      xmp:Label=\"Red\">\n") + tail).toUtf8());
}

TEST(XMPSidecarPacket, EveryPropertyReadsBackEqual)
{
    // The texts are given by position, so a changed field order in Texts would change their
    // meaning here without a compiler error. Each has a different value so that two swapped
    // properties would show, and the caption has a line break that must survive.
    XMPSidecar::Texts texts{QStringLiteral("Title"),     QStringLiteral("Headline"), QStringLiteral("Caption\nline two"),
                            QStringLiteral("Ann Lee"),   QStringLiteral("(c) Ann"),  QStringLiteral("Pier 4"),
                            QStringLiteral("Hamburg"),   QStringLiteral("HH"),       QStringLiteral("Germany")};
    XMPSidecar written = XMPSidecar::make({QStringLiteral("sky"), QStringLiteral("sky")},
                                          {QStringLiteral("Places|Europe|Hamburg")}, 4, ColorLabel::purple, std::nullopt, texts);
    // The comparison is with the record make returned, not with the raw arguments, so whatever
    // make does with the repeated keyword has to come back the same.
    EXPECT_EQ(XMPSidecarFormat::parse(XMPSidecarFormat::packet(written)), written);
}

TEST(XMPSidecarPacket, CharactersXMLCannotCarryAreDroppedSoThePacketParses)
{
    XMPSidecar::Texts texts;
    // XML 1.0 allows neither the control character 0x01, nor 0xFFFE, nor a surrogate without its
    // partner. Written as they are, they would make the packet unreadable. Dropping them leaves
    // "ab".
    texts.title = QStringLiteral("a") + QChar(0x01) + QStringLiteral("b") + QChar(0xFFFE) + QChar(0xD800);
    // Nothing remains of this city once its only character is dropped, so it has to read back as
    // absent and not as an empty text.
    texts.city = QString(QChar(0x07));
    const XMPSidecar sidecar =
        XMPSidecar::make({QStringLiteral("x") + QChar(0x1B)}, {}, 0, std::nullopt, std::nullopt, texts);
    const XMPSidecar back = XMPSidecarFormat::parse(XMPSidecarFormat::packet(sidecar));
    EXPECT_EQ(back.title, QStringLiteral("ab"));
    EXPECT_EQ(back.keywords, QStringList{QStringLiteral("x")});
    EXPECT_EQ(back.city, std::nullopt);
}

TEST(XMPSidecarRecord, RatingOutsideZeroToFiveIsRefusedAndLabelFallsBackToTheColour)
{
    // These are the nearest values outside the allowed range. make refuses them, whereas the
    // reader turns a rating outside the range into 0 so that a foreign file can still be read.
    for (const std::int64_t rating : {-1, 6}) {
        try {
            (void)XMPSidecar::make({}, {}, rating, std::nullopt, std::nullopt, {});
            ADD_FAILURE() << rating;
        } catch (const PondlarkError &error) {
            // The message has to name the rejected number, so the expected text is built from the
            // rating of this round.
            EXPECT_EQ(error.errorDescriptionText(),
                      QStringLiteral("Ratings must be between 0 and 5. Received ") + QString::number(rating));
        }
    }
    XMPSidecar::Texts blankTitle;
    blankTitle.title = QStringLiteral(" ");
    // A label of spaces counts as none, so the colour supplies the text. The enumerator is spelled
    // grey, but the label written to files is "Gray".
    const XMPSidecar grey = XMPSidecar::make({}, {}, 0, ColorLabel::grey, QStringLiteral("  "), blankTitle);
    EXPECT_EQ(grey.labelText, QStringLiteral("Gray"));
    // A blank text becomes absent, so it cannot be mistaken for a title that was set.
    EXPECT_EQ(grey.title, std::nullopt);
}

TEST(XMPSidecarReader, EdgeCasesOfOtherWriters)
{
    // The file goes through the reader, and the last three fields are what it should find. An
    // empty optional means absent.
    struct Case {
        const char *name;
        QString file;
        std::int64_t rating;
        std::optional<ColorLabel> color;
        std::optional<QString> label;
    };
    // An attribute rating is taken as written, so " 4" gives 0, while an element's text is
    // trimmed, so " 4 " gives 4. Attribute names match in either letter case and element names do
    // not. A rating of 9 becomes 0 and is not cut down to 5. In the last case a later blank label
    // removes the Red read before it.
    const std::vector<Case> cases{
        {"label names a colour", describedAs(R"(xmp:Rating="2" xmp:Label="Red")"), 2, ColorLabel::red,
         QStringLiteral("Red")},
        {"label names no colour", describedAs(R"(xmp:Label="To print")"), 0, std::nullopt, QStringLiteral("To print")},
        {"upper case colour with a space", describedAs(R"(xmp:Label="BLUE ")"), 0, ColorLabel::blue,
         QStringLiteral("BLUE")},
        {"rejected image", describedAs(R"(xmp:Rating="-1")"), 0, std::nullopt, std::nullopt},
        {"attribute with a leading space", describedAs(R"(xmp:Rating=" 4")"), 0, std::nullopt, std::nullopt},
        {"plus sign", describedAs(R"(xmp:Rating="+3")"), 3, std::nullopt, std::nullopt},
        {"element with spaces around", describedAs({}, QStringLiteral("<xmp:Rating> 4 </xmp:Rating>")), 4,
         std::nullopt, std::nullopt},
        {"attribute in another letter case", describedAs(R"(XMP:rating="5")"), 5, std::nullopt, std::nullopt},
        {"element in another letter case", describedAs({}, QStringLiteral("<XMP:rating>5</XMP:rating>")), 0,
         std::nullopt, std::nullopt},
        {"rating above five", describedAs({}, QStringLiteral("<xmp:Rating>9</xmp:Rating>")), 0, std::nullopt,
         std::nullopt},
        {"blank label clears an earlier one",
         describedAs(R"(xmp:Label="Red")", QStringLiteral(R"(<rdf:Description xmp:Label=" "/>)")), 0, std::nullopt,
         std::nullopt},
    };
    for (const Case &c : cases) {
        const XMPSidecar read = parsed(c.file);
        EXPECT_EQ(read.rating, c.rating) << c.name;
        EXPECT_EQ(read.colorLabel, c.color) << c.name;
        EXPECT_EQ(read.labelText, c.label) << c.name;
    }
}

TEST(XMPSidecarReader, ContainersMustBeTheRightKindAndTheFirstAlternativeWins)
{
    // Keywords are expected in an rdf:Bag, and here they stand in an rdf:Seq. The title lists
    // German before x-default, and the creator has two entries.
    const XMPSidecar read = parsed(describedAs(
        {}, QStringLiteral("<dc:subject><rdf:Seq><rdf:li>sky</rdf:li></rdf:Seq></dc:subject>"
                           "<dc:title><rdf:Alt><rdf:li xml:lang=\"de\">Erste</rdf:li>"
                           "<rdf:li xml:lang=\"x-default\">First</rdf:li></rdf:Alt></dc:title>"
                           "<dc:creator><rdf:Seq><rdf:li>Ann</rdf:li><rdf:li>Bo</rdf:li></rdf:Seq></dc:creator>")));
    // A list of the wrong kind is skipped without an error, and the rest of the file is still
    // read.
    EXPECT_TRUE(read.keywords.isEmpty());
    // Position decides and not language. Our own packets are unaffected because their title has
    // the single entry x-default.
    EXPECT_EQ(read.title, QStringLiteral("Erste"));
    EXPECT_EQ(read.creator, QStringLiteral("Ann"));
}

TEST(XMPSidecarReader, SimplePropertiesAlsoReadAsAttributesWhereTheElementWins)
{
    // City is given twice, as the attribute Lyon and as the element Paris, and the element has to
    // win. The other three are attributes alone. The spaces around Quai are trimmed, unlike those
    // of a rating attribute.
    const XMPSidecar read = parsed(describedAs(
        R"(photoshop:City="Lyon" photoshop:Country="France" Iptc4xmpCore:Location=" Quai " photoshop:Headline="Attr")",
        QStringLiteral("<photoshop:City>Paris</photoshop:City>")));
    EXPECT_EQ(read.city, QStringLiteral("Paris"));
    EXPECT_EQ(read.country, QStringLiteral("France"));
    EXPECT_EQ(read.location, QStringLiteral("Quai"));
    EXPECT_EQ(read.headline, QStringLiteral("Attr"));
}

// As exiftool writes a sidecar: one description per namespace, single quotes, properties as elements.
TEST(XMPSidecarReader, ReadsAFileWrittenByExiftool)
{
    // The macro must expand to a string literal, since it is joined with the rest of the path at
    // compile time.
    QFile file(QStringLiteral(PONDLARK_TEST_FIXTURES "/xmp/exiftool-written.xmp"));
    // Stops the test if the fixture is missing. Otherwise the reader would be handed empty bytes,
    // and its error would hide the real cause.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const XMPSidecar read = XMPSidecarFormat::parse(file.readAll());
    EXPECT_EQ(read.keywords, (QStringList{QStringLiteral("beach"), QStringLiteral("sunset")}));
    // The levels of a hierarchical keyword stay together in one text with the bar between them.
    // The reader does not split them.
    EXPECT_EQ(read.hierarchicalKeywords, QStringList{QStringLiteral("Places|Coast")});
    EXPECT_EQ(read.rating, 4);
    EXPECT_EQ(read.colorLabel, ColorLabel::green);
    EXPECT_EQ(read.title, QStringLiteral("Evening tide"));
    EXPECT_EQ(read.caption, QStringLiteral("Low sun over the bay"));
    EXPECT_EQ(read.creator, QStringLiteral("Ann Lee"));
    EXPECT_EQ(read.city, QStringLiteral("Brest"));
    EXPECT_EQ(read.country, QStringLiteral("France"));
}

TEST(XMPSidecarReader, RefusesWhatItDoesNotRead)
{
    // The name is printed with a failure, which would otherwise not tell which input was accepted.
    const auto refuses = [](const QByteArray &bytes, const char *name) {
        EXPECT_THROW((void)XMPSidecarFormat::parse(bytes), XMPSidecarReadError) << name;
    };
    refuses("<x:xmpmeta><rdf:RDF>", "unclosed");
    // Empty input is an error too and does not give a record without values.
    refuses("", "empty");
    // Both inputs with a document type are well-formed XML, so it is the declaration itself that
    // is refused, whether its entities are defined inside or it names another file.
    refuses(R"(<?xml version="1.0"?><!DOCTYPE x [<!ENTITY a "aaaa">]><x>&a;</x>)", "internal DTD");
    refuses(R"(<?xml version="1.0"?><!DOCTYPE x SYSTEM "file:///etc/passwd"><x/>)", "external DTD");
    // The description is valid and spaces may follow it, so the size alone can be the reason. With
    // maximumSidecarBytes of spaces added, the input exceeds the limit by the length of the
    // description.
    QByteArray large = describedAs(R"(xmp:Rating="3")").toUtf8();
    large.append(QByteArray(XMPSidecarFormat::maximumSidecarBytes, ' '));
    refuses(large, "larger than 16 MiB");
    try {
        (void)XMPSidecarFormat::parse("<a><b></a>");
    } catch (const XMPSidecarReadError &error) {
        EXPECT_TRUE(error.description().startsWith(QStringLiteral("The sidecar is not valid XML: "))) << error.what();
    }
}

} // namespace
} // namespace pondlark
