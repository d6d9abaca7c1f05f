/*
 * Fills a group box with a display picker, a footnote and a switch, and keeps the picker in step
 * with the attached screens. refreshDisplays() runs at the end of construction and again from the
 * ScreenObserver callback, replacing screens_ and the rows while selectedDisplayID_ stays. A pick
 * goes the other way: storeDisplayChoice() finds it among the entries for screens_ and hands it to
 * PresenterModePreferences.
 */
#include "slideshow/PresenterOptionsSection.h"

#include "platform/UserDefaults.h"
#include "slideshow/ScreenObserver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace pondlark {

namespace {

QLabel *secondaryNote(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

PresenterOptionsSection::PresenterOptionsSection(UserDefaults &defaults, PresenterDisplaySource displays,
                                                 QWidget *parent)
    : QGroupBox(QStringLiteral("Presenter"), parent), defaults_(defaults), displaySource_(std::move(displays)),
      picker_(new QComboBox(this)), footnote_(secondaryNote(QString(), this)),
      annotationKeys_(new QCheckBox(QStringLiteral("Annotation keys during presentation"), this))
{
    const PresenterModePreferences preferences(defaults_);
    const std::optional<PresenterDisplayChoice> remembered = preferences.rememberedDisplay();
    // The fallback has to equal the identifier() of the automatic row, since findData() looks the
    // row up by that text.
    selectedDisplayID_ = remembered ? remembered->displayID : QStringLiteral("automatic");
    // Set before toggled is connected below, so loading the stored value does not write it back.
    annotationKeys_->setChecked(preferences.annotationKeysEnabled());

    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Presentation display"), picker_);
    layout->addLayout(form);
    layout->addWidget(footnote_);
    layout->addWidget(annotationKeys_);
    layout->addWidget(secondaryNote(QStringLiteral("When on, 0–5 rate and Ctrl+1–7 label the slide on screen (feedback "
                                                   "on the presenter side only). When off, those keys do nothing "
                                                   "during a show."),
                                    this));

    // Only a pick of the user's is stored: showing the sheet writes nothing.
    connect(picker_, &QComboBox::activated, this,
            [this](int index) { storeDisplayChoice(picker_->itemData(index).toString()); });
    connect(annotationKeys_, &QCheckBox::toggled, this,
            [this](bool enabled) { PresenterModePreferences(defaults_).setAnnotationKeysEnabled(enabled); });
    // Created after the widgets its callback touches. As the last declared member it is destroyed
    // first, while the child widgets still exist.
    screenObserver_ = std::make_unique<ScreenObserver>([this] { refreshDisplays(); });
    refreshDisplays();
}

PresenterOptionsSection::~PresenterOptionsSection() = default;

QString PresenterOptionsSection::footnote() const
{
    return footnote_->text();
}

void PresenterOptionsSection::refreshDisplays()
{
    screens_ = displaySource_();
    // Clearing and refilling moves the current index; the blocker keeps listeners of the picker
    // from seeing those steps as changes.
    const QSignalBlocker blocker(picker_);
    picker_->clear();
    for (const PresenterDisplayMenuEntry &row : PresenterDisplayMenuEntry::entries(screens_))
        picker_->addItem(row.title, row.identifier());
    // For a display that is not attached findData() gives -1, which leaves no row selected. The
    // row is selected again once the display returns.
    picker_->setCurrentIndex(picker_->findData(selectedDisplayID_));
    footnote_->setText(screens_.size() > 1
                           ? QStringLiteral("With two displays the show fills the chosen display and this window stays "
                                            "as the presenter view.")
                           : QStringLiteral("Only one display is attached: the show fills this screen as before."));
}

void PresenterOptionsSection::storeDisplayChoice(const QString &identifier)
{
    selectedDisplayID_ = identifier;
    std::optional<PresenterDisplayChoice> choice;
    // The picker's data holds just the identifier, so the full choice, name included, comes from
    // the entries of the same screens the rows were built from.
    for (const PresenterDisplayMenuEntry &row : PresenterDisplayMenuEntry::entries(screens_)) {
        if (row.identifier() == identifier) {
            choice = row.choice;
            break;
        }
    }
    // The choice is absent for the automatic row and for an identifier without a row; both remove
    // the stored key.
    PresenterModePreferences(defaults_).setRememberedDisplay(choice);
}

} // namespace pondlark
