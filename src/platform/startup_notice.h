#pragma once
// What the operator must read when the kiosk ends before it runs: its usage,
// or why it could not start. The text has gone to the standard streams
// already; a Windows GUI program has none anyone sees, so there it is also
// shown in a message box (a failure's box says where the log is).
#include <string>

namespace tessivo {

enum class StartupNotice { Usage, Failure };

// Returns once the operator has read it, where that takes a box.
void show_startup_notice(StartupNotice kind, const std::string& text);

}  // namespace tessivo
