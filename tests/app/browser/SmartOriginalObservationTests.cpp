// What a check of the disk records about originals, the rule that says whether the record still
// applies, and the model's lookups of the file that actually exists.
#include "browser/CatalogBrowserModel.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "originals/OriginalLocations.h"
#include "originals/SmartOriginalObservation.h"
#include "platform/UserDefaults.h"

#include "app/items/ItemFixtures.h"
#include "support/TemporaryDirectory.h"
#include "support/UnprivilegedChild.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace pondlark {
namespace {

using Status = BrowserItemOriginalStatus;

// Checks what a probe of the disk records about an original, when that record replaces an item's
// stored status, and how a file is found under another spelling of its extension. Tests write real
// files into a temporary directory and build items pointing there with a status of their choice,
// so disk and catalog can disagree. The later tests compare the quick path test with the full
// lookup and follow the results through the browser model into the session.
class OriginalObservationTest : public ::testing::Test {
protected:
    QString pathOf(const std::string &name) const { return QString::fromStdString((directory / name).string()); }
    QString write(const std::string &name, const std::string &bytes) const
    {
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before its path is returned. Binary mode keeps the size equal to the bytes
        // passed, which the size checks rely on.
        std::ofstream(directory / name, std::ios::binary) << bytes;
        return pathOf(name);
    }
    BrowserItem itemAt(const QString &path, Status status = Status::available) const
    {
        // The namespace is needed: the unqualified name would find this member function and not
        // the fixture helper.
        BrowserItem item = testing::itemAt(path);
        item.originalStatus = status;
        return item;
    }

    // GoogleTest builds a new fixture object for each test, so no test sees the files of another.
    testing::TemporaryDirectory directory;
};

TEST_F(OriginalObservationTest, ProbeFindsAvailableOfflineAndUnknownOriginals)
{
    const QString file = write("a.png", "12345");
    // The stored status is wrong on purpose. The probe reports what the disk shows and keeps the
    // stored status beside it, which later decides whether the record still applies.
    const SmartOriginalObservation found = SmartOriginalObservation::probe(itemAt(file, Status::offline));
    EXPECT_EQ(found.status, Status::available);
    EXPECT_EQ(found.size, 5);
    EXPECT_EQ(found.recordedStatus, Status::offline);

    const SmartOriginalObservation gone = SmartOriginalObservation::probe(itemAt(pathOf("gone.png")));
    EXPECT_EQ(gone.status, Status::offline);
    EXPECT_FALSE(gone.size);

    // Something exists at this path but it is no regular file, so it is neither available nor
    // offline.
    std::filesystem::create_directory(directory / "folder.png");
    EXPECT_EQ(SmartOriginalObservation::probe(itemAt(pathOf("folder.png"))).status, Status::unknown);

    // A path through a regular file fails with another error than "no such file".
    EXPECT_EQ(SmartOriginalObservation::probe(itemAt(file + QStringLiteral("/inside.png"))).status, Status::unknown);

    // Without a location there is nothing to look up: a stored available cannot be confirmed and
    // becomes unknown, while a stored offline stays.
    BrowserItem noLocation;
    noLocation.id = Uuid::random();
    noLocation.originalStatus = Status::available;
    EXPECT_EQ(SmartOriginalObservation::probe(noLocation).status, Status::unknown);
    noLocation.originalStatus = Status::offline;
    EXPECT_EQ(SmartOriginalObservation::probe(noLocation).status, Status::offline);
}

TEST_F(OriginalObservationTest, ProbeFallsBackToTheOtherSpellingOfTheExtension)
{
    write("photo.jpeg", "1234567");
    const QString recorded = pathOf("photo.jpg");
    // Status and size come from the file found, photo.jpeg with its 7 bytes, but the record keeps
    // the URL of the item. With the other spelling it would no longer match the item's location.
    const SmartOriginalObservation observation = SmartOriginalObservation::probe(itemAt(recorded));
    EXPECT_EQ(observation.status, Status::available);
    EXPECT_EQ(observation.size, 7);
    EXPECT_EQ(observation.url, QUrl::fromLocalFile(recorded));

    // A folder under the recorded name does not end the search; the regular file scan.tiff is
    // still found.
    std::filesystem::create_directory(directory / "scan.tif");
    write("scan.tiff", "12");
    EXPECT_EQ(SmartOriginalObservation::probe(itemAt(pathOf("scan.tif"))).status, Status::available);
}

TEST_F(OriginalObservationTest, AnUnreadableFileIsUnknownNotOffline)
{
    const QString file = write("locked.png", "x");
    std::filesystem::permissions(directory / "locked.png", std::filesystem::perms::none);
    const BrowserItem item = itemAt(file);
    // Permission bits do not stop a privileged user, who would read the file and see it as
    // available; hence the run without privileges.
    testing::runUnprivileged([&] {
        EXPECT_EQ(SmartOriginalObservation::probe(item).status, Status::unknown);
        EXPECT_FALSE(OriginalLocations::isReadableRegularFile(*item.fileURL));
    });
}

TEST_F(OriginalObservationTest, AnObservationAppliesOnlyToTheSameLocationAndStoredStatus)
{
    BrowserItem item = itemAt(pathOf("a.png"));
    // In order: location, stored status at the time of the check, status found, and no size.
    const SmartOriginalObservation observation{item.fileURL, item.originalStatus, Status::offline, std::nullopt};
    const std::unordered_map<Uuid, SmartOriginalObservation> observations{{item.id, observation}};
    EXPECT_EQ(SmartOriginalObservation::effectiveStatus(item, observations), Status::offline);
    // The copy keeps its ID, so the record is found, but its location differs and the stored
    // status wins. A changed stored status has the same effect below.
    BrowserItem relinked = item;
    relinked.fileURL = QUrl::fromLocalFile(pathOf("b.png"));
    EXPECT_EQ(SmartOriginalObservation::effectiveStatus(relinked, observations), Status::available);
    BrowserItem restatused = item;
    restatused.originalStatus = Status::unknown;
    EXPECT_EQ(SmartOriginalObservation::effectiveStatus(restatused, observations), Status::unknown);
}

TEST_F(OriginalObservationTest, EquivalentExtensionsAndExistingFiles)
{
    auto variants = [](const QString &path) {
        QStringList paths;
        for (const QUrl &url : OriginalLocations::equivalentExtensionURLs(QUrl::fromLocalFile(path)))
            paths.push_back(url.toLocalFile());
        return paths;
    };
    // The extension is recognised in any case, but the alternative is offered in lower case only.
    EXPECT_EQ(variants(QStringLiteral("/a/b.JPG")), QStringList{QStringLiteral("/a/b.jpeg")});
    EXPECT_EQ(variants(QStringLiteral("/a/b.tiff")), QStringList{QStringLiteral("/a/b.tif")});
    EXPECT_TRUE(variants(QStringLiteral("/a/b.png")).isEmpty());
    // A file merely named jpg has no extension and so no other spelling.
    EXPECT_TRUE(variants(QStringLiteral("/a/jpg")).isEmpty());

    write("IMG.tiff", "t");
    EXPECT_EQ(OriginalLocations::existingFileURL(QUrl::fromLocalFile(pathOf("IMG.TIF"))),
              QUrl::fromLocalFile(pathOf("IMG.tiff")));
    // The alternatives to other.tif do not include an upper-case TIFF, so this file is not found.
    write("other.TIFF", "t");
    EXPECT_FALSE(OriginalLocations::existingFileURL(QUrl::fromLocalFile(pathOf("other.tif"))));
}

TEST_F(OriginalObservationTest, APlainPathTestAnswersOnlyWhereTheFullTestGivesThePathItself)
{
    write("IMG.jpg", "j");
    write("Ünïcode 写真.jpg", "j");
    write("\xF0\x9F\x98\x80.jpg", "j");
    std::filesystem::create_directory(directory / "sub");
    write("sub/inner.jpg", "j");
    // Joining an empty name leaves a trailing slash. It is cut off so that folder, slash and name
    // form a plain path below.
    const QString folder = pathOf("").chopped(1);
    const QString sub = pathOf("sub");
    struct Case {
        QString folder;
        QString name;
        // False does not mean that the file is missing, only that the quick test gives no answer
        // and the full one has to decide. The emoji name and the paths with dots lead to existing
        // files and are still false.
        bool fast;
    };
    // One test for the whole table, so that its folder changes and comes back.
    const std::vector<Case> cases{
        {folder, QStringLiteral("IMG.jpg"), true},
        {folder, QStringLiteral("Ünïcode 写真.jpg"), true},
        {folder, QStringLiteral("missing.jpg"), false},
        {folder, QStringLiteral("sub"), false},
        {folder, QStringLiteral("IMG.jpeg"), false},
        {folder, QStringLiteral("\U0001F600.jpg"), false},
        {folder, QStringLiteral("."), false},
        {sub, QStringLiteral("inner.jpg"), true},
        {sub + QStringLiteral("/.."), QStringLiteral("IMG.jpg"), false},
        {folder + QStringLiteral("/."), QStringLiteral("IMG.jpg"), false},
        {folder + QStringLiteral("/"), QStringLiteral("IMG.jpg"), false},
        {folder, QStringLiteral("IMG.jpg"), true},
        {QString(), QStringLiteral("no such original.jpg"), false},
    };
    OriginalLocations::PlainPathTest plain;
    for (const Case &c : cases) {
        const QString path = c.folder + u'/' + c.name;
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(plain.existsAsGiven(c.folder, c.name), c.fast);
        // A yes from the quick test is binding: the full lookup must return the very same path.
        if (c.fast) {
            EXPECT_EQ(OriginalLocations::existingFilePath(path), path);
        }
    }
    // What the table leaves to the full test, it finds.
    EXPECT_TRUE(OriginalLocations::existingFilePath(folder + QStringLiteral("/\U0001F600.jpg")));
    // The full lookup returns the path with its dots resolved, not the one given, which is why the
    // quick test must not say yes to such paths.
    EXPECT_EQ(OriginalLocations::existingFilePath(sub + QStringLiteral("/../IMG.jpg")), pathOf("IMG.jpg"));
}

TEST_F(OriginalObservationTest, TheViewerGetsTheSpellingOnDiskWhileTheCatalogKeepsItsOwn)
{
    write("Holiday.jpeg", "j");
    write("Present.png", "p");
    CatalogDocumentSession session;
    WindowStatusModel status;
    // Settings go to a file in the temporary directory, which is removed from the test's concern
    // along with its other files.
    UserDefaults defaults(pathOf("settings.ini"));
    const BrowserItem recorded = itemAt(pathOf("Holiday.JPG"));
    const BrowserItem offline = itemAt(pathOf("Present.png"), Status::offline);
    session.setItems({recorded, offline});
    // Declared after the status, session and defaults it is given, so it is destroyed before them.
    CatalogBrowserModel model(status, session, defaults);
    model.setSession(session);
    // The item returned carries the spelling on disk, while the session's own item keeps the
    // recorded one.
    EXPECT_EQ(model.scans().itemWithReachableOriginal(recorded).fileURL, QUrl::fromLocalFile(pathOf("Holiday.jpeg")));
    EXPECT_EQ(session.items()[0].fileURL, recorded.fileURL);
    // Present.png does exist, but the stored offline status decides: the item comes back unchanged
    // and counts as not reachable.
    EXPECT_EQ(model.scans().itemWithReachableOriginal(offline), offline);
    EXPECT_FALSE(model.scans().originalFileIsReachable(offline));

    // An ID that no item of the session has leaves no record behind.
    model.scans().recordMissingOriginals({Uuid::random()});
    EXPECT_TRUE(session.originalObservations().empty());
    // The report is taken as it is: Holiday.jpeg is still there and a probe would find it, yet the
    // item is recorded as offline.
    model.scans().recordMissingOriginals({recorded.id});
    EXPECT_EQ(session.originalObservations().at(recorded.id).status, Status::offline);
    EXPECT_TRUE(model.scans().missingOriginalFileItemIDs().contains(recorded.id));
}

} // namespace
} // namespace pondlark
