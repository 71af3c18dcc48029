// orvanta-atspi-helper: asks the accessibility bus on behalf of orvanta, which starts it
// with one end of a socket pair as file descriptor 3 ("--fd 3") and ends it by closing it.
// A process of its own keeps libatspi away from the GTK accessibility bridge inside orvanta.
#include <cstdlib>
#include <cstring>

#include "platform/linux/atspi_accessibility.h"

int main(int argc, char** argv) {
    int fd = 3;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--fd") == 0) fd = std::atoi(argv[i + 1]);
    return orvanta::platform::linux_backend::run_atspi_helper(fd);
}
