#pragma once

#include <functional>

class QObject;

// Event slots of our controls hold one handler each, assigned and replaced like the
// form library's events; an empty slot means "not assigned".
using TNotifyEvent = std::function<void(QObject* sender)>;
