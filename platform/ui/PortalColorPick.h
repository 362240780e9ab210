#pragma once

#include <QColor>
#include <QObject>

#include <functional>
#include <optional>

namespace plat {

// The desktop portal's colour pick, for sessions whose screen a program may not read (a
// native Wayland session): the user clicks a point anywhere and the portal answers with
// its colour. Asynchronous; nothing when the user cancels or the portal fails.
class PortalColorPick {
public:
    // Whether the session bus has a portal with a colour pick. GUI thread.
    static bool Available();
    // done runs on the GUI thread, unless context is gone by then.
    static void Pick(QObject* context, std::function<void(std::optional<QColor>)> done);
};

} // namespace plat
