// The placeholder the browser shows where it has nothing to show: a large symbol, a headline and
// one explanatory sentence, centred, in the window's greys. It holds no state of its own.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace pondlark {

class BrowserEmptyStateView : public QWidget {
    Q_OBJECT

public:
    static constexpr int symbolPixels = 36;
    static constexpr int headlinePixels = 18;
    static constexpr int explanationPixels = 13;
    static constexpr int explanationMaximumWidth = 340;
    static constexpr int spacing = 10;
    static constexpr int padding = 32;

    // The texts are shown exactly as given: never translated, never read as markup.
    BrowserEmptyStateView(QString title, QString systemImage, QString description, QWidget *parent = nullptr);

    // For a placeholder whose cause changes: what is missing now.
    void setTexts(QString title, QString description);

    const QString &title() const { return title_; }
    const QString &systemImage() const { return systemImage_; }
    const QString &description() const { return description_; }
    QLabel *symbolLabel() const { return symbol_; }
    QLabel *headlineLabel() const { return headline_; }
    QLabel *explanationLabel() const { return explanation_; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColors();
    void showTexts();

    QString title_;
    QString systemImage_;
    QString description_;
    QLabel *symbol_ = nullptr;
    QLabel *headline_ = nullptr;
    QLabel *explanation_ = nullptr;
};

} // namespace pondlark
