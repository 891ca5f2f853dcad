#include "dialogs/dialogs_gtk.h"

#include <gtk/gtk.h>

#include <array>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "common/logging.h"

namespace tessivo {
namespace {

constexpr std::array<const char*, 5> IMAGE_EXTENSIONS = {"png", "jpg", "jpeg", "gif", "bmp"};

std::atomic<bool> g_cancelled{false};
GtkWidget* g_open_dialog = nullptr;  // UI thread only: the dialog inside gtk_dialog_run

// Runs on the UI thread, inside the open dialog's own loop (or between
// dialogs, when there is none to end).
gboolean end_open_dialog(gpointer) {
    if (g_open_dialog) gtk_dialog_response(GTK_DIALOG(g_open_dialog), GTK_RESPONSE_CANCEL);
    return G_SOURCE_REMOVE;
}

bool gtk_ready() {
    static const bool ready = [] {
        // GTK would otherwise switch the whole process to the user's locale.
        gtk_disable_setlocale();
        const bool ok = gtk_init_check(nullptr, nullptr) == TRUE;
        if (!ok) logs::ui().error("Failed to open dialog: GTK could not be initialised");
        return ok;
    }();
    return ready;
}

// "*.[pP][nN][gG]": the extension in any letter case.
std::string any_case_pattern(const char* extension) {
    std::string pattern = "*.";
    for (const char* c = extension; *c; ++c) {
        const auto ch = static_cast<unsigned char>(*c);
        pattern += '[';
        pattern += static_cast<char>(std::tolower(ch));
        pattern += static_cast<char>(std::toupper(ch));
        pattern += ']';
    }
    return pattern;
}

// Without a window manager nobody gives the dialog the keyboard.
gboolean focus_when_mapped(GtkWidget* widget, GdkEvent*, gpointer) {
    if (GdkWindow* window = gtk_widget_get_window(widget)) gdk_window_focus(window, GDK_CURRENT_TIME);
    return FALSE;
}

void pump_pending_events() {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

// A dialog opened at no folder shows "Recent", where a typed folder cannot be
// chosen: fall back to the working folder.
void start_in(GtkFileChooser* chooser, const std::string& folder) {
    std::error_code ec;
    std::filesystem::path resolved;
    if (!folder.empty()) {
        resolved = std::filesystem::canonical(folder, ec);
        if (ec || !std::filesystem::is_directory(resolved, ec)) resolved.clear();
    }
    if (resolved.empty()) resolved = std::filesystem::current_path(ec);
    if (!resolved.empty()) gtk_file_chooser_set_current_folder(chooser, resolved.c_str());
}

std::optional<std::string> run_chooser(GtkWidget* dialog) {
    g_signal_connect(dialog, "map-event", G_CALLBACK(focus_when_mapped), nullptr);
    // Escape gives GTK_RESPONSE_DELETE_EVENT: like every other response but
    // Accept, nothing was chosen.
    // Published before the check: a cancel that comes later finds it open
    // (its idle callback can only run inside gtk_dialog_run or after it).
    g_open_dialog = dialog;
    const gint response = g_cancelled.load() ? GTK_RESPONSE_CANCEL : gtk_dialog_run(GTK_DIALOG(dialog));
    g_open_dialog = nullptr;
    std::optional<std::string> chosen;
    if (response == GTK_RESPONSE_ACCEPT) {
        if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
            chosen = name;
            g_free(name);
        }
    }
    gtk_widget_destroy(dialog);
    pump_pending_events();  // lets the dialog's window really go away
    return chosen;
}

}  // namespace

void cancel_dialogs_gtk() {
    g_cancelled.store(true);
    g_idle_add(&end_open_dialog, nullptr);  // thread-safe; wakes the dialog's loop
}

std::optional<std::string> choose_image_file_gtk() {
    if (!gtk_ready()) return std::nullopt;
    GtkWidget* dialog = gtk_file_chooser_dialog_new(nullptr, nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
                                                    GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    if (!dialog) return std::nullopt;
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, "Images");
    for (const char* extension : IMAGE_EXTENSIONS)
        gtk_file_filter_add_pattern(filter, any_case_pattern(extension).c_str());
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);  // the chooser takes the reference
    start_in(GTK_FILE_CHOOSER(dialog), "");
    return run_chooser(dialog);
}

std::optional<std::string> choose_folder_gtk(const std::string& start) {
    if (!gtk_ready()) return std::nullopt;
    GtkWidget* dialog = gtk_file_chooser_dialog_new(nullptr, nullptr, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Cancel",
                                                    GTK_RESPONSE_CANCEL, "_Select", GTK_RESPONSE_ACCEPT, nullptr);
    if (!dialog) return std::nullopt;
    start_in(GTK_FILE_CHOOSER(dialog), start);
    return run_chooser(dialog);
}

}  // namespace tessivo
