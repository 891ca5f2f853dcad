// The file and folder dialogs through IFileOpenDialog, in process: Windows
// brings them with the system, so there is nothing to load on first use.
#include "platform/native_dialogs.h"

#include <shobjidl.h>
#include <windows.h>

#include <atomic>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "common/logging.h"
#include "os/os_error.h"
#include "os/utf8_path.h"
#include "os/wide_text.h"

namespace tessivo {
namespace {

// Releases a COM pointer on every way out.
template <class T>
struct ComRef {
    T* p = nullptr;
    ~ComRef() {
        if (p) p->Release();
    }
    T* operator->() const { return p; }
};

struct ComApartment {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    ~ComApartment() {
        if (SUCCEEDED(hr)) CoUninitialize();
    }
};

std::atomic<bool> g_cancelled{false};
std::atomic<DWORD> g_dialog_thread{0};  // the thread that runs the dialogs (the UI thread)

// The common dialog's window class: a WM_CLOSE ends it as Cancel does.
BOOL CALLBACK close_if_dialog(HWND window, LPARAM) {
    wchar_t name[16] = {};
    if (GetClassNameW(window, name, 16) > 0 && std::wstring_view(name) == L"#32770")
        PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

std::string hresult_text(HRESULT hr) { return os_error(static_cast<unsigned long>(hr)); }

// A dialog opened at no folder shows the last one used; start in the given
// folder when it exists, else in the working folder.
void start_in(IFileOpenDialog* dialog, const std::string& folder) {
    std::error_code ec;
    std::filesystem::path resolved;
    if (!folder.empty()) {
        resolved = std::filesystem::absolute(path_from_utf8(folder), ec);
        if (ec || !std::filesystem::is_directory(resolved, ec)) resolved.clear();
    }
    if (resolved.empty()) resolved = std::filesystem::current_path(ec);
    if (resolved.empty()) return;
    ComRef<IShellItem> item;
    if (SUCCEEDED(SHCreateItemFromParsingName(resolved.make_preferred().c_str(), nullptr, IID_PPV_ARGS(&item.p))))
        dialog->SetFolder(item.p);
}

// Cancel (Escape included) and failures alike mean nothing was chosen.
std::optional<std::string> run_dialog(bool folder, const std::string& start) {
    ComApartment com;
    if (FAILED(com.hr) && com.hr != RPC_E_CHANGED_MODE) {
        logs::ui().error("Failed to open dialog: {}", hresult_text(com.hr));
        return std::nullopt;
    }
    ComRef<IFileOpenDialog> dialog;
    HRESULT hr = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog.p));
    if (FAILED(hr)) {
        logs::ui().error("Failed to open dialog: {}", hresult_text(hr));
        return std::nullopt;
    }
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    options |= FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR;
    if (folder) {
        options |= FOS_PICKFOLDERS;
    } else {
        options |= FOS_FILEMUSTEXIST;
        // Only narrows the view: a typed name of another type comes back too.
        static const COMDLG_FILTERSPEC images[] = {{L"Images", L"*.png;*.jpg;*.jpeg;*.gif;*.bmp"}};
        dialog->SetFileTypes(1, images);
    }
    dialog->SetOptions(options);
    start_in(dialog.p, start);

    g_dialog_thread.store(GetCurrentThreadId());
    if (g_cancelled.load()) return std::nullopt;
    hr = dialog->Show(GetActiveWindow());
    if (FAILED(hr)) {
        if (hr != HRESULT_FROM_WIN32(ERROR_CANCELLED)) logs::ui().error("Failed to open dialog: {}", hresult_text(hr));
        return std::nullopt;
    }
    ComRef<IShellItem> result;
    if (FAILED(dialog->GetResult(&result.p))) return std::nullopt;
    PWSTR name = nullptr;
    if (FAILED(result->GetDisplayName(SIGDN_FILESYSPATH, &name))) return std::nullopt;
    std::string chosen = narrow(name);
    CoTaskMemFree(name);
    return chosen;
}

}  // namespace

void install_native_dialogs(PlatformHooks& hooks, std::function<void()> after_dialog) {
    hooks.choose_image_file = [after_dialog]() -> std::optional<std::string> {
        auto chosen = run_dialog(false, "");
        if (after_dialog) after_dialog();
        return chosen;
    };
    hooks.choose_folder = [after_dialog](const std::string& start) -> std::optional<std::string> {
        auto chosen = run_dialog(true, start);
        if (after_dialog) after_dialog();
        return chosen;
    };
}

void cancel_native_dialogs() {
    g_cancelled.store(true);
    // A dialog still being created in this instant is missed; the frame loop
    // then quits once it is closed.
    if (const DWORD thread = g_dialog_thread.load()) EnumThreadWindows(thread, &close_if_dialog, 0);
}

}  // namespace tessivo
