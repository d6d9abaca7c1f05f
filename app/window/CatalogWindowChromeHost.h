// The catalog window's frame follows its document controller: the title, the file the window
// stands for, the edited mark, and the window's part in closing and quitting. It draws nothing;
// it is evaluated again after every change the controller announces.
#pragma once

#include "window/WindowRegion.h"

#ifndef Q_MOC_RUN
#include "shell/CatalogWindowCoordinator.h"
#endif

#include <QString>
#include <QUrl>

#include <optional>

namespace pondlark {

class CatalogDocumentController;

class CatalogWindowChromeHost : public WindowRegion {
    Q_OBJECT

public:
    // What the frame shows and how the window takes part in closing, from the controller now.
    struct Configurator {
        QString title;
        std::optional<QUrl> representedURL;
        bool isDocumentEdited = false;
        CatalogWindowCoordinator::Configuration coordination;
    };
    static Configurator configuratorFor(CatalogDocumentController &document);

    // The frame is the window's; the coordinator takes its close rules on every evaluation.
    CatalogWindowChromeHost(QWidget &window, CatalogDocumentController &document,
                            CatalogWindowCoordinator &coordinator);

protected:
    void evaluate() override;

private:
    QWidget &window_;
    CatalogDocumentController &document_;
    CatalogWindowCoordinator &coordinator_;
};

// The title as the frame shows it: the edited mark placeholder turned into its mark or removed.
QString displayedWindowTitle(const QWidget &window);

} // namespace pondlark
