#pragma once

#include "foundation/Unit_Strm.h"

#include <cstdint>
#include <functional>
#include <string>

class TSockThread;
class TTaskPropertyForm;

// The progress caption of one property request and what its failures write and show.
struct TPropertyRequestTexts {
    std::string caption;
    std::string notLoginLog; // reply status -34
    std::string replyLog; // any other status, a damaged or missing reply
    std::string sendLog; // the request could not be sent
    std::string failureText; // the box of the last two; -34 shows "Login Error"
};

// Reads what the dialog needs of a status-1 reply into plain values; false for a reply that
// lacks it, which then counts as a failed one. Runs on the worker: no widgets.
using TPropertyReplyCheck = std::function<bool(TStreamData& reply)>;

// GUI thread. Sends the parameters built beforehand to the form's server from a worker, the
// form disabled meanwhile, and waits serving the GUI thread. A status-1 reply that passes the
// check gives 0; else the failure has had its log line and
// box, and the result is 1 (2 when cancelled). The worker touches nothing of the form.
uint8_t RunPropertyRequest(TTaskPropertyForm& form, uint16_t mainCmd, uint16_t subCmd,
    const TStreamData& params, const TPropertyRequestTexts& texts,
    const TPropertyReplyCheck& check = {});

// Worker thread, on its connected client: the exchange itself, with its failures reported;
// true for an accepted status-1 reply.
bool SendPropertyRequest(TSockThread* thread, uint16_t mainCmd, uint16_t subCmd,
    const TStreamData& params, const TPropertyRequestTexts& texts,
    const TPropertyReplyCheck& check = {});

class TTaskBase;
class TTaskInfo;

// A record of a project's tree, not a team task or a project's own record.
const TTaskInfo* AsTreeContainer(const TTaskBase* task);
// The name, then the parent's name and number paths, each with its separator at the end (""
// for a container at the top).
void WriteContainerPath(TStreamData& params, const TTaskInfo& container);
