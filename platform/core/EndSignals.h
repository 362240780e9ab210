#pragma once

#include <functional>

class QObject;

namespace plat {

// SIGTERM, SIGINT and SIGHUP end a program through its normal end: the handler only writes a
// byte to a socket pair, whose reader, living as long as owner, calls onEnd on the GUI
// thread. False when the pair cannot be made; the signals then keep their default.
bool WatchEndSignals(QObject* owner, std::function<void()> onEnd);

} // namespace plat
