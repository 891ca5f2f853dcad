#pragma once
// Where the log goes besides standard error. A Windows GUI program has no
// visible standard error, so there the same lines also go to tessivo.log in
// the working folder, kept under 10 MB by rotation.
#include <string>

namespace tessivo {

void open_log_file();
// A line written to standard error without the logger (the reason the kiosk
// exits): into that file too, where there is one.
void copy_to_log_file(const std::string& line);

}  // namespace tessivo
