#pragma once

#include "client/session/srcOption.h"

class QWidget;
class TMainWindowControllers;
class TfrmMain;

// The options dialog's view of the main window: its open detail windows, the favourites
// among its parts (none when it runs without them) and its session connection.
class TMainOptionSession : public TOptionSession {
public:
    TMainOptionSession(TfrmMain& main, TMainWindowControllers* controllers);

    void ApplyGanttOptions() override;
    void ResetCheckCounter() override;
    void ApplyMyTasksCount() override;
    TSvrInfo MainServer() const override;
    void MoveMainServer(const TSvrInfo& server) override;
    bool CanConnect(const std::string& host, int port) const override;

private:
    TfrmMain& main_;
    TMainWindowControllers* controllers_;
};

// The main window's "&Options..." item and the detail windows' "Option" button: the dialog
// on the page over the owner (the main window when none).
int ShowMainOptions(
    TfrmMain& main, TMainWindowControllers* controllers, int page, QWidget* owner = nullptr);
