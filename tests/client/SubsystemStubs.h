/*
 * Lets client tests run against the two main-window interfaces without real windows or servers
 * behind them: the overrides take their arguments and do nothing with them. Methods that must
 * return something give a fixed answer, except the load methods, which return the struct's own
 * `loads` flag. The two structs share no state, so a test that wants a load to fail has to clear
 * the flag in the struct whose method is called.
 */
#pragma once

#include "client/mainwindow/srcClientMain.h"
#include "client/session/srcMainSocket.h"

#include <cstdint>
#include <string>
#include <vector>

struct StubSessionMainWindow : TSessionMainWindow {
    // The packet is left unread, so its read position is the same after the call as before it.
    bool LoadTeams(TSockClient&, int32_t, TCmdPacket&) override { return loads; }
    void ClearSessionViews() override { }
    void SaveAndClearUserData() override { }
    void ClearTaskClipboard() override { }
    bool loads = true;
};

// The later subsystems as no-ops; tests override what they watch. The loads answer
// `loads`.
struct StubMainWindowControllers : TMainWindowControllers {
    bool LoadContacts(TSockClient&, TCmdPacket&) override { return loads; }
    bool LoadMemoListOnLogin(TSockClient&, TCmdPacket&) override { return loads; }
    void ShowMemoPane(bool) override { }
    void SetMessageServer(const std::string&, int32_t) override { }
    void RefreshContacts() override { }
    void ConnectMessageServer() override { }
    void DisconnectMessageServer() override { }
    void CloseConversations() override { }
    void DisableConversations() override { }
    void EnableConversations() override { }
    void ClearSessionViews() override { }
    void SaveAndClearUserData() override { }
    void ClearTaskClipboard() override { }
    void CheckAlarms() override { }
    bool LetMemosGo() override { return true; }
    void CheckChanges() override { }
    void KeepAliveMessageServer() override { }
    void SendChangeCheck() override { }
    void RequestContactRequests(bool) override { }
    void ResetCheckCounter() override { }
    void ApplyMyTasksCount() override { }
    void ShowUserColors() override { }
    void MarkContainerChangesRead(int32_t, int32_t) override { }
    // Stays 0 even after SendChangeCheck or ResetCheckCounter; a test that depends on the time of
    // the last check must override it.
    double LastChangeCheckTime() const override { return 0; }
    std::string GetLinkedProjectNumbers() const override { return {}; }
    bool OpenContainer(int32_t, int32_t, bool, bool, double) override { return false; }
    void ContactSignedOut(int32_t) override { }
    void ContactStatus(int32_t, uint8_t) override { }
    void ChangeCheckReply(TCmdPacket&) override { }
    void ContactRequest(TCmdPacket&) override { }
    void ContactsApproved(const std::vector<int32_t>&) override { }
    void ContactRequestTotal(int32_t) override { }
    void ContactRequestAlert(int32_t, int32_t) override { }
    void ContactBlocked(int32_t) override { }
    bool loads = true;
};
