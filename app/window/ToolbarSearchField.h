// The toolbar's search field. What the user types is a draft; the window's query changes only on
// Return or the clear button, and any query the window sets itself replaces the draft.
#pragma once

// moc needs none of these, and cannot parse the standard concepts some of them reach.
#ifndef Q_MOC_RUN
#include "records/Uuid.h"
#include "search/SearchSubmissionState.h"
#endif

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QToolButton;

namespace pondlark {

struct ToolbarChromeColors;
class SearchLineEdit;

struct ToolbarSearchInputs {
    QString query;
    Uuid sessionID;
    // Raised by the query's owner on every assignment it makes itself, also of an unchanged text.
    qint64 queryAssignmentRevision = 0;
};

struct ToolbarSearchActions {
    // The write of the window's query binding.
    std::function<void(const QString &)> setQuery;
    // After every submission; the owner moves keyboard focus to the results.
    std::function<void()> onSubmitFocusResults;
    std::function<void(bool)> onSearchFocusChange;
};

class ToolbarSearchField : public QWidget {
    Q_OBJECT

public:
    ToolbarSearchField(const ToolbarSearchInputs &inputs, ToolbarSearchActions actions,
                       QWidget *parent = nullptr);
    // Reports the loss of focus: a field that goes away never leaves its owner believing it focused.
    ~ToolbarSearchField() override;

    // Runs the reaction of each input that differs from the last ones, in the order query,
    // assignment revision, session.
    void setInputs(const ToolbarSearchInputs &inputs);
    void applyColors(const ToolbarChromeColors &colors);

    const SearchSubmissionState &submission() const { return submission_; }
    const ToolbarSearchInputs &inputs() const { return inputs_; }
    bool isSearchFocused() const { return isSearchFocused_; }
    QLineEdit *lineEdit() const;
    QToolButton *clearButton() const { return clearButton_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    friend class SearchLineEdit;

    void edited(const QString &text);
    void submit();
    void cancel();
    void clear();
    void focusChanged(bool focused);
    void writeQuery(const QString &query);
    void reportFocus(bool focused);
    void showSubmission();

    ToolbarSearchInputs inputs_;
    ToolbarSearchActions actions_;
    SearchSubmissionState submission_;
    bool isSearchFocused_ = false;
    bool handlingSubmit_ = false;
    QColor panelBackground_;
    QColor separator_;
    QLabel *glass_ = nullptr;
    SearchLineEdit *edit_ = nullptr;
    QToolButton *clearButton_ = nullptr;
};

} // namespace pondlark
