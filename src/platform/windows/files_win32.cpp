#include "platform/windows/files_win32.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <system_error>

#include "platform/windows/handles.h"

namespace orvanta::platform::windows_backend {
namespace {

Handle open_for_write(const std::filesystem::path& path, DWORD access, DWORD disposition) {
    // FILE_FLAG_OPEN_REPARSE_POINT: a link at the path is opened itself, not followed, and
    // the caller refuses it below.
    return Handle(CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

bool is_reparse_point(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) return true;
    return (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool write_flushed(const std::filesystem::path& path, std::string_view bytes) {
    Handle file = open_for_write(path, GENERIC_WRITE, CREATE_ALWAYS);
    if (!file || is_reparse_point(file.get())) return false;
    return write_all(file.get(), bytes) && FlushFileBuffers(file.get());
}

// The SID of the user this process runs as.
std::unique_ptr<std::byte[]> current_user_sid() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return nullptr;
    Handle token(raw);
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    if (size == 0) return nullptr;
    auto buffer = std::make_unique<std::byte[]>(size);
    if (!GetTokenInformation(token.get(), TokenUser, buffer.get(), size, &size)) return nullptr;
    return buffer;
}

}  // namespace

std::optional<std::string> Win32Files::read_file(const std::filesystem::path& path) {
    Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return std::nullopt;
    std::string content;
    char buffer[16384];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) return std::nullopt;
        if (got == 0) break;
        content.append(buffer, got);
    }
    return content;
}

bool Win32Files::replace_file(const std::filesystem::path& path, std::string_view bytes) {
    const auto sibling = temporary_sibling(path);
    if (!write_flushed(sibling, bytes)) return false;
    return MoveFileExW(sibling.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool Win32Files::create_private_folder(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool Win32Files::append_line(const std::filesystem::path& path, std::string_view line) {
    Handle file = open_for_write(path, FILE_APPEND_DATA, OPEN_ALWAYS);
    if (!file || is_reparse_point(file.get())) return false;
    std::string text(line);
    text += '\n';
    // One write per line with FILE_APPEND_DATA, so lines of concurrent callers do not mix.
    return write_all(file.get(), text);
}

bool Win32Files::owned_by_current_user(const std::filesystem::path& folder) {
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    PSID owner = nullptr;
    LocalMemory<void> descriptor;
    if (GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                              nullptr, nullptr, reinterpret_cast<PSECURITY_DESCRIPTOR*>(descriptor.out())) !=
        ERROR_SUCCESS)
        return false;
    const auto user = current_user_sid();
    if (!user || !owner) return false;
    return EqualSid(owner, reinterpret_cast<TOKEN_USER*>(user.get())->User.Sid) != 0;
}

bool Win32Files::copy_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    const auto content = read_file(from);
    return content && write_flushed(to, *content);
}

bool write_all(void* file, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = bytes.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

}  // namespace orvanta::platform::windows_backend
