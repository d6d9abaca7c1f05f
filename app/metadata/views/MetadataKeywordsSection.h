// The Keywords section of the metadata panel: keywords, hierarchy and catalog sets as token lists
// the user edits as text, each edit handed on at once as the whole clean list, and people,
// categories and the file's own keywords to read.
#pragma once

#include "metadata/views/MetadataPanelParts.h"

#include <QPlainTextEdit>
#include <QStringList>

#include <functional>

namespace pondlark {

class MetadataFieldRow;

// One editable token list: a bordered field of one to four lines.
class MetadataTokenListField : public QPlainTextEdit {
    Q_OBJECT

public:
    MetadataTokenListField(const QString &title, std::function<void(const QStringList &)> onChange,
                           QWidget *parent = nullptr);

    // The stored list; shown at once unless the user is typing in the field.
    void setTokens(const QStringList &tokens);

    QSize sizeHint() const override;

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showStored();
    void fitHeight();

    std::function<void(const QStringList &)> onChange_;
    QString stored_;
    bool showing_ = false;
};

class MetadataKeywordsSection : public MetadataSectionBody {
    Q_OBJECT

public:
    explicit MetadataKeywordsSection(const MetadataPanelCallbacks &callbacks, QWidget *parent = nullptr);

    void refresh(const MetadataPanelInputs &inputs, const BrowserItem &item) override;

private:
    MetadataTokenListField *keywords_;
    MetadataTokenListField *hierarchy_;
    MetadataTokenListField *catalogSets_;
    MetadataFieldRow *people_;
    MetadataFieldRow *categories_;
    MetadataFieldRow *embedded_;
};

} // namespace pondlark
