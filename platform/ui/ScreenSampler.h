#pragma once

#include <QColor>
#include <QPixmap>

#include <memory>
#include <optional>

namespace plat {

// Reads the colour of the screen pixel under the pointer, where the display lets a program
// read the screen: X11 (and X clients under XWayland) does, a native Wayland session and the
// off-screen platform do not.
class ScreenSampler {
public:
    virtual ~ScreenSampler() = default;
    // Whether picking can work at all; a window disables its pick controls when not.
    virtual bool Available() const = 0;
    // Nothing when the pixel cannot be read now.
    virtual std::optional<QColor> PixelUnderPointer() = 0;
};

// The picture of a pick control: a pipette tip over a cross, grey while idle, red while the
// pick runs.
QPixmap ScreenPickPicture(bool on);

// The sampler of the platform the program runs on. GUI thread.
std::unique_ptr<ScreenSampler> MakeScreenSampler();

} // namespace plat
