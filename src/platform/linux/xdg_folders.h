#pragma once
// The user's folders after the XDG base directory rules.
#include "platform/folders.h"

namespace orvanta::platform::linux_backend {

class XdgFolders final : public Folders {
public:
    std::optional<std::filesystem::path> config() const override;
    std::filesystem::path temp() const override;
    std::optional<std::filesystem::path> runtime() const override;
};

}  // namespace orvanta::platform::linux_backend
