#include "main/debug_log.h"

#include <string>

#include "main/environment.h"

namespace orvanta::main {

DebugLog::DebugLog(const Environment& env, platform::Files& files)
    : enabled_(env.debug && !env.temp_folder.empty()), file_(env.temp_folder / debug_log_file_name), files_(files) {}

void DebugLog::write(std::string_view message) const {
    if (!enabled_) return;
    std::string line(message);
    for (char& c : line) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    (void)files_.append_line(file_, line);
}

DebugLine DebugLog::line_writer() const {
    if (!enabled_) return [](std::string_view) {};
    return [this](std::string_view message) { write(message); };
}

}  // namespace orvanta::main
