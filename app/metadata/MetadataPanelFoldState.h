// Which sections of the metadata panel are folded: one state for every window, kept across
// launches, with the notes-only preset of presenter mode that gives the user's folding back.
#pragma once

#include "platform/UserDefaults.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <set>

namespace pondlark {

enum class MetadataPanelSection {
    notes,
    ratingAndLabels,
    keywords,
    dates,
    file,
    sourceAndProvenance,
    camera,
    description,
    gps
};

inline constexpr std::array allMetadataPanelSections{
    MetadataPanelSection::notes,    MetadataPanelSection::ratingAndLabels,
    MetadataPanelSection::keywords, MetadataPanelSection::dates,
    MetadataPanelSection::file,     MetadataPanelSection::sourceAndProvenance,
    MetadataPanelSection::camera,   MetadataPanelSection::description,
    MetadataPanelSection::gps};

QString rawValue(MetadataPanelSection section);
// Exact match of the nine texts.
std::optional<MetadataPanelSection> parseMetadataPanelSection(const QString &rawValue);

enum class MetadataPanelFoldPreset { notesOnly };

class MetadataPanelFoldState : public QObject {
    Q_OBJECT

public:
    using Sections = std::set<MetadataPanelSection>;

    explicit MetadataPanelFoldState(UserDefaults &defaults, QObject *parent = nullptr);
    // Over the program's settings, made on first use; main thread.
    static MetadataPanelFoldState &shared();

    const Sections &collapsedSections() const { return collapsedSections_; }
    std::optional<MetadataPanelFoldPreset> activePreset() const { return activePreset_; }

    void toggle(MetadataPanelSection section);
    // Applying again while the preset is in force keeps the folding remembered the first time.
    void applyNotesOnlyPreset();
    // Without an active preset nothing happens, and nothing is written.
    void clearPreset();
    void persist();

    // Texts that name no section are skipped; an absent list is empty.
    static Sections sections(const std::optional<QStringList> &stored);

Q_SIGNALS:
    void changed();

private:
    Sections collapsedSections_;
    std::optional<MetadataPanelFoldPreset> activePreset_;
    std::optional<Sections> presetSavedCollapsedSections_;
    UserDefaults &defaults_;
};

} // namespace pondlark
