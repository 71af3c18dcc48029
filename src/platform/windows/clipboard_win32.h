#pragma once
// The Win32 clipboard: one OpenClipboard per session (the owner window for writes once one
// is named), formats as global memory blocks, text as CF_UNICODETEXT, and the three
// registered formats that keep history, cloud clipboard and monitors away.
#include <atomic>
#include <cstdint>

#include "platform/clipboard.h"

namespace orvanta::platform::windows_backend {

// The eight standard formats that carry a GDI handle instead of a memory block.
bool is_handle_format(std::uint32_t format);

// The names of the private marks, each placed as a 4-byte 0.
inline constexpr const wchar_t* private_mark_names[] = {
    L"ExcludeClipboardContentFromMonitorProcessing",
    L"CanIncludeInClipboardHistory",
    L"CanUploadToCloudClipboard",
};

class Win32Clipboard final : public Clipboard {
public:
    std::unique_ptr<ClipboardSession> open(ClipboardAccess access) override;
    std::uint32_t sequence_number() override;
    void set_owner(WindowId window) override;

private:
    std::atomic<std::uint64_t> owner_{0};
};

}  // namespace orvanta::platform::windows_backend
