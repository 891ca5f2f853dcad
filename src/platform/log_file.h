#pragma once
// Where the log goes besides standard error. A Windows GUI program has no
// visible standard error, so there the same lines also go to tessivo.log in
// the working folder, kept under 10 MB by rotation.
namespace tessivo {

void open_log_file();

}  // namespace tessivo
