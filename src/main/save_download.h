#pragma once
// `save_download`: a file the page made (the account data export) saved into the user's
// Downloads folder and shown in the file manager.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/desktop_services.h"
#include "util/result.h"

namespace orvanta::main {

// The error when the Downloads folder cannot be found.
inline constexpr std::string_view unknown_path_text = "unknown path";

// The file name that is written: each of \ / : * ? " < > | becomes "_"; trailing dots and
// spaces become "_" (some file systems drop them, which would write another file); a name
// whose part before the first dot is a device name on some systems (CON, NUL, COM1, ...)
// gets a "_" in front. Everything else is kept as it comes: no trimming, no shortening.
// The result never holds a separator and is never "." or "..", so it stays in the folder.
std::string download_file_name(std::string_view name);

// Writes `content` (UTF-8, no byte-order mark) to the cleaned name in the Downloads folder,
// replacing a file of that name completely, then shows it in the file manager. Answers the
// full path; on failure the error text, and nothing is shown.
util::Result<nlohmann::json> save_download(platform::DesktopServices& services, std::string_view name,
                                           std::string_view content);

}  // namespace orvanta::main
