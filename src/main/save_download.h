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

// The largest file a page may save: far above an account data export.
inline constexpr std::size_t max_download_bytes = 64u * 1024u * 1024u;
inline constexpr std::string_view too_large_text = "save_download: the file is larger than 64 MB and was not saved";

// The file name that is written: each of \ / : * ? " < > | becomes "_", and so does each
// control character (U+0000-U+001F, U+007F-U+009F: a line break would split the name in a
// listing; so do U+2028 and U+2029) and each bidirectional override or isolate (U+202A-U+202E,
// U+2066-U+2069: they
// make "\u202Etxt.exe" look like "exe.txt"); trailing dots and
// spaces become "_" (some file systems drop them, which would write another file); a name
// whose part before the first dot is a device name on some systems (CON, NUL, COM1, ...)
// gets a "_" in front. Everything else is kept as it comes: no trimming, no shortening.
// The result never holds a separator and is never "." or "..", so it stays in the folder.
std::string download_file_name(std::string_view name);

// Writes `content` (UTF-8, no byte-order mark) to the cleaned name in the Downloads folder,
// replacing a file of that name completely, then shows it in the file manager. Answers the
// full path; on failure the error text, and nothing is shown. Content over
// max_download_bytes is refused with too_large_text.
util::Result<nlohmann::json> save_download(platform::DesktopServices& services, std::string_view name,
                                           std::string_view content);

}  // namespace orvanta::main
