#pragma once
// The user's folders as the shell's known folders report them.
#include <filesystem>
#include <optional>

#include <guiddef.h>

#include "platform/folders.h"

namespace orvanta::platform::windows_backend {

// A known folder's path (SHGetKnownFolderPath), created when it is configured but missing
// when `create` is set; nothing when the shell cannot tell.
std::optional<std::filesystem::path> known_folder(const GUID& id, bool create = false);

class KnownFolders final : public Folders {
public:
    // The roaming application-data folder.
    std::optional<std::filesystem::path> config() const override;
    // GetTempPathW.
    std::filesystem::path temp() const override;
    // The local application-data folder (per user, not roaming).
    std::optional<std::filesystem::path> runtime() const override;
};

}  // namespace orvanta::platform::windows_backend
