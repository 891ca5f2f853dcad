// Asks the kiosk's window to close as an installer or a task manager does:
// WM_CLOSE to the top-level window of that title. Usage: close_window <title>
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: close_window <title>\n");
        return 2;
    }
    const std::string title = argv[1];
    const std::wstring wide(title.begin(), title.end());  // ASCII titles only
    const HWND window = FindWindowW(nullptr, wide.c_str());
    if (!window) {
        std::fprintf(stderr, "close_window: no window titled %s\n", argv[1]);
        return 1;
    }
    if (!PostMessageW(window, WM_CLOSE, 0, 0)) {
        std::fprintf(stderr, "close_window: PostMessage failed (%lu)\n", GetLastError());
        return 1;
    }
    return 0;
}
