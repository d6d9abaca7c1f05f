// QMessageBox behind the Alert helper.
#include "platform/Alert.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace pondlark {
namespace {

class MessageBoxAlert final : public ShownAlert {
public:
    MessageBoxAlert(QMessageBox *box, QLineEdit *field) : box_(box), field_(field) {}
    void setInformativeText(const QString &text) override
    {
        if (box_)
            box_->setInformativeText(text);
    }
    bool isShown() const override { return box_ && box_->isVisible(); }
    QString textFieldValue() const override { return field_ ? field_->text() : QString(); }
    void dismiss() override
    {
        // A message box without an escape button refuses close(); its end answers no button.
        if (box_) {
            box_->hide();
            box_->deleteLater();
        }
    }

private:
    QPointer<QMessageBox> box_;
    QPointer<QLineEdit> field_;
};

// The field goes between the texts and the buttons; added last, as every change of a text lays
// the box out anew.
QLineEdit *addTextField(QMessageBox *box, const AlertTextField &content)
{
    auto *grid = qobject_cast<QGridLayout *>(box->layout());
    auto *buttons = box->findChild<QDialogButtonBox *>();
    if (!grid || !buttons)
        return nullptr;
    auto *field = new QLineEdit(content.text, box);
    field->setPlaceholderText(content.placeholder);
    field->setMinimumWidth(content.width);
    field->selectAll();
    grid->removeWidget(buttons);
    const int row = grid->rowCount();
    // Under the texts, in their column: a field in a column of its own would squeeze them aside.
    int textColumn = 1;
    if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
        int labelRow = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(label), &labelRow, &textColumn, &rowSpan, &columnSpan);
    }
    grid->addWidget(field, row, textColumn, 1, grid->columnCount() - textColumn);
    grid->addWidget(buttons, row + 1, 0, 1, grid->columnCount());
    return field;
}

class MessageBoxPresenter final : public AlertPresenter {
public:
    std::shared_ptr<ShownAlert> present(const AlertContent &content, QWidget *window,
                                        std::function<void(int)> onResponse) override
    {
        auto *box = new QMessageBox(window);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setIcon(content.style == AlertStyle::critical        ? QMessageBox::Critical
                     : content.style == AlertStyle::informational ? QMessageBox::Information
                                                                  : QMessageBox::Warning);
        // Texts carry names from outside (catalogs, files): shown as they are, never as markup.
        box->setTextFormat(Qt::PlainText);
        box->setText(content.messageText);
        box->setInformativeText(content.informativeText);
        if (auto *informative = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
            informative->setTextFormat(Qt::PlainText);
        const QStringList titles =
            content.buttonTitles.isEmpty() ? QStringList{QStringLiteral("OK")} : content.buttonTitles;
        QList<QAbstractButton *> buttons;
        for (const QString &title : titles)
            // One role for all keeps the buttons in the order given, the first the default.
            buttons.append(box->addButton(title, QMessageBox::ActionRole));
        box->setDefaultButton(qobject_cast<QPushButton *>(buttons.first()));
        QLineEdit *field = content.textField ? addTextField(box, *content.textField) : nullptr;
        auto answered = std::make_shared<bool>(false);
        QObject::connect(box, &QMessageBox::buttonClicked, box,
                         [buttons, onResponse, answered](QAbstractButton *clicked) {
                             if (std::exchange(*answered, true))
                                 return;
                             const auto position = buttons.indexOf(clicked);
                             onResponse(position < 0 ? alertNoButtonReturn
                                                     : alertFirstButtonReturn + static_cast<int>(position));
                         });
        QObject::connect(box, &QObject::destroyed, [onResponse, answered] {
            if (!std::exchange(*answered, true))
                onResponse(alertNoButtonReturn);
        });
        box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
        box->open();
        // Only now: showing the box gives the keyboard to its default button.
        if (field)
            field->setFocus();
        return std::make_shared<MessageBoxAlert>(box, field);
    }
};

std::shared_ptr<AlertPresenter> &installedPresenter()
{
    static std::shared_ptr<AlertPresenter> presenter;
    return presenter;
}

} // namespace

AlertPresenter &Alert::presenter()
{
    static MessageBoxPresenter messageBoxes;
    if (auto &installed = installedPresenter())
        return *installed;
    return messageBoxes;
}

void Alert::setPresenter(std::shared_ptr<AlertPresenter> presenter)
{
    installedPresenter() = std::move(presenter);
}

std::shared_ptr<ShownAlert> Alert::show(const AlertContent &content, QWidget *window,
                                        std::function<void(int)> onResponse)
{
    return presenter().present(content, window, std::move(onResponse));
}

std::shared_ptr<ShownAlert> Alert::prompt(AlertContent content, QWidget *window,
                                          std::function<void(int, QString)> onResponse)
{
    if (!content.textField)
        content.textField = AlertTextField{};
    // The answer reads the field through the shown alert, which the callback keeps until then
    // (the caller may drop its own handle); an answer before present returns has no text.
    struct Pending {
        std::shared_ptr<ShownAlert> alert;
        bool answered = false;
    };
    auto pending = std::make_shared<Pending>();
    auto alert = presenter().present(content, window, [pending, onResponse = std::move(onResponse)](int response) {
        pending->answered = true;
        const std::shared_ptr<ShownAlert> answered = std::exchange(pending->alert, nullptr);
        onResponse(response, answered ? answered->textFieldValue() : QString());
    });
    if (!pending->answered)
        pending->alert = alert;
    return alert;
}

QPointer<QTimer> scheduleMainRunLoopTimer(std::function<bool()> tick, double intervalSeconds)
{
    auto *timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(static_cast<int>(intervalSeconds * 1000.0));
    QObject::connect(timer, &QTimer::timeout, timer, [timer, tick = std::move(tick)] {
        if (!tick()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
    return timer;
}

} // namespace pondlark
