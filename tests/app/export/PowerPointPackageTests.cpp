// The deck's parts as exact texts: the per-slide parts of a deck with and without a picture, the
// relationships and content types, the placement rows and the escaping table; every part parses.
#include "export/PowerPointPackage.h"

#include <QTimeZone>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using namespace PowerPointPackage;

// Expected texts are built by appending directly to this constant, so it holds no trailing line
// break: the root element follows the closing mark at once.
const QString declaration = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)");
// The comparisons are on plain text, so the order of the three prefixes a, r and p matters as much
// as their addresses. Slides, notes pages, the layout and the presentation part are expected to
// carry this exact run on their root element.
const QString namespaces = QStringLiteral(
    R"(xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main")");
// The shape tree's own group takes id 1, which is why the first real shape in the slide and notes
// expectations starts at id 2. Shape ids have to differ within one part.
const QString groupHeader = QStringLiteral(
    R"(<p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="0" cy="0"/><a:chOff x="0" y="0"/><a:chExt cx="0" cy="0"/></a:xfrm></p:grpSpPr>)");
// Ends with a slash so that a test appends just the last word of a relationship type, such as
// slideLayout, image or notesSlide.
const QString R = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");
constexpr std::int64_t W = 12'192'000;
constexpr std::int64_t H = 6'858'000;

// Checks that a part begins with the declaration and can be read to its end as XML. This proves
// well-formedness, not agreement with the Office schemas, so it complements the exact-text
// comparisons rather than replacing them.
void expectWellFormed(const QString &part)
{
    EXPECT_TRUE(part.startsWith(declaration));
    // The line above compares the part with the same constant the tests build on, so a slip in
    // that constant could go unnoticed. The fixed length of 55 characters pins the constant
    // itself.
    EXPECT_EQ(declaration.size(), 55);
    QXmlStreamReader reader(part);
    // The reader also reports its end after an error, so a malformed part stops the loop instead
    // of hanging it, and the check after the loop tells the two endings apart.
    while (!reader.atEnd())
        reader.readNext();
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString() << " in " << part.left(200).toStdString();
}

// A 4000 by 3000 picture without a caption. The 4:3 shape is narrower than the slide, so the
// expected frame has bars at the left and right and shows the centring.
SlideSpec pictureSlide()
{
    SlideSpec spec;
    spec.number = 1;
    spec.image = SlideImage{QStringLiteral("jpg"), 4000, 3000};
    spec.fallbackText = QStringLiteral("a.jpg");
    spec.pictureName = QStringLiteral("a.jpg");
    // The empty middle line is deliberate input: it has to come out as a paragraph of its own and
    // not be skipped.
    spec.notesLines = {QStringLiteral("Title: A"), QString(), QStringLiteral("File: a.jpg")};
    return spec;
}

// Leaves the image unset, which makes the slide show its fallback text in a box instead of a
// picture. The ampersand and the angle brackets make the exact text depend on escaping, and the
// missing notes lines exercise the empty notes page.
SlideSpec fileNameSlide()
{
    SlideSpec spec;
    spec.number = 2;
    spec.fallbackText = QStringLiteral("b&c.tif");
    spec.pictureName = QStringLiteral("b&c.tif");
    spec.captionLine = QStringLiteral("On the <pier>");
    return spec;
}

TEST(PowerPointPackageTests, ASlideWithAPictureIsTheExactText)
{
    // The frame follows from fitting 4:3 to the full height: 6,858,000 x 4 / 3 = 9,144,000 wide,
    // and (12,192,000 - 9,144,000) / 2 = 1,524,000 from the left.
    const QString expected =
        declaration + "<p:sld " + namespaces +
        R"(><p:cSld><p:bg><p:bgPr><a:solidFill><a:srgbClr val="000000"/></a:solidFill><a:effectLst/></p:bgPr></p:bg><p:spTree>)" +
        groupHeader +
        R"(<p:pic><p:nvPicPr><p:cNvPr id="2" name="Picture 1" descr="a.jpg"/><p:cNvPicPr><a:picLocks noChangeAspect="1"/></p:cNvPicPr><p:nvPr/></p:nvPicPr><p:blipFill><a:blip r:embed="rId2"/><a:stretch><a:fillRect/></a:stretch></p:blipFill><p:spPr><a:xfrm><a:off x="1524000" y="0"/><a:ext cx="9144000" cy="6858000"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></p:spPr></p:pic></p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>)";
    // The last argument selects the background: false gives 000000 here, while true gives FFFFFF
    // in the file name test.
    EXPECT_EQ(slideXML(pictureSlide(), W, H, false), expected);
    // The ids are a contract between two parts: the slide embeds its picture through rId2, so the
    // image relationship must carry that same id. The slide number picks the media and notes file
    // names.
    EXPECT_EQ(slideRelationshipsXML(pictureSlide()),
              declaration +
                  R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type=")" +
                  R + R"(slideLayout" Target="../slideLayouts/slideLayout1.xml"/><Relationship Id="rId2" Type=")" + R +
                  R"(image" Target="../media/image1.jpg"/><Relationship Id="rId3" Type=")" + R +
                  R"(notesSlide" Target="../notesSlides/notesSlide1.xml"/></Relationships>)");
}

TEST(PowerPointPackageTests, AFileNameSlideWithACaptionIsTheExactText)
{
    // Both text boxes share this template and differ in the eight markers: id, name, four frame
    // values, font size in hundredths of a point, and text. The text is filled in already escaped,
    // since the template does no escaping itself.
    const QString box = QStringLiteral(
        R"(<p:sp><p:nvSpPr><p:cNvPr id="%1" name="%2"/><p:cNvSpPr txBox="1"/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm><a:off x="%3" y="%4"/><a:ext cx="%5" cy="%6"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:noFill/></p:spPr><p:txBody><a:bodyPr wrap="square" lIns="91440" tIns="45720" rIns="91440" bIns="45720" anchor="ctr" rtlCol="0"><a:normAutofit/></a:bodyPr><a:lstStyle/><a:p><a:pPr algn="ctr"/><a:r><a:rPr lang="en-US" sz="%7" dirty="0"><a:solidFill><a:srgbClr val="000000"/></a:solidFill></a:rPr><a:t>%8</a:t></a:r></a:p></p:txBody></p:sp>)");
    // The file name box covers the middle: it starts at an eighth of the width and a third of the
    // height, and spans three quarters of the width and a third of the height. The caption box
    // ends flush with the slide, as 6,309,360 + 548,640 = 6,858,000.
    const QString expected =
        declaration + "<p:sld " + namespaces +
        R"(><p:cSld><p:bg><p:bgPr><a:solidFill><a:srgbClr val="FFFFFF"/></a:solidFill><a:effectLst/></p:bgPr></p:bg><p:spTree>)" +
        groupHeader +
        box.arg("2", "Unavailable 2", "1524000", "2286000", "9144000", "2286000", "2800", "b&amp;c.tif") +
        box.arg("3", "Caption 2", "0", "6309360", "12192000", "548640", "1800", "On the &lt;pier&gt;") +
        R"(</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>)";
    EXPECT_EQ(slideXML(fileNameSlide(), W, H, true), expected);
    const QString relationships = slideRelationshipsXML(fileNameSlide());
    // Without a picture, rId2 is left out and the notes relationship still keeps rId3. The ids
    // belong to roles and are not renumbered to close the gap.
    EXPECT_FALSE(relationships.contains(QStringLiteral("rId2")));
    EXPECT_TRUE(relationships.contains(QStringLiteral(R"(Id="rId3" Type=")") + R +
                                       R"(notesSlide" Target="../notesSlides/notesSlide2.xml"/>)"));
}

TEST(PowerPointPackageTests, NotesPagesHoldOneParagraphPerLineAndAnEmptyOneWithoutLines)
{
    const QString head = declaration + "<p:notes " + namespaces + "><p:cSld><p:spTree>" + groupHeader +
                         R"(<p:sp><p:nvSpPr><p:cNvPr id="2" name="Slide Image Placeholder 1"/><p:cNvSpPr><a:spLocks noGrp="1" noRot="1" noChangeAspect="1"/></p:cNvSpPr><p:nvPr><p:ph type="sldImg"/></p:nvPr></p:nvSpPr><p:spPr/></p:sp><p:sp><p:nvSpPr><p:cNvPr id="3" name="Notes Placeholder 2"/><p:cNvSpPr><a:spLocks noGrp="1"/></p:cNvSpPr><p:nvPr><p:ph type="body" idx="1"/></p:nvPr></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:lstStyle/>)";
    const QString tail = R"(</p:txBody></p:sp></p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:notes>)";
    // An empty line becomes a paragraph with end properties and no run. A text body needs at least
    // one paragraph, so a slide without notes lines gets this same one.
    const QString empty = R"(<a:p><a:endParaRPr lang="en-US"/></a:p>)";
    // Inserts the text as given, so it suits just lines without markup characters, like the two
    // used below.
    const auto run = [](const QString &text) {
        return QStringLiteral(R"(<a:p><a:r><a:rPr lang="en-US" dirty="0"/><a:t>)") + text + "</a:t></a:r></a:p>";
    };
    EXPECT_EQ(notesSlideXML(pictureSlide()), head + run("Title: A") + empty + run("File: a.jpg") + tail);
    EXPECT_EQ(notesSlideXML(fileNameSlide()), head + empty + tail);
    // The notes page points back at its slide through rId2, while the slide points at the notes
    // page through rId3. Both file names come from the same slide number, so the pair stays
    // linked.
    EXPECT_EQ(notesSlideRelationshipsXML(fileNameSlide()),
              declaration +
                  R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type=")" +
                  R + R"(notesMaster" Target="../notesMasters/notesMaster1.xml"/><Relationship Id="rId2" Type=")" + R +
                  R"(slide" Target="../slides/slide2.xml"/></Relationships>)");
}

TEST(PowerPointPackageTests, DeckWidePartsCountTheSlides)
{
    const QString ml = QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.");
    QString overrides;
    // The first call fills both places marked 1 with the slide number, and the second then fills
    // the places marked 2 with the type prefix. Swapping the calls would mix them up. A slide's
    // entry is followed directly by its notes page, not by the next slide.
    for (int slide = 1; slide <= 2; ++slide)
        overrides += QStringLiteral(R"(<Override PartName="/ppt/slides/slide%1.xml" ContentType="%2slide+xml"/><Override PartName="/ppt/notesSlides/notesSlide%1.xml" ContentType="%2notesSlide+xml"/>)")
                         .arg(slide)
                         .arg(ml);
    // Pictures have no entry of their own: they are typed by file extension, so the defaults for
    // jpg, jpeg and png are there whatever the slides hold. The function gets a slide count and
    // never sees the slides.
    EXPECT_EQ(contentTypesXML(2),
              declaration +
                  R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Default Extension="jpg" ContentType="image/jpeg"/><Default Extension="jpeg" ContentType="image/jpeg"/><Default Extension="png" ContentType="image/png"/><Override PartName="/ppt/presentation.xml" ContentType=")" +
                  ml + R"(presentation.main+xml"/><Override PartName="/ppt/slideMasters/slideMaster1.xml" ContentType=")" + ml +
                  R"(slideMaster+xml"/><Override PartName="/ppt/slideLayouts/slideLayout1.xml" ContentType=")" + ml +
                  R"(slideLayout+xml"/><Override PartName="/ppt/notesMasters/notesMaster1.xml" ContentType=")" + ml +
                  R"(notesMaster+xml"/><Override PartName="/ppt/theme/theme1.xml" ContentType="application/vnd.openxmlformats-officedocument.theme+xml"/><Override PartName="/ppt/theme/theme2.xml" ContentType="application/vnd.openxmlformats-officedocument.theme+xml"/>)" +
                  overrides +
                  R"(<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/><Override PartName="/docProps/app.xml" ContentType="application/vnd.openxmlformats-officedocument.extended-properties+xml"/></Types>)");
    EXPECT_EQ(appPropertiesXML(2),
              declaration +
                  R"(<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties" xmlns:vt="http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes"><Application>Pondlark</Application><Slides>2</Slides><Notes>2</Notes><PresentationFormat>Widescreen</PresentationFormat></Properties>)");
    // The zone is one hour ahead of UTC, so 05:06:07.890 must be written as 04:06:07Z. The 890
    // milliseconds show that the fraction is cut off, since rounding would give 08.
    const QDateTime date(QDate(2026, 3, 4), QTime(5, 6, 7, 890), QTimeZone(3600));
    EXPECT_EQ(corePropertiesXML(QStringLiteral("Trip & \"Tour\""), date),
              declaration +
                  R"(<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/" xmlns:dcmitype="http://purl.org/dc/dcmitype/" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"><dc:title>Trip &amp; &quot;Tour&quot;</dc:title><dc:creator>Pondlark</dc:creator><cp:lastModifiedBy>Pondlark</cp:lastModifiedBy><dcterms:created xsi:type="dcterms:W3CDTF">2026-03-04T04:06:07Z</dcterms:created><dcterms:modified xsi:type="dcterms:W3CDTF">2026-03-04T04:06:07Z</dcterms:modified></cp:coreProperties>)");

    // Slide ids count up from 256 and relationship ids from rId3, because rId1 is the slide master
    // and rId2 the notes master. The third slide therefore has id 258 and rId5.
    const QString three = presentationXML(3, W, H);
    EXPECT_TRUE(three.startsWith(declaration + "<p:presentation " + namespaces +
                                 R"( saveSubsetFonts="1"><p:sldMasterIdLst><p:sldMasterId id="2147483648" r:id="rId1"/></p:sldMasterIdLst><p:notesMasterIdLst><p:notesMasterId r:id="rId2"/></p:notesMasterIdLst><p:sldIdLst><p:sldId id="256" r:id="rId3"/><p:sldId id="257" r:id="rId4"/><p:sldId id="258" r:id="rId5"/></p:sldIdLst><p:sldSz cx="12192000" cy="6858000"/><p:notesSz cx="6858000" cy="9144000"/><p:defaultTextStyle><a:lvl1pPr marL="0" algn="l" defTabSz="914400" rtl="0" eaLnBrk="1" latinLnBrk="0" hangingPunct="1"><a:defRPr sz="1800" kern="1200"><a:solidFill><a:schemeClr val="tx1"/></a:solidFill><a:latin typeface="+mn-lt"/><a:ea typeface="+mn-ea"/><a:cs typeface="+mn-cs"/></a:defRPr></a:lvl1pPr><a:lvl2pPr marL="457200")"));
    // The left margin grows by 457,200 a level from zero at the first, so the ninth has 8 x
    // 457,200 = 3,657,600.
    EXPECT_TRUE(three.endsWith(R"(<a:lvl9pPr marL="3657600" algn="l" defTabSz="914400" rtl="0" eaLnBrk="1" latinLnBrk="0" hangingPunct="1"><a:defRPr sz="1800" kern="1200"><a:solidFill><a:schemeClr val="tx1"/></a:solidFill><a:latin typeface="+mn-lt"/><a:ea typeface="+mn-ea"/><a:cs typeface="+mn-cs"/></a:defRPr></a:lvl9pPr></p:defaultTextStyle></p:presentation>)"));
    // With no slides the list element is left out altogether instead of being written empty.
    EXPECT_FALSE(presentationXML(0, W, H).contains(QStringLiteral("sldIdLst")));
    const QString relationships = presentationRelationshipsXML(3);
    // The theme follows the slides, so its id is 3 plus their number: rId6 for three slides and
    // rId3 for none. The slide ids here must match those in the presentation part, where the third
    // slide also uses rId5.
    EXPECT_TRUE(relationships.contains(QStringLiteral(R"(<Relationship Id="rId5" Type=")") + R +
                                       R"(slide" Target="slides/slide3.xml"/><Relationship Id="rId6" Type=")" + R +
                                       R"(theme" Target="theme/theme1.xml"/></Relationships>)"));
    EXPECT_TRUE(presentationRelationshipsXML(0).contains(QStringLiteral(R"(Id="rId3" Type=")") + R + "theme\""));
}

TEST(PowerPointPackageTests, FixedPartsStartAsTheyShouldAndEveryPartParses)
{
    // The argument names the theme alone; the colour scheme inside keeps its own fixed name.
    EXPECT_TRUE(themeXML(QStringLiteral("Pondlark Notes"))
                    .startsWith(declaration +
                                R"(<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" name="Pondlark Notes"><a:themeElements><a:clrScheme name="Pondlark"><a:dk1><a:srgbClr val="000000"/></a:dk1><a:lt1><a:srgbClr val="FFFFFF"/></a:lt1>)"));
    EXPECT_TRUE(themeXML(QStringLiteral("Pondlark"))
                    .endsWith(R"(<a:ln w="19050" cap="flat" cmpd="sng" algn="ctr"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:prstDash val="solid"/></a:ln></a:lnStyleLst><a:effectStyleLst><a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle></a:effectStyleLst><a:bgFillStyleLst><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:bgFillStyleLst></a:fmtScheme></a:themeElements><a:objectDefaults/><a:extraClrSchemeLst/></a:theme>)"));
    // The layout holds nothing besides the empty group, so slides inherit no placeholders and
    // place their own shapes.
    EXPECT_EQ(slideLayoutXML(), declaration + "<p:sldLayout " + namespaces +
                                    R"( type="blank" preserve="1"><p:cSld name="Blank"><p:spTree>)" + groupHeader +
                                    R"(</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>)");
    // The layout id is one above the master id 2147483648 in the presentation part. Master and
    // layout ids share one number space, so they must not collide.
    EXPECT_TRUE(slideMasterXML().endsWith(
        R"(<p:sldLayoutIdLst><p:sldLayoutId id="2147483649" r:id="rId1"/></p:sldLayoutIdLst><p:txStyles><p:titleStyle><a:lvl1pPr algn="ctr"><a:defRPr sz="4400"><a:solidFill><a:schemeClr val="tx1"/></a:solidFill><a:latin typeface="+mj-lt"/></a:defRPr></a:lvl1pPr></p:titleStyle><p:bodyStyle><a:lvl1pPr><a:defRPr sz="2800"><a:solidFill><a:schemeClr val="tx1"/></a:solidFill><a:latin typeface="+mn-lt"/></a:defRPr></a:lvl1pPr></p:bodyStyle><p:otherStyle><a:lvl1pPr><a:defRPr sz="1800"><a:solidFill><a:schemeClr val="tx1"/></a:solidFill><a:latin typeface="+mn-lt"/></a:defRPr></a:lvl1pPr></p:otherStyle></p:txStyles></p:sldMaster>)"));
    // Notes pages leave their shape properties empty, so the text area's place comes from here. On
    // a page 6,858,000 wide, 685,800 + 5,486,400 leaves the same 685,800 margin at the right.
    EXPECT_TRUE(notesMasterXML().contains(
        R"(<p:nvPr><p:ph type="body" sz="quarter" idx="3"/></p:nvPr></p:nvSpPr><p:spPr><a:xfrm><a:off x="685800" y="4343400"/><a:ext cx="5486400" cy="4114800"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></p:spPr><p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:endParaRPr lang="en-US"/></a:p></p:txBody></p:sp></p:spTree></p:cSld><p:clrMap bg1="lt1" tx1="dk1" bg2="lt2" tx2="dk2" accent1="accent1" accent2="accent2" accent3="accent3" accent4="accent4" accent5="accent5" accent6="accent6" hlink="hlink" folHlink="folHlink"/><p:notesStyle><a:lvl1pPr marL="0")"));

    // Several parts are compared above just by their beginning, end or a passage, so reading them
    // through here covers the stretches between. The current time is harmless because nothing
    // compares the resulting text.
    for (const QString &part :
         {contentTypesXML(2), relationshipsXML(packageRelationships()), appPropertiesXML(2),
          corePropertiesXML(QStringLiteral("T"), QDateTime::currentDateTimeUtc()), presentationXML(2, W, H),
          presentationRelationshipsXML(2), themeXML(QStringLiteral("Pondlark")), slideMasterXML(),
          relationshipsXML(slideMasterRelationships()), slideLayoutXML(), relationshipsXML(slideLayoutRelationships()),
          notesMasterXML(), relationshipsXML(notesMasterRelationships()), slideXML(pictureSlide(), W, H, false),
          slideXML(fileNameSlide(), W, H, true), slideRelationshipsXML(pictureSlide()), notesSlideXML(pictureSlide()),
          notesSlideRelationshipsXML(pictureSlide())})
        expectWellFormed(part);
}

TEST(PowerPointPackageTests, PicturesFitAboveTheCaptionBandAndAreCentred)
{
    struct Row {
        std::int64_t pixelWidth, pixelHeight;
        bool caption;
        Frame frame;
    };
    // The caption band takes 640,080 off the height. For 4000 x 3000 that leaves 6,217,920, a
    // width of 8,290,560 and a left edge of 1,950,720. The 1 x 32 row shows the rounding:
    // 214,312.5 becomes 214,313 wide, while the left edge of 5,988,843.5 is cut to 5,988,843. A
    // size of 0 x 0 is placed like a square.
    const std::vector<Row> rows{
        {4000, 3000, true, {1'950'720, 0, 8'290'560, 6'217'920}},
        {1920, 1080, false, {0, 0, 12'192'000, 6'858'000}},
        {1920, 1080, true, {568'960, 0, 11'054'080, 6'217'920}},
        {3000, 1000, false, {0, 1'397'000, 12'192'000, 4'064'000}},
        {1, 32, false, {5'988'843, 0, 214'313, 6'858'000}},
        {0, 0, false, {2'667'000, 0, 6'858'000, 6'858'000}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(pictureFrame(W, H, row.pixelWidth, row.pixelHeight, row.caption), row.frame)
            << row.pixelWidth << " x " << row.pixelHeight << (row.caption ? " with caption" : "");
    // The area above the band never drops below one EMU.
    EXPECT_EQ(pictureFrame(100, 10, 1, 1, true).cy, 1);
}

TEST(PowerPointPackageTests, EscapingReplacesMarkupAndDropsWhatXMLCannotCarry)
{
    struct Row {
        QString input, escaped;
    };
    // Tab, line feed and carriage return are the control characters XML 1.0 allows, so they pass
    // unchanged, while 0x0B, 0x01, 0xFFFE and 0xFFFF vanish without a replacement. The apple is a
    // surrogate pair and survives whole; the last row has a low half and a high half without
    // partners, and both are dropped.
    const std::vector<Row> rows{
        {QStringLiteral("a&b'c<d>e\"f"), QStringLiteral("a&amp;b&apos;c&lt;d&gt;e&quot;f")},
        {QStringLiteral("tab\tline\nreturn\r"), QStringLiteral("tab\tline\nreturn\r")},
        {QStringLiteral("v") + QChar(0x0B) + "t" + QChar(0x01) + QChar(0xFFFF) + QChar(0xFFFE), QStringLiteral("vt")},
        {QStringLiteral("Ærø 🍎"), QStringLiteral("Ærø 🍎")},
        {QString(QChar(0xDC00)) + "x" + QChar(0xD800), QStringLiteral("x")},
    };
    for (const Row &row : rows)
        EXPECT_EQ(escapeXML(row.input), row.escaped) << row.input.toStdString();

    // Repeats the check through a whole slide, since a name lands in an attribute and a caption in
    // element text. The line feed in the caption stays inside one run and starts no new paragraph.
    SlideSpec spec = pictureSlide();
    spec.pictureName = QStringLiteral("Tom & Jerry's <best>.jpg");
    spec.captionLine = QStringLiteral("one\ttwo\nthree");
    const QString slide = slideXML(spec, W, H, false);
    EXPECT_TRUE(slide.contains(QStringLiteral(R"(descr="Tom &amp; Jerry&apos;s &lt;best&gt;.jpg")")));
    EXPECT_TRUE(slide.contains(QStringLiteral("<a:t>one\ttwo\nthree</a:t>")));
    expectWellFormed(slide);
}

} // namespace
} // namespace pondlark
