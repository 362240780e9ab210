#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TCmdPacket;
class TSockClient;
class TSockThread;
class TStreamData;

// A reply status that a request reports its own way: its log line and its box's text (no box
// when empty).
struct TRequestFailure {
    std::string LogLine;
    std::string BoxText;
};
// Answers for the reply statuses a request reports its own way; nullopt for the rest.
using TStatusFailure
    = std::function<std::optional<TRequestFailure>(int status, TStreamData& reply)>;
// The statuses of the table, each reported as it says.
TStatusFailure StatusFailures(std::vector<std::pair<int, TRequestFailure>> table);
// Every status of a request that names its own lines: -34 writes notLoginLine and shows
// "Login Error", any other writes otherLine and shows box.
TStatusFailure OwnStatusLines(std::string notLoginLine, std::string otherLine, std::string box);

// What a failed request writes to the log and shows. A failed send writes "Error - Send " +
// Command + " CMD" + Detail (or SendLine, where the request names its line whole) and shows
// FailText; a reply's status -34 writes "Not Login Error : " + LoginOperation (Operation when
// empty) and shows "Login Error"; any other status writes "Error : " + Operation and shows
// FailText, unless StatusFailure answers for that status. An empty FailText shows no box.
struct TRequestTexts {
    std::string Command;
    std::string Detail;
    std::string Operation;
    std::string FailText;
    std::string LoginOperation;
    std::string SendLine;
    TStatusFailure StatusFailure;
    // Reply statuses besides 1 that answer the request; the caller reads which one came.
    std::vector<int> Accepted;
    // A failed send, or a reply that does not answer, that the caller alone reads (from the
    // result) and nobody reports.
    bool QuietSend = false;
    bool QuietReply = false;
};

// What an exchange does besides sending one request and reading one reply.
struct TExchangeSteps {
    // Once the request went out, before its reply is read.
    std::function<void()> AfterSend;
    // With it the exchange has two replies: it runs after a first reply with status 1, sends
    // what the server waits for before its second and is false when that could not go out,
    // which is then reported as a failed send of the request.
    std::function<bool()> BetweenReplies;
};

// How a request ended.
enum class TRequestEnd {
    Answered, // the reply came with status 1 (or one of Accepted)
    Unsent, // the request, or what goes between two replies, could not go out
    Refused, // any other reply, or one that did not arrive whole
};

// The steps both exchanges share, on the calling thread: sends the request and reads the reply
// into its packet, whose parameters are cleared first and rewound after; the failure has its
// log line and box, with the boxes through the worker thread (nullptr: shown here), unless
// that thread was cancelled. Called by WorkerExchange and SessionExchange, never directly.
TRequestEnd ExchangeOn(TSockClient& connection, TCmdPacket& request, TCmdPacket& reply,
    const TRequestTexts& texts, const TExchangeSteps& steps, TSockThread* thread);
