// The body of a read-only section of the metadata panel: the section's rows as field rows made
// once and reused, so a refresh changes only the texts that differ. The Source / Provenance body
// also holds the manual AI-origin correction where its rows ask for it.
#pragma once

#include "metadata/MetadataPanelFoldState.h"
#include "metadata/MetadataSectionRows.h"
#include "metadata/views/MetadataPanelParts.h"

#include <functional>
#include <vector>

namespace pondlark {

class MetadataFieldRow;

class MetadataRowsSection : public MetadataSectionBody {
    Q_OBJECT

public:
    using RowsOf = std::function<MetadataSectionRows::Rows(const MetadataPanelInputs &, const BrowserItem &)>;

    MetadataRowsSection(RowsOf rowsOf, const MetadataPanelCallbacks &callbacks, QWidget *parent = nullptr);
    // The rows of the read-only sections; none for a section with a body of its own.
    static RowsOf rowsOf(MetadataPanelSection section);

    void refresh(const MetadataPanelInputs &inputs, const BrowserItem &item) override;
    // The shown field rows in order, for the panel's tests and screenshots.
    std::vector<MetadataFieldRow *> shownRows() const;
    QWidget *correctionControl() const { return correction_; }

private:
    QWidget *makeCorrectionControl();

    RowsOf rowsOf_;
    std::vector<MetadataFieldRow *> rows_;
    std::size_t shownCount_ = 0;
    QWidget *correction_ = nullptr;
    std::vector<QWidget *> order_;
};

} // namespace pondlark
