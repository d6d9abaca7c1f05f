// The window-modal editor of one smart set. It works on its own copy, the draft: a name, whether
// all or any rules must match, and the rules, composed one at a time in the new-rule form and
// appended; a rule is never changed in place. Chosen days become fixed instants when a rule is
// added, in the zone the editor was opened in. Nothing reaches the catalog until the save action
// takes the draft.
#pragma once

// moc needs none of these, and cannot parse the standard concepts some of them reach.
#ifndef Q_MOC_RUN
#include "records/CatalogSmartSet.h"
#endif

#include <QDate>
#include <QDialog>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <optional>

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QVBoxLayout;

namespace pondlark {

class SmartCatalogSetEditor : public QDialog {
    Q_OBJECT

public:
    // Stores the finished set; throws SmartCatalogSetEditing::Invalid with the text to show when it
    // refuses, and the editor stays open with the draft as it was.
    using Save = std::function<void(const CatalogSmartSet &)>;

    // Days begin and end in the system's zone as it is when the editor opens.
    SmartCatalogSetEditor(CatalogSmartSet draft, Save save, QWidget *parent = nullptr);
    ~SmartCatalogSetEditor() override;

    const CatalogSmartSet &draft() const { return draft_; }
    const std::optional<QString> &error() const { return error_; }
    const QTimeZone &zone() const { return zone_; }

    // The kinds of the new-rule form, in the picker's order.
    static const QStringList &ruleKinds();
    // One line per rule, dates as UTC instants with milliseconds.
    static QString ruleDescription(const CatalogSmartSetRule &rule);

    // Appends the rule the form describes; false, with the message shown, when it cannot.
    bool addRule();
    void removeRule(int index);
    // Hands the draft to the save action, closing on success.
    void save();

    // The form, for the keyboard and for tests.
    QLineEdit *nameField() const { return name_; }
    QButtonGroup *matchButtons() const { return match_; }
    QComboBox *kindPicker() const { return kind_; }
    QComboBox *ratingComparisonPicker() const { return ratingComparison_; }
    QSpinBox *ratingStepper() const { return rating_; }
    QLineEdit *keywordField() const { return keyword_; }
    QComboBox *availabilityPicker() const { return availability_; }
    QComboBox *dayComparisonPicker() const { return dayComparison_; }
    QDateEdit *startDayPicker() const { return start_; }
    QDateEdit *endDayPicker() const { return end_; }
    QPushButton *saveButton() const { return saveButton_; }
    QPushButton *cancelButton() const { return cancelButton_; }
    // The rule list's lines, as shown.
    QStringList shownRuleLines() const;

private:
    void buildForm();
    void showRules();
    void showError();
    void kindChanged();
    void dayComparisonChanged();
    // The rule of the form, or the message saying why there is none.
    std::optional<CatalogSmartSetRule> ruleFromForm(QString &failure) const;
    CatalogTime firstInstantOf(const QDate &day) const;

    CatalogSmartSet draft_;
    Save save_;
    std::optional<QString> error_;
    QTimeZone zone_;

    QLineEdit *name_ = nullptr;
    QButtonGroup *match_ = nullptr;
    QWidget *ruleList_ = nullptr;
    QVBoxLayout *ruleLines_ = nullptr;
    QComboBox *kind_ = nullptr;
    QStackedWidget *valueEditors_ = nullptr;
    QComboBox *ratingComparison_ = nullptr;
    QSpinBox *rating_ = nullptr;
    QLineEdit *keyword_ = nullptr;
    QComboBox *availability_ = nullptr;
    QComboBox *dayComparison_ = nullptr;
    QDateEdit *start_ = nullptr;
    QWidget *endRow_ = nullptr;
    QDateEdit *end_ = nullptr;
    QLabel *zoneCaption_ = nullptr;
    QLabel *errorLabel_ = nullptr;
    QPushButton *saveButton_ = nullptr;
    QPushButton *cancelButton_ = nullptr;
};

} // namespace pondlark
