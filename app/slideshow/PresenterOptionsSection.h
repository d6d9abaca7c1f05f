// The "Presenter" section of the presentation options: which display shows the show and whether
// the annotation keys work during it. Everything it changes is stored at once.
#pragma once

#include "slideshow/PresenterDisplay.h"

#include <QGroupBox>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;

namespace pondlark {

class ScreenObserver;
class UserDefaults;

class PresenterOptionsSection : public QGroupBox {
    Q_OBJECT

public:
    // The choice and the switch as the given settings hold them; the rows follow the screens.
    PresenterOptionsSection(UserDefaults &defaults, PresenterDisplaySource displays, QWidget *parent = nullptr);
    ~PresenterOptionsSection() override;

    QComboBox *displayPicker() const { return picker_; }
    QCheckBox *annotationKeysSwitch() const { return annotationKeys_; }
    QString footnote() const;
    // The picker row shown as selected; a remembered display that is not attached names no row.
    const QString &selectedDisplayID() const { return selectedDisplayID_; }

    // Builds the rows again from the screens, keeping the selection as it is.
    void refreshDisplays();

private:
    void storeDisplayChoice(const QString &identifier);

    UserDefaults &defaults_;
    PresenterDisplaySource displaySource_;
    std::vector<PresenterDisplay> screens_;
    QString selectedDisplayID_;
    QComboBox *picker_;
    QLabel *footnote_;
    QCheckBox *annotationKeys_;
    std::unique_ptr<ScreenObserver> screenObserver_;
};

} // namespace pondlark
