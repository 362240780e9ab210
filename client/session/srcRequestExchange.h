#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TSockThread;
class TStreamData;

// A reply status that a request reports its own way: its log line and its box's text.
struct TRequestFailure {
    std::string LogLine;
    std::string BoxText;
};
// Answers for the reply statuses a request reports its own way; nullopt for the rest.
using TStatusFailure
    = std::function<std::optional<TRequestFailure>(int status, TStreamData& reply)>;
// The statuses of the table, each reported as it says.
TStatusFailure StatusFailures(std::vector<std::pair<int, TRequestFailure>> table);

// What a failed request writes to the log and shows. A failed send writes "Error - Send " +
// Command + " CMD" + Detail (or SendLine, where the request names its line whole) and shows
// FailText; a reply's status -34 writes "Not Login Error : " + LoginOperation (Operation when
// empty) and shows "Login Error"; any other status writes "Error : " + Operation and shows
// FailText, unless StatusFailure answers for that status.
struct TRequestTexts {
    std::string Command;
    std::string Detail;
    std::string Operation;
    std::string FailText;
    std::string LoginOperation;
    std::string SendLine;
    TStatusFailure StatusFailure;
};

// Worker thread, on its connected client: sends the thread's request packet and reads the
// reply into its reply packet, whose parameters are cleared first and rewound after. False
// unless the reply came with status 1; the failure has then had its log line and box, unless
// the run was cancelled.
bool RequestExchange(TSockThread* thread, const TRequestTexts& texts);
