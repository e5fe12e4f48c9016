#include "common/messages.h"
#include "run/console.h"

const char* manual_pointer() { return message::kManualPage; }

// A terminal window belongs to the shell or desktop that opened it, never to
// velkin, and shows what velkin printed after it ends.
void keep_window_until_read() {}
