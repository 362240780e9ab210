#pragma once

#include "client/favourites/srcFavouriteWindow.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcMyModalForm.h"
#include "client/tasks/srcCalcPermission.h"
#include "foundation/CmdPacket.h"
#include "tests/client/FakeDetailView.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct ShownAlert {
    QString title;
    QString text;
    TAlertClickHandler click;
};

// The main window as far as the favourites see it: alerts, boxes and packets are recorded,
// project windows are fakes.
class FakeFavouriteWindow : public TFavouriteWindow {
public:
    const TLoginIdentity& Login() const override { return login; }
    bool SendOnMain(TCmdPacket& packet) override {
        sent.push_back(packet.GetParams().Stream().Bytes());
        return !send || send(packet);
    }
    TAlertMsg* Alert(const void*, const QString& title, const QString& text,
        TAlertClickHandler handler) override {
        alerts.push_back({ title, text, std::move(handler) });
        return nullptr;
    }
    void RestoreFromTray() override { calls.push_back("restore"); }
    void ShowConsoleTab(int index) override { calls.push_back("console " + std::to_string(index)); }
    void ShowCoordinateTab(int index) override {
        calls.push_back("coordinate " + std::to_string(index));
    }
    int MessageBox(const QString& text, const QString& caption, unsigned flags) override {
        boxes.push_back(caption + ": " + text + " " + QString::number(flags));
        return answer;
    }
    int DetailViewCount() const override { return static_cast<int>(views.size()); }
    TDetailView* GetDetailView(int index) const override { return views[size_t(index)].get(); }
    void ShowDetailView(TDetailView* view) override {
        calls.push_back("show " + std::to_string(view->ProjectNo()));
    }
    TDetailView* OpenProjectDetail(int32_t prjNo, int32_t taskNo) override {
        calls.push_back("open " + std::to_string(prjNo) + " " + std::to_string(taskNo));
        if (!opensProjects) {
            return nullptr;
        }
        auto view = std::make_unique<FakeDetailView>(2);
        view->prjNo = prjNo;
        view->tasks.insert(taskNo);
        views.push_back(std::move(view));
        return views.back().get();
    }
    bool LastOpenCancelled() const override { return !opensProjects && openCancelled; }
    bool GoToAddress(const std::string& address, bool newWindow) override {
        calls.push_back("address " + address + (newWindow ? " new" : ""));
        return true;
    }

    TMyModalParentForm* DialogParent() override { return &dialogParent; }
    TFavouriteDropSource DropSource(const QObject* source) override {
        return source != nullptr && source == dragSource ? drop : TFavouriteDropSource {};
    }
    void BringToFront() override { calls.push_back("front"); }

    TLoginIdentity login { 7, true, { 21, 30 } };
    int answer = IDOK;
    TMyModalParentForm dialogParent;
    // A drag from this object offers the drop.
    const QObject* dragSource = nullptr;
    TFavouriteDropSource drop;
    // Sends the packet on, when set.
    std::function<bool(TCmdPacket&)> send;
    std::vector<std::string> sent;
    std::vector<ShownAlert> alerts;
    std::vector<std::string> calls;
    QStringList boxes;
    std::vector<std::unique_ptr<FakeDetailView>> views;
    bool opensProjects = true;
    // With opensProjects false: the user cancelled the load.
    bool openCancelled = false;
};
