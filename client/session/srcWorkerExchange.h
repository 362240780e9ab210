#pragma once

#include "client/session/srcRequestTexts.h"

class TSockThread;

// The exchange of a worker thread's own connection (the session's connection has
// SessionExchange).
//
// Worker thread, on its connected client: sends the thread's request packet and reads the
// reply into its reply packet, whose parameters are cleared first and rewound after. False
// unless the reply came with status 1 (or one of Accepted); the failure has then had its log
// line and box, unless the run was cancelled.
bool WorkerExchange(
    TSockThread* thread, const TRequestTexts& texts, const TExchangeSteps& steps = {});
