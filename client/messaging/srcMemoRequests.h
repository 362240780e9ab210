#pragma once

#include "client/messaging/srcMemo.h"
#include "client/session/srcRequestTexts.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QObject;
class TCmdPacket;
class TSockClient;
class TSockThread;

// The group-9 requests of the memos. Their failure reports are each a level-3 log line and
// a stop box "Error"; a run the user cancelled reports nothing.

// Where a memo request goes: on a worker, its own connection and packets, through the
// worker's exchange; on the GUI thread (at sign-in), the session's connection and one packet
// that carries the request and then its reply, through the session's exchange.
class TMemoLink {
public:
    explicit TMemoLink(TSockThread* thread);
    TMemoLink(TSockClient& session, TCmdPacket& packet);

    TSockClient& Connection() const { return connection_; }
    TCmdPacket& Request() const { return request_; }
    TCmdPacket& Reply() const { return reply_; }
    // Sends the request and reads the reply: true for status 1.
    bool Exchange(const TRequestTexts& texts) const;

private:
    TSockThread* thread_;
    TSockClient& connection_;
    TCmdPacket& request_;
    TCmdPacket& reply_;
};

// What a memo request reports: a failed send logs sendError and shows failure; status -34
// logs notLogin and shows "Login Error"; any other status, or a reply that does not arrive
// whole, logs receiveError and shows failure.
TRequestTexts MemoRequestTexts(const std::string& sendError, const std::string& notLogin,
    const std::string& receiveError, const std::string& failure);

// The memo list's (9,2): a failed send reports nothing; a reply that does not answer logs
// "Fail Get My Memo List" and shows "Login Error", unless the caller shows it its own way.
TRequestTexts MemoListTexts(bool callerShowsBox);

// A memo text read from the server.
struct TMemoTextReply {
    bool Ok = false;
    plat::TDateTime Date = 0;
    std::string Text;
};

// (9,3) for the memo on a connected connection.
TMemoTextReply FetchMemoText(const TMemoLink& link, int32_t memoNo);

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
bool SendMemoSave(const TMemoLink& link, TMemoSaveRequest& save);

// A job on the main server: work runs on the worker's own connection once it is made and
// says whether it succeeded; before and after run on the GUI thread, and only while the
// owner lives. False without a session to run it in.
bool StartMemoJob(QObject* owner, const std::string& caption,
    std::function<bool(TSockThread* thread)> work, std::function<void()> before,
    std::function<void(bool done)> after);
