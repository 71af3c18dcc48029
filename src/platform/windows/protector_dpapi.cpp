#include "platform/windows/protector_dpapi.h"

#include <windows.h>
#include <dpapi.h>

#include "platform/windows/handles.h"

namespace orvanta::platform::windows_backend {
namespace {

// The system's output blob, copied into our own buffer; the LocalMemory owner frees it.
template <typename Out>
Out take_local_buffer(const DATA_BLOB& blob) {
    const auto* bytes = reinterpret_cast<const char*>(blob.pbData);
    return Out(bytes, bytes + blob.cbData);
}

}  // namespace

std::optional<Bytes> DpapiProtector::protect(std::string_view plain) {
    DATA_BLOB in{static_cast<DWORD>(plain.size()), reinterpret_cast<BYTE*>(const_cast<char*>(plain.data()))};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, protector_description, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
        GetLastError();  // read and dropped: the caller only learns that it failed
        return std::nullopt;
    }
    LocalMemory<BYTE> owner;
    *owner.out() = out.pbData;
    return take_local_buffer<Bytes>(out);
}

std::optional<std::string> DpapiProtector::unprotect(std::span<const std::uint8_t> blob) {
    DATA_BLOB in{static_cast<DWORD>(blob.size()), const_cast<BYTE*>(blob.data())};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
        GetLastError();
        return std::nullopt;
    }
    LocalMemory<BYTE> owner;
    *owner.out() = out.pbData;
    std::string plain = take_local_buffer<std::string>(out);
    SecureZeroMemory(out.pbData, out.cbData);  // the secret lives on only in our copy
    return plain;
}

}  // namespace orvanta::platform::windows_backend
