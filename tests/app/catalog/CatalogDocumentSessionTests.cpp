// The session's write order and overlay, observed missing originals, the holder and the registry.
#include "CatalogPackageFixture.h"

#include "catalog/CatalogDocumentSession.h"
#include "catalog/CatalogDocumentSessionHolder.h"
#include "catalog/CatalogDocumentSessionRegistry.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace pondlark {
namespace {

// Records every signal of a session in the order it came, with the item revision at that moment.
struct SignalLog {
    // Each entry has the form name@revision, for example "items@1".
    QStringList events;
    // The connected slots hold a reference to the session and a pointer to this log. The log must
    // therefore stay where it was built, and alive, for as long as the session may still signal.
    explicit SignalLog(CatalogDocumentSession &session)
    {
        // The revision is read when the signal arrives, not when the slot is connected. That is
        // what lets an entry show whether the signal came before or after the store.
        const auto note = [this, &session](const char *name) {
            return [this, &session, name] {
                events.push_back(QString::fromLatin1(name) + u'@' + QString::number(session.itemsRevision()));
            };
        };
        QObject::connect(&session, &CatalogDocumentSession::objectWillChange, note("will"));
        QObject::connect(&session, &CatalogDocumentSession::itemsDidCommit, note("items"));
        QObject::connect(&session, &CatalogDocumentSession::smartSetsDidCommit, note("smartSets"));
        QObject::connect(&session, &CatalogDocumentSession::availabilityDidCommit, note("availability"));
    }
};

using testing::itemAt;

TEST(CatalogDocumentSessionTests, NewSessionIsEmptyWithDefaults)
{
    CatalogDocumentSession first;
    CatalogDocumentSession second;
    EXPECT_NE(first.id(), second.id());
    EXPECT_EQ(first.itemsRevision(), 0);
    EXPECT_FALSE(first.hasContent());
    EXPECT_EQ(first.slideshowSettings().intervalSeconds, 5.0);
    EXPECT_TRUE(first.slideshowSettings().controlsHiddenByDefault);
}

TEST(CatalogDocumentSessionTests, ItemsWriteAnnouncesThenStoresThenCommits)
{
    CatalogDocumentSession session;
    SignalLog log(session);
    const std::vector items{itemAt(QStringLiteral("/p/a.jpg"))};
    // The first write runs from revision 0 to 1: "will@0" is heard while the old items are still
    // there, "items@1" once the new ones are stored. The second write repeats this one revision
    // higher, because equal content is not filtered out.
    session.setItems(items);
    session.setItems(items); // the same array again is still a write
    EXPECT_EQ(log.events, (QStringList{"will@0", "items@1", "will@1", "items@2"}));

    log.events.clear();
    // Suppression silences the commit signal alone. The announcement still comes at revision 2,
    // and the revision still rises to 3, so code that compares revisions notices the change.
    session.setSuppressesItemsCommit(true);
    session.changeItems([](std::vector<BrowserItem> &all) { all.front().rating = 3; });
    session.setSuppressesItemsCommit(false);
    EXPECT_EQ(log.events, QStringList{"will@2"});
    EXPECT_EQ(session.itemsRevision(), 3);
    EXPECT_EQ(session.items().front().rating, 3);
}

TEST(CatalogDocumentSessionTests, SmartSetsRevisionRisesBeforeCommit)
{
    CatalogDocumentSession session;
    // The slot samples the revision during the signal. Were it raised after the signal, this would
    // stay 0 although the final revision is right.
    std::uint64_t revisionAtCommit = 0;
    QObject::connect(&session, &CatalogDocumentSession::smartSetsDidCommit,
                     [&] { revisionAtCommit = session.smartSetsRevision(); });
    session.commitSmartSets({CatalogSmartSet{}});
    EXPECT_EQ(revisionAtCommit, 1U);
    EXPECT_TRUE(session.hasContent());
}

TEST(CatalogDocumentSessionTests, MetadataOverlay)
{
    CatalogDocumentSession session;
    SignalLog log(session);
    // An empty overlay returns before any write: no announcement and no new revision.
    EXPECT_EQ(session.applyMetadataOverlay(), 0);
    EXPECT_EQ(session.itemsRevision(), 0);
    EXPECT_TRUE(log.events.isEmpty());

    // One item without metadata and one that already has a width of 10 show that the overlay fills
    // gaps and does not overwrite.
    BrowserItem bare = itemAt(QStringLiteral("/p/a.jpg"));
    BrowserItem described = itemAt(QStringLiteral("/p/b.jpg"));
    BrowserItemMetadata kept;
    kept.pixelWidth = 10;
    described.metadata = kept;
    session.setItems({bare, described});
    log.events.clear();

    BrowserItemMetadata fresh;
    fresh.pixelWidth = 99;
    // Of the three entries, the first fills the bare item, the second meets existing metadata and
    // the third names an item the session lacks. One application is counted, and the overlay is
    // emptied with its unused entries.
    session.metadataOverlay() = {{bare.id, fresh}, {described.id, fresh}, {Uuid::random(), fresh}};
    EXPECT_EQ(session.applyMetadataOverlay(), 1);
    EXPECT_EQ(log.events, QStringList{"will@1"}); // no itemsDidCommit
    EXPECT_EQ(session.itemsRevision(), 2);
    EXPECT_TRUE(session.metadataOverlay().empty());
    // The overlay's write sends no items commit, yet commits must not stay suppressed for the
    // writes that follow.
    EXPECT_FALSE(session.suppressesItemsCommit());
    EXPECT_EQ(session.items()[0].metadata->pixelWidth, 99);
    EXPECT_EQ(session.items()[1].metadata->pixelWidth, 10);

    // An overlay that matches nothing still counts as a write of the items.
    session.metadataOverlay() = {{Uuid::random(), fresh}};
    EXPECT_EQ(session.applyMetadataOverlay(), 0);
    EXPECT_EQ(session.itemsRevision(), 3);
}

TEST(CatalogDocumentSessionTests, HasContentIgnoresGrants)
{
    // Folder grants alone do not make a session count as filled, whereas a saved location does,
    // even with no items.
    CatalogDocumentSession grantsOnly;
    grantsOnly.commitOriginalFolderAccessGrants({OriginalFolderAccessGrant{}});
    EXPECT_FALSE(grantsOnly.hasContent());
    CatalogDocumentSession locationOnly;
    locationOnly.setSavedCatalogURL(QUrl::fromLocalFile(QStringLiteral("/c/x.plk")));
    EXPECT_TRUE(locationOnly.hasContent());
}

TEST(CatalogDocumentSessionTests, ObservedMissingOriginals)
{
    CatalogDocumentSession session;
    SignalLog log(session);
    BrowserItem item = itemAt(QStringLiteral("/p/a.jpg"));
    BrowserItem relinked = itemAt(QStringLiteral("/p/b.jpg"));
    session.setItems({item, relinked});
    log.events.clear();

    // The stale copy carries a known id with a former URL, so what was seen missing is not the
    // file the session now names. It is passed over, as is the item the session does not hold, and
    // one observation remains.
    BrowserItem staleCopy = relinked;
    staleCopy.fileURL = QUrl::fromLocalFile(QStringLiteral("/old/b.jpg"));
    BrowserItem unknown = itemAt(QStringLiteral("/p/c.jpg"));
    session.recordMissingOriginals({item, staleCopy, unknown});
    EXPECT_EQ(log.events, QStringList{"availability@1"});
    EXPECT_EQ(session.availabilityRevision(), 1);
    EXPECT_EQ(session.observedMissingOriginalItemIDs(), std::unordered_set<Uuid>{item.id});
    EXPECT_EQ(session.originalObservations().at(item.id).recordedStatus,
              BrowserItemOriginalStatus::available);

    // Neither a repeated observation nor an empty list changes anything, so the availability
    // revision stays at 1.
    session.recordMissingOriginals({item});
    session.recordMissingOriginals({});
    EXPECT_EQ(session.availabilityRevision(), 1);

    // A change of the recorded status retires the observation until it is recorded again.
    session.changeItems(
        [](std::vector<BrowserItem> &all) { all[0].originalStatus = BrowserItemOriginalStatus::offline; });
    EXPECT_TRUE(session.observedMissingOriginalItemIDs().empty());
    // The item is read back from the session so that it carries the new offline status. Recording
    // it makes a fresh observation and raises the revision to 2.
    session.recordMissingOriginals({session.items()[0]});
    EXPECT_EQ(session.availabilityRevision(), 2);
    EXPECT_EQ(session.observedMissingOriginalItemIDs(), std::unordered_set<Uuid>{item.id});
}

TEST(CatalogDocumentSessionHolderTests, FollowsOnlyTheHeldSession)
{
    auto first = std::make_shared<CatalogDocumentSession>();
    auto second = std::make_shared<CatalogDocumentSession>();
    CatalogDocumentSessionHolder holder(first);
    int notifications = 0;
    QObject::connect(&holder, &CatalogDocumentSessionHolder::objectWillChange, [&] { ++notifications; });

    first->setHasUnsavedChanges(true);
    EXPECT_EQ(notifications, 1);
    // Setting the session already held is no change and sends no notification, but it must not
    // drop the connection either, which the next write proves.
    holder.setSession(first);
    EXPECT_EQ(notifications, 1);
    first->setHasUnsavedChanges(false);
    EXPECT_EQ(notifications, 2); // the subscription survived

    // The swap itself notifies once, 2 to 3. After it the former session is no longer heard, and
    // the new one is.
    holder.setSession(second);
    EXPECT_EQ(notifications, 3);
    first->setHasUnsavedChanges(true);
    EXPECT_EQ(notifications, 3);
    second->setHasUnsavedChanges(true);
    EXPECT_EQ(notifications, 4);
}

TEST(CatalogDocumentSessionRegistryTests, FindsByStandardizedPathAndID)
{
    CatalogDocumentSessionRegistry registry;
    auto session = std::make_shared<CatalogDocumentSession>();
    registry.registerSession(session, QUrl::fromLocalFile(QStringLiteral("/c/One.plk")));
    // Dot segments are resolved before paths are compared, while letter case counts: "one.plk"
    // does not find "One.plk".
    EXPECT_EQ(registry.sessionForPath(QUrl::fromLocalFile(QStringLiteral("/c/x/../One.plk"))), session);
    EXPECT_EQ(registry.sessionForPath(QUrl::fromLocalFile(QStringLiteral("/c/./One.plk"))), session);
    EXPECT_EQ(registry.sessionForPath(QUrl::fromLocalFile(QStringLiteral("/c/one.plk"))), nullptr);
    EXPECT_EQ(registry.sessionForID(session->id()), session);

    // Save As moves the entry.
    registry.registerSession(session, QUrl::fromLocalFile(QStringLiteral("/c/Two.plk")));
    // The former path must stop answering, or opening the old file would hand back a session that
    // now saves elsewhere.
    EXPECT_EQ(registry.sessionForPath(QUrl::fromLocalFile(QStringLiteral("/c/One.plk"))), nullptr);
    EXPECT_EQ(registry.sessionForPath(QUrl::fromLocalFile(QStringLiteral("/c/Two.plk"))), session);
    EXPECT_EQ(registry.pathEntryCount(), 1U);
    EXPECT_EQ(registry.idEntryCount(), 1U);

    // Another session under the same path takes it; the first stays reachable by id.
    auto other = std::make_shared<CatalogDocumentSession>();
    registry.registerSession(other, QUrl::fromLocalFile(QStringLiteral("/c/Two.plk")));
    EXPECT_EQ(registry.sessionForPath(QUrl::fromLocalFile(QStringLiteral("/c/Two.plk"))), other);
    EXPECT_EQ(registry.sessionForID(session->id()), session);
}

TEST(CatalogDocumentSessionRegistryTests, DeadEntriesAreDropped)
{
    CatalogDocumentSessionRegistry registry;
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/c/Gone.plk"));
    Uuid goneID;
    {
        // The registry does not keep a session alive: once this block ends, the lookup finds
        // nothing.
        auto session = std::make_shared<CatalogDocumentSession>();
        goneID = session->id();
        registry.registerSession(session, url);
    }
    EXPECT_EQ(registry.sessionForPath(url), nullptr);
    // The failed path lookup removes the dead path entry but leaves the id entry, which goes with
    // the next unregister call, even one for a session that was not registered.
    EXPECT_EQ(registry.pathEntryCount(), 0U);
    EXPECT_EQ(registry.idEntryCount(), 1U);

    CatalogDocumentSession neverRegistered;
    registry.unregisterSession(&neverRegistered);
    EXPECT_EQ(registry.idEntryCount(), 0U);
    EXPECT_EQ(registry.sessionForID(goneID), nullptr);
}

} // namespace
} // namespace pondlark
