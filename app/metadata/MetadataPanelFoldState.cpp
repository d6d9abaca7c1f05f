// Loading, changing and storing the folding of the metadata panel.
#include "metadata/MetadataPanelFoldState.h"

#include <algorithm>

namespace pondlark {

namespace {

const QString collapsedKey = QStringLiteral("metadataPanelCollapsedSections");
const QString presetKey = QStringLiteral("metadataPanelActivePreset");
const QString savedKey = QStringLiteral("metadataPanelPresetSavedCollapsedSections");
const QString notesOnlyText = QStringLiteral("notesOnly");

// The set iterates in enum order, so the texts are sorted afterwards: notes and dates come out of
// the set in that order but are stored as "dates", "notes".
QStringList storedForm(const MetadataPanelFoldState::Sections &sections)
{
    QStringList texts;
    for (const MetadataPanelSection section : sections)
        texts.append(rawValue(section));
    // Code-unit order, as the stored arrays have it.
    std::sort(texts.begin(), texts.end());
    return texts;
}

} // namespace

// These texts are what the settings hold. Changing one makes parseMetadataPanelSection skip the
// stored entry, and that section then loads unfolded.
QString rawValue(MetadataPanelSection section)
{
    switch (section) {
    case MetadataPanelSection::notes:
        return QStringLiteral("notes");
    case MetadataPanelSection::ratingAndLabels:
        return QStringLiteral("ratingAndLabels");
    case MetadataPanelSection::keywords:
        return QStringLiteral("keywords");
    case MetadataPanelSection::dates:
        return QStringLiteral("dates");
    case MetadataPanelSection::file:
        return QStringLiteral("file");
    case MetadataPanelSection::sourceAndProvenance:
        return QStringLiteral("sourceAndProvenance");
    case MetadataPanelSection::camera:
        return QStringLiteral("camera");
    case MetadataPanelSection::description:
        return QStringLiteral("description");
    case MetadataPanelSection::gps:
        return QStringLiteral("gps");
    }
    return {};
}

std::optional<MetadataPanelSection> parseMetadataPanelSection(const QString &text)
{
    // Goes through the array and not the enum, so a section left out of allMetadataPanelSections
    // would be stored but never read back.
    for (const MetadataPanelSection section : allMetadataPanelSections)
        if (rawValue(section) == text)
            return section;
    return std::nullopt;
}

MetadataPanelFoldState::MetadataPanelFoldState(UserDefaults &defaults, QObject *parent)
    : QObject(parent), defaults_(defaults)
{
    collapsedSections_ = sections(defaults_.stringListValue(collapsedKey));
    // The remembered folding is read only while the preset is in force; with any other stored text
    // both members stay empty, as clearPreset leaves them.
    if (defaults_.stringValue(presetKey) == notesOnlyText) {
        activePreset_ = MetadataPanelFoldPreset::notesOnly;
        presetSavedCollapsedSections_ = sections(defaults_.stringListValue(savedKey));
    }
}

MetadataPanelFoldState &MetadataPanelFoldState::shared()
{
    // Made once and never deleted, so references to it stay valid until the process ends.
    static auto *state = new MetadataPanelFoldState(UserDefaults::shared());
    return *state;
}

MetadataPanelFoldState::Sections MetadataPanelFoldState::sections(const std::optional<QStringList> &stored)
{
    Sections result;
    for (const QString &text : stored.value_or(QStringList{}))
        if (const auto section = parseMetadataPanelSection(text))
            result.insert(*section);
    return result;
}

void MetadataPanelFoldState::toggle(MetadataPanelSection section)
{
    // erase returns how many entries it removed; zero means the section was open, so it is folded
    // instead. An active preset stays active, and clearPreset later discards what was toggled
    // under it.
    if (!collapsedSections_.erase(section))
        collapsedSections_.insert(section);
    persist();
    Q_EMIT changed();
}

void MetadataPanelFoldState::applyNotesOnlyPreset()
{
    // Only the first application remembers the folding. A second one would otherwise save the
    // preset's own folding, and clearPreset could no longer give the user's back.
    if (!activePreset_)
        presetSavedCollapsedSections_ = collapsedSections_;
    activePreset_ = MetadataPanelFoldPreset::notesOnly;
    collapsedSections_ = Sections(allMetadataPanelSections.begin(), allMetadataPanelSections.end());
    collapsedSections_.erase(MetadataPanelSection::notes);
    persist();
    Q_EMIT changed();
}

void MetadataPanelFoldState::clearPreset()
{
    if (!activePreset_)
        return;
    // The saved folding must be copied back before it is reset two lines below.
    collapsedSections_ = presetSavedCollapsedSections_.value_or(Sections{});
    activePreset_.reset();
    presetSavedCollapsedSections_.reset();
    persist();
    Q_EMIT changed();
}

void MetadataPanelFoldState::persist()
{
    defaults_.setStringList(collapsedKey, storedForm(collapsedSections_));
    // Without a preset both keys are removed, so the next launch can't restore an outdated one.
    if (!activePreset_) {
        defaults_.remove(presetKey);
        defaults_.remove(savedKey);
        return;
    }
    defaults_.setString(presetKey, notesOnlyText);
    defaults_.setStringList(savedKey, storedForm(presetSavedCollapsedSections_.value_or(Sections{})));
}

} // namespace pondlark
