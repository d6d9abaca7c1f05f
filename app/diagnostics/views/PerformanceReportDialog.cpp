// The window that shows the performance report, with a button that copies it.
#include "diagnostics/views/PerformanceReportDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pondlark {

// Lays out a modal window around a read-only text box and fills it once with the text that
// makeReport returns. The text does not refresh while the window is open. Copying calls the same
// function again, so makeReport must be callable, and whatever it captures must stay valid as long
// as the dialog can be used.
PerformanceReportDialog::PerformanceReportDialog(std::function<QString()> makeReport, QWidget *parent)
    : QDialog(parent), makeReport_(std::move(makeReport))
{
    setWindowTitle(QStringLiteral("Performance Diagnostics"));
    setModal(true);

    auto *message = new QLabel(QStringLiteral("Performance Diagnostics"), this);
    QFont messageFont = message->font();
    messageFont.setBold(true);
    message->setFont(messageFont);
    auto *informative =
        new QLabel(QStringLiteral("Slow development events recorded while diagnostics are enabled."), this);
    informative->setWordWrap(true);

    auto *text = new QPlainTextEdit(this);
    text->setObjectName(QStringLiteral("reportText"));
    text->setReadOnly(true);
    // Comes after setReadOnly(), which sets interaction flags of its own and would replace these.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    text->setFrameShape(QFrame::StyledPanel);
    QFont monospace = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    monospace.setPointSize(12);
    monospace.setWeight(QFont::Normal);
    text->setFont(monospace);
    text->setFixedSize(textWidth, textHeight);
    text->setPlainText(makeReport_());

    auto *copy = new QPushButton(QStringLiteral("Copy"), this);
    copy->setObjectName(QStringLiteral("copyButton"));
    copy->setDefault(true);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    // Without this the button would become the default whenever it has the focus, and Return would
    // no longer copy.
    ok->setAutoDefault(false);
    connect(copy, &QPushButton::clicked, this, [this] {
        copyReport();
        accept();
    });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(copy);
    buttons->addWidget(ok);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(message);
    layout->addWidget(informative);
    layout->addWidget(text);
    layout->addLayout(buttons);
    // Ties the window to its layout's size, so the user cannot resize it around the fixed text
    // box.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// The clipboard gets a freshly built report, which can hold events newer than those in the window
// and a later generation time.
void PerformanceReportDialog::copyReport()
{
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(makeReport_(), QClipboard::Clipboard);
}

} // namespace pondlark
