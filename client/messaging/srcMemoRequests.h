#pragma once

#include "client/messaging/srcMemo.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QObject;
class TCmdPacket;
class TSockClient;
class TSockThread;
class TSyncThread;

// The group-9 requests of the memos. Their failure reports are each a level-3 log line and
// a stop box "Error" shown through the thread (nullptr: on the GUI thread); a run the user
// cancelled reports nothing.

// Sends the packet; a failed send logs sendError and shows failure.
bool SendMemoRequest(TSockClient& client, TCmdPacket& packet, const std::string& sendError,
    const std::string& failure, TSyncThread* thread);
// Reads the reply into the packet: true for status 1. -34 logs notLogin and shows
// "Login Error"; any other status, or a reply that does not arrive whole, logs receiveError
// and shows failure.
bool ReceiveMemoReply(TSockClient& client, TCmdPacket& packet, const std::string& notLogin,
    const std::string& receiveError, const std::string& failure, TSyncThread* thread);

// A memo text read from the server.
struct TMemoTextReply {
    bool Ok = false;
    plat::TDateTime Date = 0;
    std::string Text;
};

// (9,3) for the memo on a connected connection.
TMemoTextReply FetchMemoText(TSockClient& connection, TCmdPacket& packet, int32_t memoNo,
    TSyncThread* thread);

// What a memo save sends: a snapshot of the window taken on the GUI thread, so that the
// worker never reads a control.
struct TMemoSaveRequest {
    std::unique_ptr<TMemoHead> Memo; // a new memo, or a copy of the window's
    std::string Text;
    bool IsNew = false;
    std::string Folder; // the memo cache
};

// (9,1) or (9,4) with the snapshot; on success the snapshot's memo takes the reply's
// number, order and date (a new memo) or its date, and its text is cached.
bool SendMemoSave(TSockClient& connection, TCmdPacket& packet, TMemoSaveRequest& save,
    TSyncThread* thread);

// A job on the main server: work runs on the worker's own connection once it is made and
// says whether it succeeded; before and after run on the GUI thread, and only while the
// owner lives. False without a session to run it in.
bool StartMemoJob(QObject* owner, const std::string& caption,
    std::function<bool(TSockThread* thread)> work, std::function<void()> before,
    std::function<void(bool done)> after);
