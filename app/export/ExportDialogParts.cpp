/*
 * Builds the widgets of the export dialogs as free functions that add to a layout the caller
 * passes in and return the part the caller goes on filling. Widgets are owned by their Qt parents,
 * so nothing here needs deleting by hand. ExportConversionControls turns user input into small
 * edit functions handed to one callback, while show carries a conversion the other way, into the
 * controls, with their signals blocked so the two directions cannot feed each other. The folder
 * panel works asynchronously and reports through a callback too.
 */
#include "export/ExportDialogParts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace pondlark {

QLabel *exportCaption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    // A palette role rather than a fixed colour, so the text follows the palette when the theme
    // changes.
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

QVBoxLayout *exportScrollColumn(QWidget *dialog, QVBoxLayout *outer, int spacing, QScrollArea *&scroll)
{
    scroll = new QScrollArea(dialog);
    // Lets the content widget follow the width of the scroll area, so wrapping labels rewrap
    // instead of being cut off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(spacing);
    scroll->setWidget(content);
    // The stretch of 1 gives the column the height left over in outer, so rows added without a
    // stretch keep their natural height.
    outer->addWidget(scroll, 1);
    return column;
}

QHBoxLayout *exportFooter(QWidget *dialog, QVBoxLayout *outer, QProgressBar *&spinner, QLabel *&message)
{
    auto *divider = new QFrame(dialog);
    divider->setFrameShape(QFrame::HLine);
    outer->addWidget(divider);
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(16, 16, 16, 16);
    footer->setSpacing(10);
    spinner = new QProgressBar(dialog);
    // An equal minimum and maximum puts the bar in its busy state, moving without showing
    // progress. It is not hidden here; its visibility is left to the caller.
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(60);
    spinner->setTextVisible(false);
    message = new QLabel(dialog);
    footer->addWidget(spinner);
    footer->addWidget(message);
    // Buttons the caller appends land after this stretch and are therefore pushed to the trailing
    // edge.
    footer->addStretch(1);
    outer->addLayout(footer);
    return footer;
}

QVBoxLayout *exportSection(const QString &title, QVBoxLayout *column, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("exportSection"));
    // The selector names this object, so the background and the rounded corners do not spread to
    // the controls placed inside the frame.
    frame->setStyleSheet(
        QStringLiteral("#exportSection { background: rgba(128, 128, 128, 15); border-radius: 8px; }"));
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
    // A QButtonGroup is exclusive by default and lives as long as row, its parent. No button is
    // checked here, so the caller sets the initial choice. With three titles the ids are 0, 1 and
    // 2.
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
    // Controls may arrive without a parent, as those of ExportConversionControls do; from here on
    // the row owns them. Hiding or disabling the returned row affects title and control together.
    control->setParent(row);
    rowLayout->addWidget(control, 1);
    layout->addWidget(row);
    return row;
}

// The connections capture the widgets and a copy of changed, not this object, so they do not
// depend on where it is stored. Each edit passed to changed refers to variables of the running
// signal handler, so changed must apply it before returning and must not keep it for later.
ExportConversionControls::ExportConversionControls(QVBoxLayout *layout, QWidget *parent,
                                                   const Options &options,
                                                   std::function<void(const Edit &)> changed)
{
    using Format = ExportImageConversion::Format;
    using Background = ExportImageConversion::Background;
    format_ = new QComboBox;
    // The enum value travels as item data, so the order of the list can change without breaking
    // the lookups below or in show.
    for (const Format format : ExportImageConversion::writableCases())
        format_->addItem(ExportImageConversion::rawValue(format).toUpper(), int(format));
    formatRow = exportLabelledRow(QStringLiteral("Format"), format_, layout, parent);
    edge_ = new QSpinBox;
    edge_->setRange(1, 65535);
    edge_->setLocale(QLocale());
    edge_->setGroupSeparatorShown(true);
    edgeRow =
        exportLabelledRow(QStringLiteral("Longest edge (pixels, no enlargement)"), edge_, layout, parent);
    sRGB = new QCheckBox(QStringLiteral("Convert to sRGB"), parent);
    layout->addWidget(sRGB);
    quality_ = new QSlider(Qt::Horizontal);
    quality_->setRange(0, 100);
    qualityRow = exportLabelledRow(options.qualityTitle, quality_, layout, parent);
    background_ = new QComboBox;
    if (options.offersNoBackground)
        background_->addItem(QStringLiteral("Choose for transparent images"), -1);
    background_->addItem(QStringLiteral("White"), int(Background::white));
    background_->addItem(QStringLiteral("Black"), int(Background::black));
    backgroundRow = exportLabelledRow(QStringLiteral("Transparency background"), background_, layout, parent);

    QComboBox *format = format_;
    // The activated signal comes only from a choice by the user, not from setCurrentIndex.
    QObject::connect(format_, &QComboBox::activated, parent, [format, changed](int index) {
        changed([&](ExportImageConversion &c) { c.format = Format(format->itemData(index).toInt()); });
    });
    QSpinBox *edge = edge_;
    const auto edgeEdited = [edge, changed] {
        changed([&](ExportImageConversion &c) { c.longestEdge = edge->value(); });
    };
    // Unlike the other signals used here, valueChanged also fires when code calls setValue; the
    // blockers in show keep that from coming back as an edit. Otherwise editingFinished waits for
    // Return or loss of focus.
    if (options.edgeOnEveryKeystroke)
        QObject::connect(edge_, &QSpinBox::valueChanged, parent, edgeEdited);
    else
        QObject::connect(edge_, &QSpinBox::editingFinished, parent, edgeEdited);
    QObject::connect(sRGB, &QCheckBox::clicked, parent, [changed](bool on) {
        changed([&](ExportImageConversion &c) { c.convertsToSRGB = on; });
    });
    // Every movement, by drag, key or click, is an action; the position is already the new one.
    QSlider *quality = quality_;
    QObject::connect(quality_, &QSlider::actionTriggered, parent, [quality, changed](int) {
        // The slider's value() still holds the old number while this signal runs, hence
        // sliderPosition. A position of 85 gives a quality of 0.85.
        changed([&](ExportImageConversion &c) { c.jpegQuality = quality->sliderPosition() / 100.0; });
    });
    QComboBox *background = background_;
    QObject::connect(background_, &QComboBox::activated, parent, [background, changed](int index) {
        // The "no colour" item carries -1, which becomes an absent background below; the other
        // items carry their enum value.
        const int value = background->itemData(index).toInt();
        changed([&](ExportImageConversion &c) {
            c.background = value < 0 ? std::nullopt : std::optional<Background>(Background(value));
        });
    });
}

void ExportConversionControls::show(const ExportImageConversion &conversion)
{
    // The blockers last until the function returns and must come before the first setter, or
    // showing a conversion would report it as an edit by the user.
    const QSignalBlocker blockers[] = {QSignalBlocker(format_), QSignalBlocker(edge_), QSignalBlocker(sRGB),
                                       QSignalBlocker(quality_), QSignalBlocker(background_)};
    format_->setCurrentIndex(format_->findData(int(conversion.format)));
    // The spin box clamps to its range, so a longest edge of 0 is displayed as 1 while the
    // conversion itself stays as it is.
    edge_->setValue(conversion.longestEdge);
    sRGB->setChecked(conversion.convertsToSRGB);
    // Rounding matters because the product can fall just below a whole number: 0.29 * 100 is
    // slightly less than 29 in a double, and plain truncation would show 28.
    quality_->setValue(int(std::lround(conversion.jpegQuality * 100)));
    const int background = conversion.background ? int(*conversion.background) : -1;
    // Without a "no colour" choice an absent background shows as the first colour, White.
    background_->setCurrentIndex(std::max(0, background_->findData(background)));
}

void presentExportFolderPanel(QWidget *owner, const QString &start, std::function<void(const QString &)> chosen,
                              const QString &prompt, const QString &message)
{
    auto *panel = new QFileDialog(owner ? owner->window() : nullptr,
                                  message.isEmpty() ? QStringLiteral("Choose Folder") : message, start);
    // Qt's own panel behaves the same on every desktop, and tests can drive it.
    panel->setOption(QFileDialog::DontUseNativeDialog);
    // The panel outlives this function and deletes itself once it is closed, whether a folder was
    // chosen or not.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly);
    panel->setLabelText(QFileDialog::Accept, prompt);
    panel->setWindowModality(Qt::WindowModal);
    // The panel belongs to the owner's window, which can outlast the owner itself, so the handler
    // needs its own check that the owner still exists.
    QPointer<QWidget> alive(owner);
    QObject::connect(panel, &QFileDialog::fileSelected, panel,
                     [alive, chosen = std::move(chosen)](const QString &folder) {
                         if (alive && !folder.isEmpty())
                             chosen(folder);
                     });
    // Returns at once; the choice arrives later through fileSelected, and cancelling calls
    // nothing.
    panel->open();
}

} // namespace pondlark
