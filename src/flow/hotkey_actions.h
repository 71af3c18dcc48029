#pragma once
// The bodies of the threads that the global hotkeys start, one thread per press.
#include <memory>

#include "flow/flow.h"

namespace orvanta::flow {

// Summon: the toolbar for the current selection at the cursor, whatever toolbarEnabled says.
void summon_thread(std::shared_ptr<Flow> flow);
// Input box: the focused box's whole text to the popup at the caret, to be translated and
// written back into the box.
void input_thread(std::shared_ptr<Flow> flow);
// Phrase: the phrase picker for the foreground application.
void phrase_thread(std::shared_ptr<Flow> flow);

}  // namespace orvanta::flow
