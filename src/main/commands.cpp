// The program's command table. Each subsystem adds its commands here once the code that does
// their work exists; see dispatcher.h for how a registration reads.
#include "main/dispatcher.h"

namespace orvanta::main {

void register_commands(Dispatcher& dispatcher) {
    (void)dispatcher;
}

}  // namespace orvanta::main
