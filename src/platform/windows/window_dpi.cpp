#include "platform/windows/window_dpi.h"

#include <shellscalingapi.h>

#include "flow/placement.h"

namespace orvanta::platform::windows_backend {

int physical_px(double logical, UINT dpi) {
    return flow::content_px(logical, static_cast<double>(dpi ? dpi : base_dpi) / base_dpi);
}

UINT monitor_dpi(HMONITOR monitor) {
    UINT x = base_dpi;
    UINT y = base_dpi;
    if (!monitor || FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y)) || x == 0) return base_dpi;
    return x;
}

UINT window_dpi(HWND window) {
    const UINT dpi = window ? GetDpiForWindow(window) : 0;
    return dpi ? dpi : monitor_dpi(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY));
}

}  // namespace orvanta::platform::windows_backend
