#include "export/ExportDialogParts.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace pondlark {

QLabel *exportCaption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QLabel *exportHeading(const QString &text, QWidget *parent, double scale)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

QVBoxLayout *exportSection(const QString &title, QVBoxLayout *column, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("exportSection"));
    frame->setStyleSheet(QStringLiteral("#exportSection { background: rgba(128, 128, 128, 15); border-radius: 8px; }"));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    layout->addWidget(exportHeading(title, frame));
    column->addWidget(frame);
    return layout;
}

QButtonGroup *exportSegments(const QStringList &titles, QVBoxLayout *layout, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    auto *group = new QButtonGroup(row);
    for (int index = 0; index < titles.size(); ++index) {
        auto *button = new QToolButton(row);
        button->setText(titles[index]);
        button->setCheckable(true);
        group->addButton(button, index);
        rowLayout->addWidget(button);
    }
    rowLayout->addStretch();
    layout->addWidget(row);
    return group;
}

QWidget *exportLabelledRow(const QString &title, QWidget *control, QVBoxLayout *layout, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addWidget(new QLabel(title, row));
    control->setParent(row);
    rowLayout->addWidget(control, 1);
    layout->addWidget(row);
    return row;
}

void presentExportFolderPanel(QWidget *owner, const QString &start, std::function<void(const QString &)> chosen)
{
    auto *panel = new QFileDialog(owner ? owner->window() : nullptr, QStringLiteral("Choose Folder"), start);
    // Qt's own panel behaves the same on every desktop, and tests can drive it.
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly);
    panel->setLabelText(QFileDialog::Accept, QStringLiteral("Choose"));
    panel->setWindowModality(Qt::WindowModal);
    QPointer<QWidget> alive(owner);
    QObject::connect(panel, &QFileDialog::fileSelected, panel,
                     [alive, chosen = std::move(chosen)](const QString &folder) {
                         if (alive && !folder.isEmpty())
                             chosen(folder);
                     });
    panel->open();
}

void centreOnActiveScreen(QWidget &window)
{
    QWidget *active = QApplication::activeWindow();
    if (!active || active == &window || !active->screen())
        return;
    const QRect visible = active->screen()->availableGeometry();
    const QRect frame = window.frameGeometry();
    window.move(visible.center() - QPoint(frame.width() / 2, frame.height() / 2));
}

} // namespace pondlark
