// The signals that ask a program to end (an interrupt, a terminate, a hang-up of its terminal).
#pragma once

namespace platform {

// From now on such a signal ends the program as the signal would, but with its serial ports
// released first. The signal is taken in from the event loop, so it waits for no more than the
// event being handled; a second one of the same kind ends the program at once. Signals that were
// ignored when the program started stay ignored. Needs the application object.
void endOnSignals();

} // namespace platform
