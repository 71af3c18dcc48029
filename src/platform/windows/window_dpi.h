#pragma once
// Logical (CSS) pixels of the window specs to the physical pixels of a monitor: the
// program is per-monitor DPI aware, so each window is sized at its own monitor's DPI.
#include <windows.h>

namespace orvanta::platform::windows_backend {

inline constexpr UINT base_dpi = 96;

// ceil(logical × dpi / 96), saturated at the int limits; not a number gives 0 (the rule of
// every content size the program converts).
int physical_px(double logical, UINT dpi);

// The monitor's effective DPI; 96 when it cannot be read.
UINT monitor_dpi(HMONITOR monitor);

// The DPI of the monitor a window is on; 96 when it cannot be read.
UINT window_dpi(HWND window);

}  // namespace orvanta::platform::windows_backend
