#pragma once

// The demo window's design: the window's own properties and its nine controls, in the
// order they are created, with rectangles in twips as the design states them. Everything
// that places or labels a control reads it from here; pixels come from twipsToPixels().

#include <array>
#include <cstddef>
#include <string_view>

namespace morvex {

inline constexpr int kTwipsPerPixel = 15;

// Twips to device pixels at 15 twips per pixel, rounded to the nearest pixel.
constexpr int twipsToPixels(int twips) noexcept
{
    return twips >= 0 ? (twips + kTwipsPerPixel / 2) / kTwipsPerPixel
                      : -((-twips + kTwipsPerPixel / 2) / kTwipsPerPixel);
}

struct TwipsRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// The window's controls, in creation order.
enum class Control : std::size_t { T, PosZ, Y, X, Command2, Z, Timer, Command1, Morvex, Count };

inline constexpr std::size_t kControlCount = static_cast<std::size_t>(Control::Count);

enum class ControlKind { CheckBox, PushButton, Timer, TextView };

// The event a control raises and the window handles, if any.
enum class ControlEvent { None, Click, Timer };

struct ControlDesign {
    Control control;
    std::string_view name;
    ControlKind kind;
    std::string_view caption; // empty for controls without one
    TwipsRect rect;           // all zero for the timer, which has no place on the window
    int tabIndex;             // -1 for the timer
    int intervalMs;           // timers only
    ControlEvent event;
};

struct WindowDesign {
    std::string_view name;
    std::string_view caption;
    TwipsRect client; // where the client area is first placed and its fixed size
    std::array<ControlDesign, kControlCount> controls;
};

inline constexpr WindowDesign kForm1Design{
    "Form1",
    "Morvex ActiveX Demo",
    {1050, 1470, 4905, 4875},
    {{
        {Control::T, "T", ControlKind::CheckBox, "Transparent", {120, 4200, 2055, 195}, 7, 0, ControlEvent::Click},
        {Control::PosZ, "PosZ", ControlKind::CheckBox, "Position Z", {3360, 4560, 1050, 195}, 5, 0, ControlEvent::None},
        {Control::Y, "Y", ControlKind::CheckBox, "Rotate Y", {1200, 4560, 975, 195}, 4, 0, ControlEvent::None},
        {Control::X, "X", ControlKind::CheckBox, "Rotate X", {120, 4560, 975, 195}, 3, 0, ControlEvent::None},
        {Control::Command2, "Command2", ControlKind::PushButton, "Rest", {2280, 4200, 1095, 315}, 2, 0,
         ControlEvent::Click},
        {Control::Z, "Z", ControlKind::CheckBox, "Rotate Z", {2280, 4560, 975, 195}, 1, 0, ControlEvent::None},
        {Control::Timer, "Timer", ControlKind::Timer, "", {}, -1, 100, ControlEvent::Timer},
        {Control::Command1, "Command1", ControlKind::PushButton, "Exit", {3480, 4200, 1215, 315}, 0, 0,
         ControlEvent::Click},
        {Control::Morvex, "Morvex", ControlKind::TextView, "", {120, 120, 4695, 3975}, 6, 0, ControlEvent::None},
    }},
};

constexpr const ControlDesign& controlDesign(Control control)
{
    return kForm1Design.controls[static_cast<std::size_t>(control)];
}

// Every row sits at its own enum position, and every rectangle is a whole number of pixels,
// so converting never rounds.
consteval bool designIsConsistent()
{
    for (std::size_t i = 0; i < kControlCount; ++i) {
        const ControlDesign& c = kForm1Design.controls[i];
        if (static_cast<std::size_t>(c.control) != i)
            return false;
        for (int v : {c.rect.left, c.rect.top, c.rect.width, c.rect.height})
            if (v % kTwipsPerPixel != 0)
                return false;
    }
    const TwipsRect& w = kForm1Design.client;
    for (int v : {w.left, w.top, w.width, w.height})
        if (v % kTwipsPerPixel != 0)
            return false;
    return true;
}
static_assert(designIsConsistent());

} // namespace morvex
