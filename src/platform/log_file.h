#pragma once
// Where the log goes besides standard error. A Windows GUI program has no
// visible standard error, so there the same lines also go to tessivo.log,
// kept under 10 MB by rotation: in the working folder, or where that cannot
// be written (Program Files, a shortcut with no "Start in") in
// %ProgramData%\Tessivo, else in %LOCALAPPDATA%\Tessivo.
#include <string>

namespace tessivo {

void open_log_file();
// A line written to standard error without the logger (the reason the kiosk
// exits): into that file too, where there is one.
void copy_to_log_file(const std::string& line);
// The log file's full path; empty where there is none.
std::string log_file_location();

}  // namespace tessivo
