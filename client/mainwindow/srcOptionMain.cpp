#include "client/mainwindow/srcOptionMain.h"

#include "client/mainwindow/srcClientMain.h"

#include <vector>

TMainOptionSession::TMainOptionSession(TfrmMain& main, TMainWindowControllers* controllers)
    : main_(main)
    , controllers_(controllers) { }

void TMainOptionSession::ApplyGanttOptions() {
    // A copy: a detail window may leave the list while it repaints.
    const std::vector<TDetailView*> views = main_.DetailViews();
    for (TDetailView* view : views) {
        view->ApplyOptions(true);
    }
}

void TMainOptionSession::ResetCheckCounter() {
    if (controllers_ != nullptr) {
        controllers_->ResetCheckCounter();
    }
}

void TMainOptionSession::ApplyMyTasksCount() {
    if (controllers_ != nullptr) {
        controllers_->ApplyMyTasksCount();
    }
}

TSvrInfo TMainOptionSession::MainServer() const {
    const TSockClientMain& sock = *main_.MainSock();
    return { sock.GetHost(), sock.GetPort() };
}

void TMainOptionSession::MoveMainServer(const TSvrInfo& server) {
    TSockClientMain& sock = *main_.MainSock();
    // A sign-in under way ends first, as its own Cancel would end it.
    sock.Abandon();
    sock.SignOut(true);
    sock.SetHost(server.Host);
    sock.SetPort(server.Port);
}

bool TMainOptionSession::CanConnect(const std::string& host, int port) const {
    return TfrmMain::CanConnect(host, port);
}

int ShowMainOptions(TfrmMain& main, TMainWindowControllers* controllers, int page, QWidget* owner) {
    TMainOptionSession session(main, controllers);
    return ShowOptions(owner ? owner : &main, page, session);
}

int TfrmMain::ShowOptionsPage(int page, QWidget* owner) {
    return ShowMainOptions(*this, controllers_, page, owner);
}
