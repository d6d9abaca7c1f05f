// The Presentation Options sheet of a catalog window: the title page and its lines, playback,
// display and the presenter section. Every control writes through at once; Done cleans the
// settings up and closes the sheet.
#pragma once

#include "presentations/SavedSlideshow.h"
#include "slideshow/PresenterDisplay.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace pondlark {

class PresenterOptionsSection;
class UserDefaults;

class SlideshowOptionsView : public QDialog {
    Q_OBJECT

public:
    // The settings being edited, read and written where the window keeps them.
    struct Binding {
        std::function<SlideshowSettings()> get;
        std::function<void(const SlideshowSettings &)> set;
    };

    // A window-modal sheet of the given window.
    SlideshowOptionsView(QWidget *window, Binding settings, UserDefaults &defaults,
                         PresenterDisplaySource displays = attachedPresenterDisplays);
    ~SlideshowOptionsView() override;

    static constexpr int stepperMinimum = 1;
    static constexpr int stepperMaximum = 120;

    void addTitleLine();
    void removeEmptyTitleLines();
    // The stepper's move by whole seconds, kept between its bounds.
    void stepInterval(int seconds);
    // Normalises the settings, then closes the sheet.
    void done();

    QCheckBox *titlePageSwitch() const { return titlePage_; }
    QList<QLineEdit *> titleLineFields() const;
    QString intervalLabel() const;
    PresenterOptionsSection *presenterSection() const { return presenter_; }
    QPushButton *doneButton() const { return doneButton_; }

private:
    SlideshowSettings settings() const { return binding_.get(); }
    void change(const std::function<void(SlideshowSettings &)> &edit);
    // The line fields, the label and the switches as the settings hold them.
    void refresh();
    void rebuildTitleLines();

    Binding binding_;
    QCheckBox *titlePage_;
    QWidget *titleLinesBox_;
    QVBoxLayout *titleLinesLayout_;
    QCheckBox *autoPlay_;
    QLabel *interval_;
    QCheckBox *loop_;
    QCheckBox *random_;
    QComboBox *fitMode_;
    QCheckBox *controlsHidden_;
    PresenterOptionsSection *presenter_;
    QPushButton *doneButton_;
};

} // namespace pondlark
