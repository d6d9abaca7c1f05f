// Every export, from the menu to the file on disk, each file then read by a program that shares
// no code with its writer: the collection as a ZIP (unzip, Python's zipfile; unpacked, its catalog
// opens again with its originals), the PDF (qpdf), converted media copies (exiv2), the PowerPoint
// deck (unzip, then LibreOffice's conversion of it to a PDF that qpdf and pdfinfo read) and the
// order list as tab-separated text, also copied to the clipboard.
#include "app/export/ZipToolChecks.h"
#include "support/RecordingAlertPresenter.h"
#include "support/EndToEndProgram.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pondlark {
namespace {

using testing::FilePanelAnswer;
using testing::RunningProgram;
using testing::shownTexts;
using testing::waitUntil;
using testing::widgetReading;

// One picture is made for each colour, so the size of this list fixes the numbers checked below:
// three original files in the archive, three converted copies, three slides, and an order list of
// four lines with its header.
const std::vector<QColor> threeColours = {Qt::red, Qt::darkGreen, Qt::blue};

// The program's output and exit status when it fails; empty when it accepts the file.
std::string complaintOf(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    // Error output is folded into the ordinary output, so a complaint carries whatever the program
    // wrote to either, and so does the text a caller asks for through output.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // A program that cannot be started and one still running after 180,000 ms, three minutes, end
    // in the same message. The caller's output is then left as it was, and QProcess kills what
    // still runs when it goes out of scope.
    if (!process.waitForStarted() || !process.waitForFinished(180'000))
        return program.toStdString() + " did not run";
    const QByteArray said = process.readAll();
    // Filled before the exit status is looked at, so the caller has the text even when the program
    // refuses the file.
    if (output)
        *output = said;
    // Both are needed: the exit code means nothing after a crash, so a zero there would not prove
    // success.
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return {};
    return program.toStdString() + " exited with " + std::to_string(process.exitCode()) + '\n' + said.toStdString();
}

// The visible top-level window of that object name, once it shows.
QWidget *shownWindow(const QString &objectName)
{
    // The search runs again on each pass of the wait, and with several matches the last one is
    // kept. When the wait gives up this is still null, which is why callers assert on the result
    // before using it.
    QWidget *found = nullptr;
    waitUntil([&] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->objectName() == objectName && widget->isVisible())
                found = widget;
        return found != nullptr;
    });
    return found;
}

QPushButton *button(const QWidget &root, const QString &title)
{
    QPushButton *found = widgetReading<QPushButton>(root, title);
    // EXPECT and not ASSERT, because gtest's ASSERT can only return from a function that returns
    // nothing. The failure is recorded here and the null pointer is still handed back.
    EXPECT_TRUE(found) << "no button " << title.toStdString();
    return found;
}

bool showsText(const QWidget &window, const QString &text)
{
    // A whole text has to be equal, not just a part of one: "Created Trip.pdf." is found only with
    // its full stop.
    return shownTexts(window).contains(text);
}

void expectQpdfAccepts(const QString &pdf)
{
    // Compared with an empty string instead of tested for emptiness, so a failure prints what qpdf
    // said. A file qpdf merely warns about fails too, since it then exits with 3.
    EXPECT_EQ(complaintOf(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}), std::string());
}

int pdfPageCount(const QString &pdf)
{
    QByteArray info;
    EXPECT_EQ(complaintOf(QStringLiteral("pdfinfo"), {pdf}, &info), std::string());
    // "Pages:" is six characters, so a line such as "Pages:   3" leaves "   3", trimmed and read
    // as 3. With no such line the result is -1, which no expected count can match by chance.
    for (const QByteArray &line : info.split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return -1;
}

TEST(ExportEndToEnd, TheCollectionAsAZipThatOpensAgainAndAsAPDF)
{
    if (QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
        GTEST_SKIP() << "qpdf and unzip are installed by scripts/setup";
    RunningProgram program;
    program.openCatalogOfPictures(QStringLiteral("Trip"), threeColours);
    const QString out = program.path(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));

    ASSERT_TRUE(program.choose(QStringLiteral("File"), QStringLiteral("Export…")));
    QWidget *window = shownWindow(QStringLiteral("collection-export"));
    ASSERT_TRUE(window);

    // PDF / Print… opens its own window over the same collection; Save PDF… asks where.
    button(*window, QStringLiteral("PDF / Print…"))->click();
    // This window is recognised by its Save PDF… button, not by an object name, and the export
    // window stays open behind it for the ZIP that follows.
    QWidget *pdfWindow = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && widgetReading<QPushButton>(*widget, QStringLiteral("Save PDF…")))
                pdfWindow = widget;
        return pdfWindow != nullptr;
    }));
    QPushButton *savePDF = button(*pdfWindow, QStringLiteral("Save PDF…"));
    ASSERT_TRUE(waitUntil([&] { return savePDF->isEnabled(); })) << "the PDF's check never ended";
    const QString pdf = QDir(out).filePath(QStringLiteral("Trip.pdf"));
    {
        // The answer is set up before the click that brings the panel, and kept until the window
        // reports the file. The braces end it before the next panel gets an answer of its own.
        FilePanelAnswer answer(pdf);
        savePDF->click();
        ASSERT_TRUE(waitUntil([&] { return showsText(*pdfWindow, QStringLiteral("Created Trip.pdf.")); }))
            << shownTexts(*pdfWindow).join(u'|').toStdString();
        EXPECT_EQ(answer.title(), QStringLiteral("Save PDF"));
    }
    expectQpdfAccepts(pdf);
    EXPECT_EQ(pdfPageCount(pdf), 1) << "three pictures on the first page of the grid";
    pdfWindow->close();

    // The collection as a ZIP in a chosen folder.
    program.focus(*window);
    QToolButton *zip = widgetReading<QToolButton>(*window, QStringLiteral("ZIP"));
    ASSERT_TRUE(zip);
    zip->click();
    // The archive takes the export's name, shown under the chosen folder.
    QString archive;
    {
        // Here the answer is a folder, so the test does not know the file's name beforehand. It
        // reads the full path from the window's own texts: one that begins with the chosen folder
        // and a slash, and ends in .zip.
        FilePanelAnswer answer(out);
        button(*window, QStringLiteral("Choose Folder…"))->click();
        ASSERT_TRUE(waitUntil([&] {
            for (const QString &text : shownTexts(*window))
                if (text.startsWith(out + u'/') && text.endsWith(u".zip"))
                    archive = text;
            return !archive.isEmpty();
        })) << shownTexts(*window).join(u'|').toStdString();
    }
    QPushButton *exportButton = button(*window, QStringLiteral("Export"));
    ASSERT_TRUE(waitUntil([&] { return exportButton->isEnabled(); })) << shownTexts(*window).join(u'|').toStdString();
    exportButton->click();
    ASSERT_TRUE(waitUntil([&] {
        return showsText(*window, QStringLiteral("Exported 3 original files and their catalog."));
    })) << shownTexts(*window).join(u'|').toStdString();
    testing::expectZipToolsAccept(archive);
    // With -Z1 unzip lists bare entry names, one to a line. The checks look for parts of that
    // list, so a picture counts in whatever folder of the archive it lies, and ".plk/" with its
    // slash shows the catalog as a folder, not as a single file.
    QByteArray listing;
    EXPECT_EQ(complaintOf(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive}, &listing), std::string());
    for (const char *name : {"picture1.jpg", "picture2.jpg", "picture3.jpg"})
        EXPECT_TRUE(listing.contains(name)) << listing.toStdString();
    EXPECT_TRUE(listing.contains(".plk/")) << "the catalog goes with them\n" << listing.toStdString();
    button(*window, QStringLiteral("Close"))->click();
    EXPECT_TRUE(waitUntil([&] { return !window->isVisible(); }));

    // Unpacked elsewhere, the catalog opens with its originals beside it.
    const QString unpacked = program.path(QStringLiteral("unpacked"));
    testing::unzipInto(archive, unpacked);
    QString package;
    // A catalog package is a directory, hence QDir::Dirs, and it may lie at any depth of the
    // archive. The first one met is opened.
    QDirIterator packages(unpacked, {QStringLiteral("*.plk")}, QDir::Dirs, QDirIterator::Subdirectories);
    if (packages.hasNext())
        package = packages.next();
    ASSERT_FALSE(package.isEmpty()) << listing.toStdString();
    // A second program, while the first still stands with its own catalog.
    RunningProgram reopened;
    ASSERT_TRUE(reopened.openCatalog(package));
    // Asserted before the loop, which would pass without checking anything if the catalog had
    // opened empty.
    ASSERT_EQ(reopened.items().size(), 3u);
    for (const BrowserItem &item : reopened.document().session()->items()) {
        SCOPED_TRACE(item.title.toStdString());
        ASSERT_TRUE(item.fileURL.has_value());
        // That a file exists is not enough, as the first program's pictures may still be on disk:
        // each path must lead into the unpacked folder, so that the archive is shown to hold all
        // its catalog needs.
        EXPECT_TRUE((*item.fileURL).toLocalFile().startsWith(unpacked)) << (*item.fileURL).toLocalFile().toStdString();
        EXPECT_TRUE(QFile::exists((*item.fileURL).toLocalFile()));
    }
}

TEST(ExportEndToEnd, ConvertedCopiesOfTheSelection)
{
    if (QStandardPaths::findExecutable(QStringLiteral("exiv2")).isEmpty())
        GTEST_SKIP() << "exiv2 is installed by scripts/setup";
    RunningProgram program;
    program.openCatalogOfPictures(QStringLiteral("Trip"), threeColours);
    const QString out = program.path(QStringLiteral("copies"));
    ASSERT_TRUE(QDir().mkpath(out));
    program.selectAll();

    ASSERT_TRUE(program.choose(QStringLiteral("File"), QStringLiteral("Export Media…")));
    QWidget *window = shownWindow(QStringLiteral("media-export"));
    ASSERT_TRUE(window);
    QAbstractButton *converted = widgetReading<QAbstractButton>(*window, QStringLiteral("Converted copies"));
    ASSERT_TRUE(converted);
    converted->click();
    {
        FilePanelAnswer answer(out);
        button(*window, QStringLiteral("Choose Folder…"))->click();
        ASSERT_TRUE(waitUntil([&] { return answer.answered(); }));
    }
    QPushButton *exportButton = button(*window, QStringLiteral("Export"));
    ASSERT_TRUE(waitUntil([&] { return exportButton->isEnabled(); })) << shownTexts(*window).join(u'|').toStdString();
    exportButton->click();
    QWidget *result = shownWindow(QStringLiteral("media-export-result"));
    ASSERT_TRUE(result);
    EXPECT_TRUE(waitUntil([&] { return result->windowTitle() == QStringLiteral("Export Finished") ||
                                       showsText(*result, QStringLiteral("Export Finished")); }))
        << shownTexts(*result).join(u'|').toStdString();

    // The folder was new, so exactly three files also means that nothing else was left beside the
    // copies. Sorting by name keeps the order of the checks stable.
    const QStringList written = QDir(out).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(written.size(), 3) << written.join(u' ').toStdString();
    for (const QString &name : written) {
        SCOPED_TRACE(name.toStdString());
        QByteArray said;
        EXPECT_EQ(complaintOf(QStringLiteral("exiv2"), {QStringLiteral("-q"), QStringLiteral("-pS"), QDir(out).filePath(name)}, &said),
                  std::string());
        // The copies' format is not fixed here: SOI is the marker that opens a JPEG, IHDR the
        // first chunk of a PNG, and STRUCTURE comes from the heading exiv2 prints. One of them
        // shows that exiv2 really walked through the file, not just that it exited with zero.
        EXPECT_TRUE(said.contains("SOI") || said.contains("IHDR") || said.contains("STRUCTURE")) << said.toStdString();
    }
    QPushButton *done = button(*result, QStringLiteral("Done"));
    ASSERT_TRUE(done);
    done->click();
    EXPECT_TRUE(waitUntil([&] { return !window->isVisible(); }));
}

TEST(ExportEndToEnd, APresentationAsAPowerPointDeckAndAnOrderList)
{
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty())
        GTEST_SKIP() << "soffice (libreoffice-impress), pdfinfo and qpdf are installed by scripts/setup";
    // Declared before the program and so destroyed after it, which keeps the recorder in being for
    // as long as the program may show an alert.
    RecordingAlerts alerts;
    RunningProgram program;
    program.openCatalogOfPictures(QStringLiteral("Trip"), threeColours);
    testing::newPresentation(program, alerts, QStringLiteral("New Presentation from Selection..."), QStringLiteral("Canal walk"));
    EXPECT_EQ(alerts->shown.back().content.messageText, QStringLiteral("New Presentation"));

    const QString deck = program.path(QStringLiteral("Canal walk.pptx"));
    {
        FilePanelAnswer answer(deck);
        ASSERT_TRUE(program.choose(QStringLiteral("Presentations"), QStringLiteral("Export as PowerPoint…")));
        ASSERT_TRUE(waitUntil([&] { return answer.answered(); }));
        EXPECT_EQ(answer.title(), QStringLiteral("Export as PowerPoint"));
    }
    // The panel's answer only starts the export. The deck is read once the status line tells of
    // its slides.
    ASSERT_TRUE(waitUntil([&] {
        return program.statusLine().startsWith(u"Exported 3 slides");
    })) << program.statusLine().toStdString();
    testing::expectZipToolsAccept(deck);
    const QString converted = program.path(QStringLiteral("converted"));
    // A profile folder of its own keeps this run apart from the user's settings and from an office
    // already open, which could otherwise take over the request.
    EXPECT_EQ(complaintOf(office, {QStringLiteral("-env:UserInstallation=file://") + program.path(QStringLiteral("office")),
                                   QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                                   QStringLiteral("--outdir"), converted, deck}),
              std::string());
    const QString pdf = QDir(converted).filePath(QStringLiteral("Canal walk.pdf"));
    // Checked apart from the exit status, because soffice can end with zero without having written
    // a file.
    ASSERT_TRUE(QFile::exists(pdf)) << "LibreOffice could not read the deck";
    expectQpdfAccepts(pdf);
    EXPECT_EQ(pdfPageCount(pdf), 3) << "one slide for each picture";

    // The order list: a header and a line for each entry, in the presentation's order.
    const QString list = program.path(QStringLiteral("Canal walk Order.tsv"));
    {
        FilePanelAnswer answer(list);
        ASSERT_TRUE(program.choose(QStringLiteral("Presentations"), QStringLiteral("Export Order List…")));
        ASSERT_TRUE(waitUntil([&] { return answer.answered(); }));
    }
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(list); }));
    // That the file exists says only that it was made; the status line tells that the export has
    // ended, and only then is the file read.
    EXPECT_TRUE(waitUntil([&] {
        return program.statusLine().startsWith(u"Exported Canal walk order to");
    })) << program.statusLine().toStdString();
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Trimmed first, because a newline at the end would otherwise give split a fifth, empty line.
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 4) << "a header and three entries";
    for (int index = 1; index <= 3; ++index)
        EXPECT_TRUE(lines[index].contains(QStringLiteral("picture%1.jpg").arg(index).toUtf8())) << lines[index].toStdString();

    // Copy Order as Text puts the same lines on the clipboard.
    ASSERT_TRUE(program.choose(QStringLiteral("Presentations"), QStringLiteral("Copy Order as Text")));
    EXPECT_TRUE(program.statusLine().startsWith(u"Copied Canal walk order"))
        << program.statusLine().toStdString();
    // Line endings may differ between the clipboard and the file, so carriage returns are taken
    // out on both sides; the tabs between columns still have to match. The file's lines are copied
    // before the replacement, which changes a QByteArray in place.
    const QList<QByteArray> copied = QGuiApplication::clipboard()->text().toUtf8().trimmed().replace("\r\n", "\n").split('\n');
    QList<QByteArray> saved;
    for (const QByteArray &line : lines)
        saved << QByteArray(line).replace("\r", "");
    EXPECT_EQ(copied, saved);
}

} // namespace
} // namespace pondlark
