// Tinting: the symbol is rendered as an alpha mask and the colour is painted through it.
#include "appearance/TintedIcon.h"

#include "platform/BundleResources.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <memory>

namespace pondlark {

namespace {

// Each symbol file is read once per process; the main thread is the only user.
QSvgRenderer *renderer(const QString &symbolName)
{
    static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    const auto found = renderers.constFind(symbolName);
    if (found != renderers.constEnd())
        return found.value().get();
    std::shared_ptr<QSvgRenderer> loaded;
    // Symbols live in the icons folder of the resources and nowhere else.
    if (!symbolName.isEmpty() && !symbolName.contains(QLatin1Char('/'))) {
        for (const QString &folder : BundleResources::searchFolders()) {
            const QFileInfo file(QDir(folder).filePath(QStringLiteral("icons/%1.svg").arg(symbolName)));
            if (!file.isFile())
                continue;
            loaded = std::make_shared<QSvgRenderer>(file.absoluteFilePath());
            if (!loaded->isValid())
                loaded.reset();
            break;
        }
    }
    renderers.insert(symbolName, loaded);
    return loaded.get();
}

QPixmap tinted(QSvgRenderer &svg, int side, qreal ratio, const QColor &color)
{
    const int device = qMax(1, qRound(side * ratio));
    QPixmap pixmap(device, device);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter, QRectF(0, 0, device, device));
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    painter.end();
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

} // namespace

QIcon TintedIcon::make(const QString &symbolName, int sidePixels, const QColor &enabled, const QColor &disabled)
{
    QSvgRenderer *svg = renderer(symbolName);
    if (!svg)
        return {};
    QIcon icon;
    // 1 and 2 cover the usual screens; Qt scales the nearer one for fractional ratios.
    // A mode of the same colour shares the rendered pixmap.
    for (const qreal ratio : {1.0, 2.0}) {
        const QPixmap shown = tinted(*svg, sidePixels, ratio, enabled);
        icon.addPixmap(shown, QIcon::Normal);
        icon.addPixmap(shown, QIcon::Active);
        icon.addPixmap(disabled == enabled ? shown : tinted(*svg, sidePixels, ratio, disabled), QIcon::Disabled);
    }
    return icon;
}

QIcon TintedIcon::make(const QString &symbolName, int sidePixels, const QColor &color)
{
    return make(symbolName, sidePixels, color, color);
}

bool TintedIcon::exists(const QString &symbolName)
{
    return renderer(symbolName) != nullptr;
}


void TintedIcon::paintFilledCircleBacking(QPainter &painter, const QRectF &rect)
{
    const double side = rect.width();
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.35f));
    painter.drawEllipse(rect.adjusted(side / 16, side / 16 + 0.5, -side / 16, -side / 16 + 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(rect.adjusted(side * 0.22, side * 0.22, -side * 0.22, -side * 0.22));
    painter.restore();
}

} // namespace pondlark
