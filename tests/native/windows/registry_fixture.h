#pragma once
// A registry key of the test's own under HKEY_CURRENT_USER (in the test's wine prefix),
// removed with everything below it when the fixture ends.
#include <windows.h>

#include <string>

namespace orvanta::platform::windows_backend {

class TestKey {
public:
    explicit TestKey(const std::wstring& name)
        : path_(L"Software\\OrvantaTests\\" + name + L"-" + std::to_wstring(GetCurrentProcessId())) {
        RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
    }
    ~TestKey() { RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str()); }
    TestKey(const TestKey&) = delete;
    TestKey& operator=(const TestKey&) = delete;

    const std::wstring& path() const { return path_; }

    // Writes a string value, creating the key; `flags` may add KEY_WOW64_32KEY.
    bool set_string(const std::wstring& sub, const std::wstring& name, const std::wstring& value,
                    REGSAM flags = 0) const {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, (path_ + sub).c_str(), 0, nullptr, 0, KEY_SET_VALUE | flags, nullptr,
                            &key, nullptr) != ERROR_SUCCESS)
            return false;
        const LSTATUS s = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                         static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
        return s == ERROR_SUCCESS;
    }

    bool set_binary(const std::wstring& sub, const std::wstring& name, const std::string& bytes) const {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, (path_ + sub).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                            nullptr) != ERROR_SUCCESS)
            return false;
        const LSTATUS s = RegSetValueExW(key, name.c_str(), 0, REG_BINARY,
                                         reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
        RegCloseKey(key);
        return s == ERROR_SUCCESS;
    }

    // The raw value as the registry holds it; `type` receives its type.
    std::wstring get_string(const std::wstring& sub, const std::wstring& name, DWORD* type = nullptr) const {
        wchar_t buffer[2048] = {};
        DWORD size = sizeof buffer - sizeof(wchar_t);
        DWORD t = 0;
        if (RegGetValueW(HKEY_CURRENT_USER, (path_ + sub).c_str(), name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &t,
                         buffer, &size) != ERROR_SUCCESS)
            return L"<missing>";
        if (type) *type = t;
        return buffer;
    }

private:
    std::wstring path_;
};

}  // namespace orvanta::platform::windows_backend
