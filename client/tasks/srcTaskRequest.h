#pragma once

#include <string>

class TSockThread;

// What a failed request of the task windows writes and shows: the command's name (the
// detail after it) for a failed send, the operation for a failed reply, and the box's text.
struct TTaskRequestTexts {
    std::string Command;
    std::string Detail;
    std::string Operation;
    std::string FailText;
};

// Worker thread, on its connected client: sends the thread's request packet and reads the
// reply into its reply packet, rewound. False unless the reply came with status 1; the
// failure then has had its log line and box (ReportSendFailure, ReportReplyFailure), unless
// the run was cancelled.
bool TaskExchange(TSockThread* thread, const TTaskRequestTexts& texts);
