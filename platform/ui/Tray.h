#pragma once

#include "platform/ui/ImageList.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace plat {

// The three tray images: signed out, available, away. 16 x 16 artwork drawn here.
ImageList MakeTrayIconList();

// The notification-area icon: an image of an image list, a hint, a pop-up menu and the
// restore gesture (a double click, or a single click on hosts that report no double click).
class TrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(ImageList images, QObject* parent = nullptr);
    ~TrayIcon() override;

    // False where no notification area exists (a bare X server, GNOME without the
    // extension): a hidden window could then not be found again.
    static bool IsAvailable();

    void SetMenu(QMenu* menu);
    void SetImage(int index, const QString& hint);
    // Image 0 from the start.
    int ImageIndex() const { return imageIndex_; }
    QIcon Icon() const;
    QString Hint() const { return hint_; }
    void Show();

    std::function<void()> OnRestore;

private:
    ImageList images_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    int imageIndex_ = -1;
    QString hint_;
};

} // namespace plat
