// Presentations and catalog sets turned into one another with their order kept: a presentation's
// items filled into a set in entry order, and a set's items made into a linear presentation in
// the set's stored order. Neither is undoable.
#include "slideshow/SlideshowLibraryController.h"

#include "browser/CatalogBrowserModel.h"
#include "browser/SidebarFacetMatching.h"
#include "browser/WindowStatusModel.h"
#include "catalog/CatalogDocumentSession.h"
#include "editing/CatalogSetPaths.h"
#include "editing/LocalItemWrites.h"
#include "items/BrowserText.h"
#include "legacy/CatalogPathCollections.h"

#include <unordered_map>

namespace pondlark {

namespace {

// The group name handed to makeNewPresentation for presentations made from a catalog set.
const QString catalogSetsGroup = QStringLiteral("Catalog Sets");

// Copies the items the pointers lead to, in the same order, so that the list no longer depends on
// where the originals are kept once the catalog's items are written. The pointers are dereferenced
// unchecked, so none may be null.
std::vector<BrowserItem> copiesOf(const std::vector<const BrowserItem *> &items)
{
    std::vector<BrowserItem> copies;
    copies.reserve(items.size());
    for (const BrowserItem *item : items)
        copies.push_back(*item);
    return copies;
}

} // namespace

// Checks the presentation first, then leaves the rest to the prompt's answer. Nothing in the
// catalog changes until a valid path has been entered.
void SlideshowLibraryController::makeCatalogSetFromPresentation(const Uuid &id)
{
    const std::optional<SavedSlideshow> shown = foundPresentation(id);
    if (!shown)
        return;
    // Tested before the prompt, so no path is asked for when there is nothing to put in the set.
    if (browser.displayed().itemsOfSavedSlideshow(*shown).empty()) {
        status.setStatusText(QStringLiteral("Presentation ") + shown->qualifiedTitle() +
                             QStringLiteral(" has no available items"));
        return;
    }
    // The presentation's groups become the set's parents.
    QString proposed = shown->qualifiedTitle();
    // Every slash is replaced, wherever it stands in the title: Trips/Norway is proposed as
    // Trips|Norway.
    proposed.replace(u'/', u'|');
    AlertContent content = promptContent(
        QStringLiteral("New Catalog Set from Presentation"),
        QStringLiteral("Enter a catalog set path. The presentation order will be preserved."),
        QStringLiteral("Create"), AlertTextField{proposed, QStringLiteral("Catalog Set"), 320});
    // The answer captures nothing from this call. It gets the controller as self and the
    // presentation's present index as found, so neither shown nor id has to outlive the prompt.
    askAboutPresentation(id, std::move(content), true,
                         [](SlideshowLibraryController &self, std::size_t found, const QString &typed) {
                             const QString trimmed = typed.trimmed();
                             if (trimmed.isEmpty()) {
                                 self.status.setStatusText(QStringLiteral("Enter a catalog set path"));
                                 return;
                             }
                             // Without a usable path the answer ends here, before anything is
                             // written.
                             const std::optional<QString> path = catalogSetPathComponents(trimmed);
                             if (!path)
                                 return;
                             // The entries as they stand now, not as the prompt found them.
                             const SavedSlideshow slideshow =
                                 normalizeSavedSlideshow(self.session->savedSlideshows()[found]);
                             self.addItemsToCatalogSetInOrder(
                                 *path, copiesOf(self.browser.displayed().itemsOfSavedSlideshow(slideshow)));
                             // The selection moves from the presentation to the set: the set's
                             // facet becomes active and the active presentation is cleared, both
                             // before the catalog change is noted.
                             self.browser.filters().setActiveSidebarFacet(
                                 SidebarFacet::withText(SidebarFacet::Kind::catalogSet, *path));
                             self.browser.filters().setActiveSavedSlideshowID(std::nullopt);
                             self.browser.noteCatalogChanged();
                             self.status.setStatusText(QStringLiteral("Created catalog set ") + *path +
                                                       QStringLiteral(" from presentation ") +
                                                       slideshow.qualifiedTitle());
                         });
}

// Registers the path, works out one position per item, then writes membership and positions
// together. Items already in the set but not listed keep their membership and their stored
// position.
void SlideshowLibraryController::addItemsToCatalogSetInOrder(const QString &path, const std::vector<BrowserItem> &items)
{
    addCatalogSetPathToLibraryHandler(path);
    // An item shown by several entries keeps the position of its first one.
    std::unordered_map<Uuid, std::int64_t> positionByID;
    positionByID.reserve(items.size());
    // try_emplace leaves an existing entry alone. Items A, B, A, C give A 0, B 1 and C 3; the gap
    // at 2 does no harm, because only the order of the numbers counts.
    for (std::size_t position = 0; position < items.size(); ++position)
        positionByID.try_emplace(items[position].id, std::int64_t(position));
    // With an empty list the path has still been registered above, but no item is written.
    if (positionByID.empty())
        return;

    std::vector<std::int64_t> changed;
    changed.reserve(positionByID.size());
    // One write of the items: appending the set and storing the position item by item would copy
    // every item of the catalog for each listed one.
    changeItemsLocally(browser, *session, [&](std::vector<BrowserItem> &written) {
        for (std::size_t index = 0; index < written.size(); ++index) {
            BrowserItem &item = written[index];
            const auto found = positionByID.find(item.id);
            if (found == positionByID.end())
                continue;
            // A set the item already lists, in whatever case, is not added a second time, and the
            // names are sorted again only after an addition.
            if (!containsCaseInsensitive(path, item.catalogSets)) {
                item.catalogSets.push_back(path);
                sortNaturally(item.catalogSets);
            }
            // Stored for items that were already members too, so filling an existing set again
            // gives the listed items their new order.
            item.catalogSetSortIndexes[path] = found->second;
            // Indexes into the written items, not positions in the set; the handler below receives
            // them.
            changed.push_back(std::int64_t(index));
        }
    });
    if (!changed.empty())
        markMetadataModifiedHandler(changed);
}

// Works in the opposite direction: reads the set's members in their stored order, asks for a title
// and appends a new presentation that becomes the active one.
void SlideshowLibraryController::createPresentationFromCatalogSet(const QString &givenPath)
{
    const std::optional<QString> path = catalogSetPathComponents(givenPath);
    if (!path)
        return;
    const SidebarFacet facet = SidebarFacet::withText(SidebarFacet::Kind::catalogSet, *path);
    // Run twice, once now and once when the prompt is answered. It therefore holds its own copies
    // of the facet and the path and takes the controller as an argument instead of capturing this.
    const auto members = [facet, setPath = *path](const SlideshowLibraryController &self) {
        std::vector<BrowserItem> items;
        for (const BrowserItem &item : self.session->items()) {
            if (matches(facet, item))
                items.push_back(item);
        }
        return self.browser.displayed().sortInCatalogSetOrder(std::move(items), setPath);
    };
    if (members(*this).empty()) {
        status.setStatusText(QStringLiteral("Catalog set ") + *path + QStringLiteral(" has no items"));
        return;
    }
    AlertContent content = promptContent(
        QStringLiteral("New Presentation from Catalog Set"),
        QStringLiteral("Enter a title. The catalog set order will be preserved."), QStringLiteral("Create"),
        AlertTextField{catalogSetLeafName(*path), QStringLiteral("Presentation"), 320});
    askThen(std::move(content), true,
            [members, setPath = *path](SlideshowLibraryController &self, const QString &typed) {
                const QString title = typed.trimmed();
                if (title.isEmpty()) {
                    self.status.setStatusText(QStringLiteral("Enter a presentation title"));
                    return;
                }
                // The members are gathered again here, so items added, removed or reordered while
                // the prompt was open are taken as they stand now.
                const SavedSlideshow made =
                    self.makeNewPresentation(title, itemIDsOf(members(self)), false, catalogSetsGroup);
                // A copy is appended and made is kept, since its id and title are still needed
                // below.
                self.changeSavedSlideshows(
                    [&](std::vector<SavedSlideshow> &slideshows) { slideshows.push_back(made); });
                self.browser.filters().setActiveSavedSlideshowID(made.id);
                self.browser.filters().setActiveSidebarFacet(SidebarFacet::of(SidebarFacet::Kind::catalog));
                self.notePresentationsChanged();
                self.status.setStatusText(QStringLiteral("Created presentation ") + made.qualifiedTitle() +
                                          QStringLiteral(" from catalog set ") + setPath);
            });
}

} // namespace pondlark
