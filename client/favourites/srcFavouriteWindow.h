#pragma once

#include "client/session/srcAlert.h"

#include <QString>

#include <cstdint>
#include <string>

class QTreeWidget;
class TCmdPacket;
class QObject;
class QWidget;
class TDetailView;
class TMyModalParentForm;
struct TLoginIdentity;

namespace plat {
class ImageList;
}

// The main window's controls that the favourites run; the window owns them.
struct TFavouriteControls {
    QTreeWidget* tvFavourite = nullptr;
    QTreeWidget* lvChangesHistory = nullptr;
    QTreeWidget* lvMyTasks = nullptr;
    const plat::ImageList* ilTaskIcon = nullptr;
    // Disabled while a favourites job runs; the tree when none is given.
    QWidget* pnlFavourites = nullptr;
};

// What the active detail window offers to a drag over the favourites.
struct TFavouriteDropSource {
    enum TKind { None, ContainerTree, DirectoryTree };
    // None unless the active detail window is a project window and the drag comes from one
    // of its two trees.
    TKind Kind = None;
    int32_t MainPrjNo = 0;
    int32_t PrjNo = 0;
    // The selected container; TaskNo 0 when none is.
    int32_t TaskNo = 0;
    std::string TaskName;
    std::string NamePath; // root to the container, without the closing "\"
    std::string NumberPath; // root to the container, without the closing "|"
    // The selected server directory; DirAddress empty when none is.
    std::string DirName;
    std::string DirAddress;
    std::string RepoRootAddress; // the project's repository root address
};

// What the favourites need of the main window beside its controls. The program's
// composition implements it over the main window. GUI thread.
class TFavouriteWindow {
public:
    virtual ~TFavouriteWindow() = default;

    virtual const TLoginIdentity& Login() const = 0;
    // Sends on the main connection without reading a reply; false when it could not.
    virtual bool SendOnMain(TCmdPacket& packet) = 0;

    // A desktop alert of the owner; the handler runs when its text is clicked. None when no
    // alert could be shown.
    virtual TAlertMsg* Alert(
        const void* owner, const QString& title, const QString& text, TAlertClickHandler handler)
        = 0;
    virtual void RestoreFromTray() = 0;
    virtual void ShowConsoleTab(int index) = 0;
    virtual void ShowCoordinateTab(int index) = 0;
    virtual int MessageBox(const QString& text, const QString& caption, unsigned flags) = 0;

    // Detail windows.
    virtual int DetailViewCount() const = 0;
    virtual TDetailView* GetDetailView(int index) const = 0;
    virtual void ShowDetailView(TDetailView* view) = 0;
    // A new project window on the project, going to the container; none when it failed.
    virtual TDetailView* OpenProjectDetail(int32_t prjNo, int32_t taskNo) = 0;
    // The last OpenProjectDetail gave none because the user cancelled its load.
    virtual bool LastOpenCancelled() const = 0;
    virtual bool GoToAddress(const std::string& address, bool newWindow) = 0;

    // The window the favourites' dialogs open over.
    virtual TMyModalParentForm* DialogParent() = 0;
    virtual TFavouriteDropSource DropSource(const QObject* source) = 0;
    virtual void BringToFront() = 0;
};
