#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TSockClient;

// Shows one failure: text, caption. The lookup's failures are stop boxes.
using TLookupBox = std::function<void(const std::string& text, const std::string& caption)>;

// The project of a container, asked with (8,42) on a connection of its own copied from the
// session. Blocks the calling (GUI) thread for one bounded exchange (connect at most
// connectMs, the reply at most readMs) while events are processed; -1 after a log line
// and a box on any failure. The connection is closed in every case.
// When abandoned() turns true meanwhile (the program ends, the session ends), the exchange
// is cut short and -1 comes back without a report.
int32_t FindProjectOfTask(const TSockClient& session, int32_t mainPrjNo, int32_t taskNo,
    const TLookupBox& box, int connectMs = 10000, int readMs = -1,
    const std::function<bool()>& abandoned = {});
