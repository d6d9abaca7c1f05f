// The content of the update window: the phase of its model, the release on offer with its notes
// and size, a download's progress and outcome, the weekly-check checkbox and the phase's buttons.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QHBoxLayout;

namespace pondlark {

class UpdateSheetModel;

class UpdateSheet : public QWidget {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 520;

    // The host named in the checkbox's help tag; empty when the build names none.
    UpdateSheet(UpdateSheetModel &model, QString updateHost, QWidget *parent = nullptr);

    // "Downloading Pondlark-1205.zip to your Downloads folder… 42%".
    static QString downloadingText(const QString &build, double fraction);

    // Escape runs the phase's cancelling button, Return its default one.
    void pressEscape();
    void pressReturn();

    QCheckBox *weeklyCheckBox() const { return weeklyCheck_; }
    const std::vector<QPushButton *> &buttons() const { return buttons_; }
    QPushButton *escapeButton() const { return escapeButton_; }
    QPushButton *defaultButton() const { return defaultButton_; }
    QProgressBar *downloadProgress() const { return progress_; }
    QLabel *downloadingLabel() const { return downloadingLabel_; }
    // The texts of the phase's own labels, top to bottom.
    QStringList phaseTexts() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void rebuild();
    void addReleaseHeader(QVBoxLayout *into);
    QPushButton *addButton(const QString &title, std::function<void()> action);
    QLabel *addLabel(QVBoxLayout *into, const QString &text, bool wrapping, bool secondary, int sizeChange = 0,
                     bool bold = false);

    UpdateSheetModel &model_;
    QWidget *phaseArea_ = nullptr;
    QVBoxLayout *phaseLayout_ = nullptr;
    QHBoxLayout *buttonRow_ = nullptr;
    QCheckBox *weeklyCheck_ = nullptr;
    std::vector<QPushButton *> buttons_;
    QPushButton *escapeButton_ = nullptr;
    QPushButton *defaultButton_ = nullptr;
    QProgressBar *progress_ = nullptr;
    QLabel *downloadingLabel_ = nullptr;
    std::vector<QLabel *> phaseLabels_;
    // What the phase area shows now, so that progress reports update it in place.
    int shownKind_ = -1;
};

} // namespace pondlark
