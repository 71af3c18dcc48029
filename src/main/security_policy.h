#pragma once
// The security policy every page runs under, sent with each HTML answer: scripts and style
// sheets only from the program's own files (no inline script), inline styles allowed,
// images from own files and data URLs, and no network connection of the page's own. Pages
// reach the native side through the webview's script message channel, which is not a
// connection, and online services only through the shell's HTTP facility, so connect-src
// allows nothing at all.
#include <string>
#include <vector>

namespace orvanta::main {

// The policy text; `script_sources` are added to script-src after 'self' (the hashes of the
// page scripts, and of any script the shell injects).
std::string page_security_policy(const std::vector<std::string>& script_sources);

}  // namespace orvanta::main
