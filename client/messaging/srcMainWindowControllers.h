#pragma once

#include "client/session/srcMainSocket.h"

#include <cstdint>
#include <string>

class TTaskBase;

// The controllers of the later subsystems (contacts, favourites, memos, project list, the
// colour dialog) as the main window drives them. The main window runs without
// them: it then loads nothing for them and its menu items for them do nothing. The teams
// and the user picker are the main window's own. Declared here, below the window, so that
// the messaging controllers implement it without knowing the window.
class TMainWindowControllers : public TSessionSubsystems, public TContactPushes {
public:
    virtual void CheckAlarms() = 0;
    // Before a Logout or an Exit by the user: each memo window with unsaved changes asks whether
    // to close without saving; false at the first one the user keeps.
    virtual bool LetMemosGo() = 0;
    virtual void CheckChanges() = 0;
    virtual void KeepAliveMessageServer() = 0;
    virtual void SendChangeCheck() = 0;
    virtual void RequestContactRequests(bool administrator) = 0;
    // The next change check of the favourites comes a full interval from now.
    virtual void ResetCheckCounter() = 0;
    // My Containers shows as many of the last answer's containers as the setting says.
    virtual void ApplyMyTasksCount() = 0;
    virtual void ShowUserColors() = 0;
    // The favourites' changes of a container move to the history once its logs were read.
    virtual void MarkContainerChangesRead(int32_t prjNo, int32_t taskNo) = 0;
    // Logs moved or copied changed the container's log count: My Containers shows it (parts
    // without the list have nothing to show).
    virtual void ApplyLogCounts(const TTaskBase& /*changed*/) { }
    // The server time of the last change check's answer; 0 before the first.
    virtual double LastChangeCheckTime() const = 0;
    // The projects the favourites link to, joined with ",".
    virtual std::string GetLinkedProjectNumbers() const = 0;
    // Shows the container in its project window; false when it was not found.
    virtual bool OpenContainer(
        int32_t prjNo, int32_t taskNo, bool newWindow, bool fromChange, double changeTime)
        = 0;
};
