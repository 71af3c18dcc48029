// Test tool: prints the security policy the program sends with every page, made by the
// program's own code from the embedded pages, so that the browser tests serve the pages
// under exactly that policy instead of a copy of it.
#include <cstdio>
#include <string>

#include "main/page_table.h"
#include "main/security_policy.h"

int main() {
    const std::string policy = orvanta::main::page_security_policy(orvanta::main::page_script_hashes());
    std::printf("%s\n", policy.c_str());
    return 0;
}
