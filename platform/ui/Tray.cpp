#include "platform/ui/Tray.h"

#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

namespace plat {

namespace {

QPixmap trayImage(const QColor& fill) {
    QPixmap image(16, 16);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(fill.darker(160), 1));
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 150));
    painter.drawEllipse(QRectF(4, 3.5, 5, 4));
    return image;
}

} // namespace

ImageList MakeTrayIconList() {
    ImageList list(16, 16);
    list.Add(trayImage(QColor(150, 150, 150)));
    list.Add(trayImage(QColor(60, 170, 70)));
    list.Add(trayImage(QColor(235, 160, 40)));
    return list;
}

TrayIcon::TrayIcon(ImageList images, QObject* parent)
    : QObject(parent), images_(std::move(images)), icon_(std::make_unique<QSystemTrayIcon>()) {
    connect(icon_.get(), &QSystemTrayIcon::activated, this,
        [this](QSystemTrayIcon::ActivationReason reason) {
            const bool restore = reason == QSystemTrayIcon::DoubleClick
                || reason == QSystemTrayIcon::Trigger;
            if (restore && OnRestore) {
                OnRestore();
            }
        });
    // The signed-out image until the session says otherwise: a tray icon is never shown
    // without one.
    SetImage(0, QString());
}

TrayIcon::~TrayIcon() = default;

QIcon TrayIcon::Icon() const {
    return icon_->icon();
}

bool TrayIcon::IsAvailable() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::SetMenu(QMenu* menu) {
    icon_->setContextMenu(menu);
}

void TrayIcon::SetImage(int index, const QString& hint) {
    imageIndex_ = index;
    hint_ = hint;
    icon_->setIcon(images_.Icon(images_.IsValidIndex(index) ? index : 0));
    icon_->setToolTip(hint);
}

void TrayIcon::Show() {
    if (IsAvailable()) {
        icon_->show();
    }
}

} // namespace plat
