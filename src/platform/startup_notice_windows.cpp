#include "platform/startup_notice.h"

#include <windows.h>

#include "common/logging.h"
#include "os/wide_text.h"
#include "platform/log_file.h"

namespace tessivo {

void show_startup_notice(StartupNotice kind, const std::string& text) {
    const bool failure = kind == StartupNotice::Failure;
    const char* title = failure ? "Tessivo could not start" : "Tessivo usage";
    std::string body = text;
    while (!body.empty() && (body.back() == '\n' || body.back() == ' ')) body.pop_back();
    if (failure) {
        // None when a second kiosk was refused before it opened one.
        if (const std::string log = log_file_location(); !log.empty()) body += "\n\nThe log is in " + log;
        // The box's words on one line, where a remote session or a test can read them.
        std::string line;
        for (const char c : body) {
            const bool space = c == '\n' || c == ' ';
            if (!space || (!line.empty() && line.back() != ' ')) line += space ? ' ' : c;
        }
        logs::core().error("Message box \"{}\": {}", title, line);
    }
    // No owner: the kiosk's window is gone (or was never opened). Topmost, so a
    // full-screen program left behind does not hide it.
    MessageBoxW(nullptr, widen(body).c_str(), widen(title).c_str(),
                MB_OK | MB_SETFOREGROUND | MB_TOPMOST | (failure ? MB_ICONERROR : MB_ICONINFORMATION));
}

}  // namespace tessivo
