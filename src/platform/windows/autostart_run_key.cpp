#include "platform/windows/autostart_run_key.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/windows/handles.h"

namespace orvanta::platform::windows_backend {
namespace {

enum class Read { value, missing, failed };

struct RegValue {
    Read state = Read::failed;
    DWORD type = 0;
    std::string bytes;
};

RegValue read_value(const std::wstring& key, const std::wstring& name) {
    RegKey k;
    const LSTATUS opened = RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE, k.out());
    if (opened == ERROR_FILE_NOT_FOUND) return {Read::missing, 0, {}};
    if (opened != ERROR_SUCCESS) return {};
    for (int attempt = 0; attempt < 3; ++attempt) {
        DWORD type = 0;
        DWORD size = 0;
        LSTATUS status = RegQueryValueExW(k.get(), name.c_str(), nullptr, &type, nullptr, &size);
        if (status == ERROR_FILE_NOT_FOUND) return {Read::missing, 0, {}};
        if (status != ERROR_SUCCESS) return {};
        std::string bytes(size, '\0');
        status = RegQueryValueExW(k.get(), name.c_str(), nullptr, &type,
                                  reinterpret_cast<BYTE*>(bytes.data()), &size);
        if (status == ERROR_MORE_DATA) continue;  // it grew in between
        if (status != ERROR_SUCCESS) return {};
        bytes.resize(size);
        return {Read::value, type, std::move(bytes)};
    }
    return {};
}

std::wstring as_text(const std::string& bytes) {
    std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
    if (!text.empty()) std::memcpy(text.data(), bytes.data(), text.size() * sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
}

bool delete_value(const std::wstring& key, const std::wstring& name) {
    RegKey k;
    const LSTATUS opened = RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_SET_VALUE, k.out());
    if (opened == ERROR_FILE_NOT_FOUND) return true;
    if (opened != ERROR_SUCCESS) return false;
    const LSTATUS status = RegDeleteValueW(k.get(), name.c_str());
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

}  // namespace

std::wstring autostart_command(const std::filesystem::path& executable) {
    return L"\"" + executable.wstring() + L"\" --autostart";
}

bool startup_approved_says_off(const std::optional<std::string>& value) {
    return value && !value->empty() && (static_cast<unsigned char>((*value)[0]) & 1u) != 0;
}

RunKeyAutostart::RunKeyAutostart(std::filesystem::path executable, AutostartKeys keys)
    : executable_(std::move(executable)), keys_(std::move(keys)) {}

std::optional<bool> RunKeyAutostart::is_enabled() {
    const RegValue run = read_value(keys_.run, keys_.value_name);
    if (run.state == Read::failed) return std::nullopt;
    if (run.state == Read::missing) return false;
    if (run.type != REG_SZ && run.type != REG_EXPAND_SZ) return false;
    if (_wcsicmp(as_text(run.bytes).c_str(), autostart_command(executable_).c_str()) != 0) return false;
    const RegValue approved = read_value(keys_.approved, keys_.value_name);
    if (approved.state == Read::failed) return std::nullopt;
    return !(approved.state == Read::value && startup_approved_says_off(approved.bytes));
}

bool RunKeyAutostart::enable() {
    RegKey k;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, keys_.run.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, k.out(),
                        nullptr) != ERROR_SUCCESS)
        return false;
    const std::wstring command = autostart_command(executable_);
    const auto size = static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t));
    if (RegSetValueExW(k.get(), keys_.value_name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                       size) != ERROR_SUCCESS)
        return false;
    const RegValue approved = read_value(keys_.approved, keys_.value_name);
    if (approved.state == Read::value && startup_approved_says_off(approved.bytes))
        return delete_value(keys_.approved, keys_.value_name);
    return true;
}

bool RunKeyAutostart::disable() {
    return delete_value(keys_.run, keys_.value_name);
}

std::optional<std::filesystem::path> own_executable() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return std::nullopt;
        if (length < buffer.size()) return std::filesystem::path(std::wstring(buffer.data(), length));
        if (buffer.size() >= 32768) return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace orvanta::platform::windows_backend
