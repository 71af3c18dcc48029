#include "platform/windows/clipboard_win32.h"

#include <windows.h>

#include <cstring>

#include "util/unicode.h"

namespace orvanta::platform::windows_backend {
namespace {

class Win32ClipboardSession final : public ClipboardSession {
public:
    ~Win32ClipboardSession() override { CloseClipboard(); }

    std::vector<ClipboardFormatInfo> formats() override {
        std::vector<ClipboardFormatInfo> out;
        for (UINT f = EnumClipboardFormats(0); f != 0; f = EnumClipboardFormats(f))
            out.push_back({f, is_handle_format(f)});
        return out;
    }

    std::optional<Bytes> read(std::uint32_t format) override {
        HANDLE data = GetClipboardData(format);
        if (!data) return std::nullopt;
        const SIZE_T size = GlobalSize(data);
        if (size == 0) return std::nullopt;
        const void* block = GlobalLock(data);
        if (!block) return std::nullopt;
        const auto* bytes = static_cast<const std::uint8_t*>(block);
        Bytes copy(bytes, bytes + size);
        GlobalUnlock(data);
        return copy;
    }

    std::optional<std::string> read_text() override {
        auto bytes = read(CF_UNICODETEXT);
        if (!bytes) return std::nullopt;
        std::u16string units(bytes->size() / 2, u'\0');  // an odd last byte is ignored
        if (!units.empty()) std::memcpy(units.data(), bytes->data(), units.size() * 2);
        if (const auto nul = units.find(u'\0'); nul != std::u16string::npos) units.resize(nul);
        return util::utf16_to_utf8(units);
    }

    void clear() override { EmptyClipboard(); }

    bool put(std::uint32_t format, std::span<const std::uint8_t> bytes) override {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.empty() ? 1 : bytes.size());
        if (!block) return false;
        void* target = GlobalLock(block);
        if (!target) {
            GlobalFree(block);
            return false;
        }
        if (!bytes.empty()) std::memcpy(target, bytes.data(), bytes.size());
        GlobalUnlock(block);
        // The clipboard owns the block once it is placed; until then it is ours to free.
        if (!SetClipboardData(format, block)) {
            GlobalFree(block);
            return false;
        }
        return true;
    }

    bool put_text(std::string_view utf8) override {
        std::u16string units = util::utf8_to_utf16(utf8);
        units.push_back(u'\0');
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(units.data());
        return put(CF_UNICODETEXT, std::span<const std::uint8_t>(bytes, units.size() * 2));
    }

    void mark_private() override {
        const std::uint8_t zero[4] = {0, 0, 0, 0};
        for (const wchar_t* name : private_mark_names) {
            if (const UINT format = RegisterClipboardFormatW(name)) put(format, zero);
        }
    }
};

}  // namespace

bool is_handle_format(std::uint32_t format) {
    switch (format) {
        case CF_BITMAP:
        case CF_METAFILEPICT:
        case CF_PALETTE:
        case CF_ENHMETAFILE:
        case CF_OWNERDISPLAY:
        case CF_DSPBITMAP:
        case CF_DSPMETAFILEPICT:
        case CF_DSPENHMETAFILE:
            return true;
        default:
            return false;
    }
}

std::unique_ptr<ClipboardSession> Win32Clipboard::open(ClipboardAccess access) {
    HWND owner = access == ClipboardAccess::write ? reinterpret_cast<HWND>(owner_.load()) : nullptr;
    if (!OpenClipboard(owner)) return nullptr;
    return std::make_unique<Win32ClipboardSession>();
}

std::uint32_t Win32Clipboard::sequence_number() {
    return GetClipboardSequenceNumber();
}

void Win32Clipboard::set_owner(WindowId window) {
    owner_.store(window.value);
}

}  // namespace orvanta::platform::windows_backend
