#pragma once
// Synthetic keys through XTest and the state of the modifier keys, on a given connection.
#include <X11/Xlib.h>

#include "platform/desktop.h"

namespace orvanta::platform::linux_backend {

// The modifier keys held now (XQueryKeymap).
Modifiers query_modifiers(Display* d);
// Ctrl + key, or the key alone, through XTest, flushed.
void xtest_ctrl_chord(Display* d, unsigned long keysym);
void xtest_tap(Display* d, unsigned long keysym);

}  // namespace orvanta::platform::linux_backend
