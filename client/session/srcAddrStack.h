#pragma once

#include <QPointer>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QWidget;

namespace plat {
class ImageList;
}

// One visited place: the text the menus show, its in-app address and its icon.
struct TAddrInfo {
    QString Caption;
    QString Address;
    int ImageIndex = -1;
};

// The Back and Forward history of the addresses shown in the detail windows. Its two
// lists are the pop-up menus of the Back and Forward buttons, most recent first.
class TAddrStack {
public:
    static constexpr int MaxItems = 20;
    using TClickHandler = std::function<void(QAction* item)>;

    // The menus belong to the owner form and show the image list's icons.
    TAddrStack(QWidget* owner, const plat::ImageList* images);
    ~TAddrStack();
    TAddrStack(const TAddrStack&) = delete;
    TAddrStack& operator=(const TAddrStack&) = delete;

    void Clear();
    // While the main window opens an address itself, visits do not touch the lists.
    void BeginNavigation();
    void EndNavigation();
    // Outside navigation: a different address pushes the current entry onto the back
    // list; the forward list is emptied in any case.
    void BeforeVisit(const QString& address);
    // An entry with an empty caption or address changes nothing.
    void Visit(const TAddrInfo& entry);
    bool CanGoBack() const;
    bool CanGoForward() const;
    // The address of the entry gone to; empty (and nothing changes) when there is none.
    QString GoBack();
    QString GoForward();

    const TAddrInfo& Current() const { return current_; }
    QMenu* BackMenu() const { return backMenu_; }
    QMenu* ForwardMenu() const { return forwardMenu_; }
    // The entry a menu item stores.
    static TAddrInfo ItemEntry(const QAction* item);

    // Set by the owner; every item of the menu gets it.
    TClickHandler OnBackClick;
    TClickHandler OnForwardClick;

    void PushToMenu(QMenu* menu, const TAddrInfo& entry, const TClickHandler& onClick);
    TAddrInfo PopFromMenu(QMenu* menu);
    void PushBack(const TAddrInfo& entry);
    void PushForward(const TAddrInfo& entry);
    void ClearMenu(QMenu* menu);

private:
    int depth_ = 0;
    TAddrInfo current_;
    const plat::ImageList* images_;
    QPointer<QMenu> backMenu_;
    QPointer<QMenu> forwardMenu_;
};
