// The tools above the folder tree: the find field with its clear button, Find, Collapse All,
// Reveal Selected Image Folder, and the line counting the matching folders while a filter is set.
// Typing changes only the draft; the sidebar view decides what the buttons do.
#pragma once

#include <QWidget>

#include <cstdint>

class QLabel;
class QLineEdit;
class QToolButton;

namespace pondlark {

class SidebarFolderTools : public QWidget {
    Q_OBJECT

public:
    struct State {
        QString draft;
        bool filterApplied = false;
        std::int64_t matchCount = 0;
        bool hasFolders = false;
        bool canReveal = false;
    };

    explicit SidebarFolderTools(QWidget *parent = nullptr);

    // Shows the state; the field's text changes only when it differs from the draft.
    void setState(const State &state);

    QLineEdit *findField() const { return field_; }
    QToolButton *clearButton() const { return clear_; }
    QToolButton *findButton() const { return find_; }
    QToolButton *collapseAllButton() const { return collapseAll_; }
    QToolButton *revealButton() const { return reveal_; }
    QLabel *matchLine() const { return matches_; }

Q_SIGNALS:
    void draftEdited(const QString &draft);
    void applyRequested();
    void clearRequested();
    void collapseAllRequested();
    void revealRequested();
    // The widget's height changed: the list makes its row as high.
    void heightChanged();

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColors();

    QLineEdit *field_;
    QToolButton *clear_;
    QToolButton *find_;
    QToolButton *collapseAll_;
    QToolButton *reveal_;
    QLabel *matches_;
};

} // namespace pondlark
