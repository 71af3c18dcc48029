#pragma once
// WebView2's plain types: 32-bit enums, the colour passed by value, the event token.
#include <windows.h>

#include <cstdint>

namespace orvanta::platform::windows_backend {

// Returned by every add_* method and passed by value to the matching remove_*.
struct EventRegistrationToken {
    std::int64_t value;
};

enum COREWEBVIEW2_WEB_RESOURCE_CONTEXT : int {
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL = 0,
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT = 1,
};

enum COREWEBVIEW2_PROCESS_FAILED_KIND : int {};
enum COREWEBVIEW2_MOVE_FOCUS_REASON : int {
    COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC = 0,
};
enum COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT : int {};

// Field order A, R, G, B; four bytes.
struct COREWEBVIEW2_COLOR {
    BYTE A;
    BYTE R;
    BYTE G;
    BYTE B;
};

}  // namespace orvanta::platform::windows_backend
