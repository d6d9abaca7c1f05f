// The bounded property-tree walk, the embedded text scan and the look-ups in gathered texts.
#include "app/metadata/MediaFixtures.h"
#include "metadata/EmbeddedProvenancePayloads.h"
#include "metadata/XMPNamespacePrefixes.h"

#include <QTemporaryDir>

#include <random>

#include <gtest/gtest.h>

using namespace pondlark;

namespace {

// Wraps one text in the given number of maps, so the text lies that many levels below the root. At
// least one level is needed for the callers' toMap() to find a map.
QVariant nestedText(int levels)
{
    QVariant value = QStringLiteral("deep");
    for (int level = 0; level < levels; ++level)
        value = QVariantMap{{QStringLiteral("k"), value}};
    return value;
}

} // namespace

TEST(ImageIOTextPayloads, WalkOrderSourcesAndLimits)
{
    // QVariantMap iterates in key order, and 'K' sorts before '{', so the long key comes first,
    // then {IPTC}, then {TIFF}. The 200-character key is cut to 128 in the source name, list items
    // get their index as a suffix, and the numeric Orientation gives no payload.
    const QVariantMap properties{
        {QStringLiteral("{TIFF}"), QVariantMap{{QStringLiteral("Software"), QStringLiteral("Tool")},
                                               {QStringLiteral("Orientation"), qint64(1)}}},
        {QStringLiteral("{IPTC}"), QVariantMap{{QStringLiteral("Keywords"), QVariantList{"a", "b"}}}},
        {QString(200, u'K'), QStringLiteral("long key")}};
    const ImageIOTextPayloads walked = imageIOTextPayloads(properties);
    // Named by their fields: the property layer's braced dictionary names are no part of a source.
    const std::vector<AIProvenanceParser::Payload> expected{{QString(128, u'K'), "long key"},
                                                            {"Keywords/0", "a"},
                                                            {"Keywords/1", "b"},
                                                            {"Software", "Tool"}};
    EXPECT_EQ(walked.payloads, expected);
    EXPECT_TRUE(walked.diagnostics.isEmpty());

    QVariantMap wide;
    // Zero padding makes the sorted key order equal the numeric order: "k000" to "k299".
    for (int index = 0; index < 300; ++index)
        wide.insert(QStringLiteral("k%1").arg(index, 3, 10, QLatin1Char('0')), QStringLiteral("v"));
    const ImageIOTextPayloads limited = imageIOTextPayloads(wide);
    EXPECT_EQ(limited.payloads.size(), 256u);
    EXPECT_EQ(limited.diagnostics, QStringList{"Image metadata dictionary limit reached"});

    // "a" sorts before "k000", so it takes the first of the 256 places. Its two texts and the 255
    // "k" entries that still fit would make 257 texts, one more than the flat map gave, and the
    // second limit is reported as well.
    wide.insert(QStringLiteral("a"), QVariantMap{{QStringLiteral("x"), QStringLiteral("y")},
                                                 {QStringLiteral("z"), QStringLiteral("w")}});
    EXPECT_EQ(imageIOTextPayloads(wide).diagnostics,
              (QStringList{"Image metadata dictionary limit reached",
                           "Image metadata traversal limit reached"}));

    // Levels below the root: the text eleven levels down is read, twelve is not.
    EXPECT_EQ(imageIOTextPayloads(nestedText(11).toMap()).payloads.size(), 1u);
    const ImageIOTextPayloads tooDeep = imageIOTextPayloads(nestedText(12).toMap());
    EXPECT_TRUE(tooDeep.payloads.empty());
    EXPECT_EQ(tooDeep.diagnostics, QStringList{"Image metadata traversal limit reached"});

    // The first four texts already add up to 4,194,304 characters. Of the six texts two are left
    // out, the fifth large one or its like and the double-sized one, yet the diagnostic appears
    // once and not once per skipped text.
    QVariantList fiveLarge;
    for (int index = 0; index < 5; ++index)
        fiveLarge.append(QString(1'048'576, u'x'));
    fiveLarge.append(QString(2 * 1'048'576, u'y'));
    const ImageIOTextPayloads large = imageIOTextPayloads({{QStringLiteral("l"), fiveLarge}});
    EXPECT_EQ(large.payloads.size(), 4u);
    EXPECT_EQ(large.diagnostics, QStringList{"Skipped oversized image metadata text"});

    // Numbers give no payloads, but they still count towards the array limit, so the diagnostic
    // does not depend on any text being found.
    QVariantList longList;
    for (int index = 0; index < 300; ++index)
        longList.append(qint64(index));
    EXPECT_EQ(imageIOTextPayloads({{QStringLiteral("n"), longList}}).diagnostics,
              QStringList{"Image metadata array limit reached"});
}

TEST(EmbeddedTextSegments, RunsMarkersAndReadLimits)
{
    EXPECT_TRUE(printableASCIIRuns({}, 8).isEmpty());
    // The literal is split because a hex escape would otherwise swallow the digits after it. The
    // 17 bytes are a control byte, a run of 7, another control byte and a run of 8. Seven is one
    // short of the minimum, while the last run counts although only the end of the data closes it.
    EXPECT_EQ(printableASCIIRuns(QByteArray("\x01"
                                            "1234567\x02"
                                            "12345678",
                                            17),
                                 8),
              QStringList{"12345678"});

    QTemporaryDir directory;
    const QByteArray packet = "<x:xmpmeta xmlns:x='adobe:ns:meta/'></x:xmpmeta>";
    // The length is given because the literal contains zero bytes. The plain words form a
    // printable run of 18 characters, but they carry no marker and must not be returned.
    QByteArray bytes = QByteArray("\x00\x01 plain words here \x00", 21) + packet + '\0';
    // The second packet starts more than 4 MiB into the file, and the expected result holds the
    // packet once.
    bytes += QByteArray(4 * 1'048'576, '\0') + packet;
    const QString jpeg = directory.filePath(QStringLiteral("a.jpg"));
    ASSERT_TRUE(fixtures::writeFile(jpeg, bytes));
    EXPECT_EQ(embeddedTextSegments(jpeg), QStringList{QString::fromLatin1(packet)});

    // The same bytes are written under two names, with the packet after 1 MiB of zeros. It is
    // found in the .tif and not in the .NEF, so the file name's extension decides how far the scan
    // reaches.
    QByteArray raw = QByteArray(1'048'576, '\0') + packet;
    const QString nef = directory.filePath(QStringLiteral("b.NEF"));
    const QString tiff = directory.filePath(QStringLiteral("b.tif"));
    ASSERT_TRUE(fixtures::writeFile(nef, raw));
    ASSERT_TRUE(fixtures::writeFile(tiff, raw));
    EXPECT_TRUE(embeddedTextSegments(nef).isEmpty());
    EXPECT_EQ(embeddedTextSegments(tiff).size(), 1);
    // A file that cannot be read gives an empty list, the same answer as a file without marked
    // text.
    EXPECT_TRUE(embeddedTextSegments(directory.filePath(QStringLiteral("missing"))).isEmpty());
}

// The runs as a plain byte-by-byte reading finds them, to hold the scan to.
QStringList printableRunsByByte(const QByteArray &bytes, int minimumLength)
{
    QStringList runs;
    qsizetype start = 0;
    // The loop goes one step past the last byte. At index == size the bounds check fails before
    // the byte is read, and the step counts as unprintable, so a run that reaches the end is
    // closed like the others.
    for (qsizetype index = 0; index <= bytes.size(); ++index) {
        // Bytes from 0x80 up are rejected whether char is signed or not: as negative numbers they
        // fail the first comparison, as large ones the second.
        const bool printable = index < bytes.size() && bytes[index] >= 0x20 && bytes[index] <= 0x7e;
        if (printable)
            continue;
        // The run covers start up to but not including index: start 9 and index 17 give 8 bytes.
        // The minimum must be at least 1, since 0 would add an empty string for each unprintable
        // byte.
        if (index - start >= minimumLength)
            runs.append(QString::fromLatin1(bytes.mid(start, index - start)));
        start = index + 1;
    }
    return runs;
}

TEST(EmbeddedTextSegments, RunsMatchAByteByByteReading)
{
    // From image-like noise to mostly text, over every alignment of the block scan, with runs of
    // 6 to 9 bytes (around the group size), runs across 16-byte blocks and at both ends.
    std::mt19937 random(7);
    // The generator has a fixed seed, so a mismatch comes back on the next run. At 0 percent no
    // run exists, and at 100 percent the whole array is a single run.
    for (const int percentPrintable : {0, 37, 60, 90, 100}) {
        for (const int size : {0, 3, 7, 8, 15, 16, 17, 31, 33, 64, 1000, 65'536}) {
            QByteArray bytes(size, '\0');
            // Printable bytes are drawn from 0x20 to 0x7e. The others come from 0x00 to 0x1f or
            // from 0x7f to 0xff, so together the branches cover each byte value and include both
            // neighbours of the printable range.
            for (char &byte : bytes)
                byte = int(random() % 100) < percentPrintable ? char(0x20 + random() % 95)
                                                              : char(random() % 2 ? random() % 0x20 : 0x7f + random() % 129);
            for (const int minimumLength : {1, 6, 7, 8, 9, 12})
                EXPECT_EQ(printableASCIIRuns(bytes, minimumLength), printableRunsByByte(bytes, minimumLength))
                    << percentPrintable << "% printable, " << size << " bytes, runs of " << minimumLength;
        }
    }
    // A single run of each length around the minimum of 8 is moved through 20 start positions. A
    // run of 10 at position 10, for example, covers bytes 10 to 19 and so crosses the boundary at
    // 16.
    for (int length = 5; length <= 10; ++length) {
        for (int at = 0; at < 20; ++at) {
            QByteArray bytes(40, '\x01');
            bytes.replace(at, length, QByteArray(length, 'a'));
            bytes.truncate(40);
            EXPECT_EQ(printableASCIIRuns(bytes, 8), printableRunsByByte(bytes, 8)) << length << " at " << at;
        }
    }
}

TEST(EmbeddedTextSegments, PayloadListAndLookupTexts)
{
    // The differing numbers keep the 70 packets distinct, so that only the cap on scanned segments
    // can reduce them.
    QStringList segments;
    for (int index = 0; index < 70; ++index)
        segments.append(QStringLiteral("<x:xmpmeta n='%1'/>").arg(index));
    segments.append(QStringLiteral("software: Tool"));
    const auto payloads = assembledPayloads({{"ImageIO/a", "one"}}, {{"PNG[1]/k", "two"}}, segments);
    // One ImageIO payload, one PNG payload and the first 64 segments make 66. Index 2 is therefore
    // the first scanned segment, and the sources are numbered from 0 to 63.
    ASSERT_EQ(payloads.size(), 66u);
    EXPECT_EQ(payloads[2].source, "Embedded text scan[0]");
    EXPECT_EQ(payloads.back().source, "Embedded text scan[63]");
    // The look-up texts are not held to 64 segments: all 71 are there, after the two property
    // texts. The PNG text is passed both as a payload and on its own, but counts once.
    const QStringList texts = lookupTexts(payloads, {{"PNG[1]/k", "two"}}, segments);
    EXPECT_EQ(texts.size(), 2 + 70 + 1);
    EXPECT_EQ(texts.last(), "software: Tool");
    // Carriage return and line feed each become a space, and the ends are trimmed, so the first
    // text turns into "a  b" with two spaces. The later copies then collapse into it and the empty
    // text is dropped.
    EXPECT_EQ(lookupTexts(QStringList{" a\r\nb ", "a  b", "", "a  b"}), QStringList{"a  b"});
}

TEST(EmbeddedTextSegments, AttributeLookUpUnderBoundPrefixes)
{
    const QLatin1StringView uri = iptcExtensionNamespace;
    const auto prefixes = [&](const QStringList &texts) {
        return XMPNamespacePrefixes::boundIn(texts, uri, iptcExtensionPrefix);
    };
    // Either quote, space around the equals sign; the literal prefix is left to the literal look-up.
    const QStringList declared{QStringLiteral("xmlns:Iptc4xmpExt=\"%1\" xmlns:a='%1'").arg(uri),
                               QStringLiteral("xmlns:b = \"%1\" xmlns:c=\"http://example.com/\"").arg(uri),
                               QStringLiteral("xmlns:a=\"%1\"").arg(uri)};
    // "a" is bound twice but listed once, and "c" is left out because it is bound to another
    // namespace.
    EXPECT_EQ(prefixes(declared).prefixes(), (QStringList{"a", "b"}));

    const QStringList exiv2{QStringLiteral("xmlns:iptcExt=\"%1\"").arg(uri),
                            QStringLiteral("iptcExt:DigitalSourceType=\"  \""),
                            QStringLiteral("iptcExt:DigitalSourceType=\"later\"")};
    // A blank value ends the look-up, as the literal one does.
    EXPECT_FALSE(xmpAttributeValue(prefixes(exiv2), u"DigitalSourceType", exiv2));
    // Leaves out the middle text with the blank value, so the look-up reaches "later".
    EXPECT_EQ(xmpAttributeValue(prefixes(exiv2), u"DigitalSourceType", exiv2.mid(0, 1) + exiv2.mid(2)), "later");

    // A bound prefix is not the tail of a longer name, nor is an unbound prefix taken.
    const QStringList tail{QStringLiteral("xmlns:Ext=\"%1\"").arg(uri),
                           QStringLiteral("iptcExt:DigitalSourceType=\"x\" other:DigitalSourceType=\"y\"")};
    // "Ext" is bound, and "iptcExt" ends in it, so a plain substring search would wrongly return
    // "x". "other" was never bound, so "y" is no answer either.
    EXPECT_FALSE(xmpAttributeValue(prefixes(tail), u"DigitalSourceType", tail));
    EXPECT_FALSE(prefixes(tail).qualifiesANameIn(tail[1]));
    EXPECT_TRUE(prefixes(tail).qualifiesANameIn(QStringLiteral("<Ext:AOTitle>")));

    // A bound prefix marks its segments as payloads, and so does the binding itself.
    const QStringList segments{QStringLiteral("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"),
                               QStringLiteral("xmlns:iptcExt=\"%1\"").arg(uri),
                               QStringLiteral("iptcExt:DigitalSourceType=\"v\""),
                               QStringLiteral("foreign:DigitalSourceType=\"w\"")};
    // The first three segments count, for the packet marker, the binding and the bound prefix in
    // that order. "foreign" has no binding among these texts and is left out.
    EXPECT_EQ(assembledPayloads({}, {}, segments).size(), 3u);

    // The text is 420,000 characters of openings that are never properly closed. The first value
    // ends at the next quote, which belongs to the following opening, so the value found is that
    // opening's name and equals sign.
    const QStringList hostile{QStringLiteral("xmlns:p=\"%1\"").arg(uri),
                              QStringLiteral("p:DigitalSourceType=\"").repeated(20'000)};
    EXPECT_EQ(xmpAttributeValue(prefixes(hostile), u"DigitalSourceType", hostile), "p:DigitalSourceType=");
    // A hundred different prefixes for one namespace, so that the list has to stop at its maximum.
    QStringList many;
    for (int index = 0; index < 100; ++index)
        many.append(QStringLiteral("xmlns:p%1=\"%2\"").arg(index).arg(uri));
    EXPECT_EQ(prefixes(many).prefixes().size(), XMPNamespacePrefixes::maximumPrefixes);
}

TEST(EmbeddedTextSegments, AttributeAndMentionLookUps)
{
    const QStringList texts{"<rdf photoshop:Credit=\"   \"/>", "<rdf photoshop:Credit=\"Agency\"/>",
                            "<rdf Iptc4xmpExt:DigitalSourceType=\"x.y\"/>", "made with OpenAI"};
    // The blank Credit in the first text ends the search even though the second text has a usable
    // one. Starting from the second text, as below, finds "Agency".
    EXPECT_FALSE(xmpAttributeValue(QStringLiteral("photoshop:Credit"), texts));
    EXPECT_EQ(xmpAttributeValue(QStringLiteral("photoshop:Credit"), texts.mid(1)), "Agency");
    // The dot must match only a dot. If the name were used as an unescaped pattern, it would match
    // the colon in the third text and return "x.y".
    EXPECT_FALSE(xmpAttributeValue(QStringLiteral("Iptc4xmpExt.DigitalSourceType"), texts));
    // The search words are in lower case and match regardless of case, while the text comes back
    // in its own spelling.
    EXPECT_EQ(firstTextMentioning(texts, {"made with openai", "usercomment"}), "made with OpenAI");
    EXPECT_FALSE(firstTextMentioning(texts, {"makernote"}));

    // A few hundred KB of attribute openings without closing quotes stay linear.
    const QStringList hostile{QStringLiteral("photoshop:Credit=\"").repeated(20'000)};
    EXPECT_EQ(xmpAttributeValue(QStringLiteral("photoshop:Credit"), hostile), "photoshop:Credit=");
}
