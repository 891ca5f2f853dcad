#pragma once
// The kiosk's command vocabulary. Keys and screens produce actions; only
// apply_action changes state or settings.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "common/clock.h"
#include "config/config.h"
#include "config/exhibit_settings.h"
#include "config/known_file_contents.h"

namespace tessivo {

namespace actions {
// One line each, read as a table.
// clang-format off
struct TagScanned { std::string tag; std::optional<Instant> entered{}; bool operator==(const TagScanned&) const = default; };
struct AdminTrigger { bool operator==(const AdminTrigger&) const = default; };
struct ExitAdmin { bool operator==(const ExitAdmin&) const = default; };
struct Previous { bool operator==(const Previous&) const = default; };
struct Next { bool operator==(const Next&) const = default; };
struct SwitchScreen { bool operator==(const SwitchScreen&) const = default; };
struct DeleteSelected { bool operator==(const DeleteSelected&) const = default; };
struct OpenHighlightedTab { bool operator==(const OpenHighlightedTab&) const = default; };
struct FocusTabBar { bool operator==(const FocusTabBar&) const = default; };
struct SetVideoDirectory { std::string path; bool operator==(const SetVideoDirectory&) const = default; };
// quiet: as the settings keys apply them, with no log line (and, for a logo
// path, no status text and no wait for the save).
struct SetLogoPath { std::string path; bool quiet = false; bool operator==(const SetLogoPath&) const = default; };
struct SetLogoDisplayMode { LogoDisplayMode mode; bool quiet = false; bool operator==(const SetLogoDisplayMode&) const = default; };
struct SetLogoOpacity { float opacity; bool operator==(const SetLogoOpacity&) const = default; };
struct SetScaleMode { ScaleMode mode; bool operator==(const SetScaleMode&) const = default; };
struct SetEndBehavior { EndBehavior behavior; bool operator==(const SetEndBehavior&) const = default; };
struct SetPlaybackCooldown { uint64_t ms; bool operator==(const SetPlaybackCooldown&) const = default; };
// stored_only: the settings keys' toggle, which leaves the running tag reader and key logging as they are.
struct SetMockMode { bool on; bool stored_only = false; bool operator==(const SetMockMode&) const = default; };
struct SetFullscreen { bool on; bool operator==(const SetFullscreen&) const = default; };
struct SetAdminCodeEnabled { bool on; bool operator==(const SetAdminCodeEnabled&) const = default; };
struct MoveVideoUp { std::string name; bool operator==(const MoveVideoUp&) const = default; };
struct MoveVideoDown { std::string name; bool operator==(const MoveVideoDown&) const = default; };
struct ClearVideoOrder { bool operator==(const ClearVideoOrder&) const = default; };
struct SetLoopPlaylist { bool on; bool operator==(const SetLoopPlaylist&) const = default; };
struct SetFadeDuration { uint64_t ms; bool operator==(const SetFadeDuration&) const = default; };
struct RowUp { bool operator==(const RowUp&) const = default; };
struct RowDown { bool operator==(const RowDown&) const = default; };
struct Left { bool operator==(const Left&) const = default; };
struct Right { bool operator==(const Right&) const = default; };
struct Activate { bool operator==(const Activate&) const = default; };
struct OpenStatus { bool operator==(const OpenStatus&) const = default; };
struct ScrollStatus { int rows = 0; bool operator==(const ScrollStatus&) const = default; };
struct CloseStatus { bool operator==(const CloseStatus&) const = default; };
// clang-format on
// Another program changed a file; read and parsed off the UI thread.
struct ConfigFileChanged {
    Config config;
    FileVersion version;
    std::optional<std::vector<std::string>> videos;  // its video folder's listing; none: unreadable
    uint64_t own_saves_before = 0;                   // the kiosk's saves written before the file was read
    bool operator==(const ConfigFileChanged&) const = default;
};
struct MappingFileChanged {
    // Taken once: applying moves them out and leaves null, so that a large
    // table is never copied or sorted on the UI thread.
    mutable std::shared_ptr<std::unordered_map<std::string, std::string>> table;
    mutable std::shared_ptr<std::vector<std::pair<std::string, std::string>>> sorted;  // for the Manage list
    FileVersion version;
    uint64_t own_saves_before = 0;  // the kiosk's saves written before the file was read
    bool operator==(const MappingFileChanged&) const = default;
};
struct VideoFolderChanged {
    std::string folder;
    std::optional<std::vector<std::string>> videos;  // none: unreadable
    bool operator==(const VideoFolderChanged&) const = default;
};
// exhibit.json was read again (or went): what it now turns on.
struct ExhibitFileChanged {
    ExhibitSettings exhibit;
    bool operator==(const ExhibitFileChanged&) const = default;
};
// A save of mapping.json after an assignment (a video) or a deletion (none)
// has ended, on the thread that writes it.
struct MappingSaved {
    std::string tag;
    std::optional<std::string> video;
    std::optional<Error> failure;
    std::optional<Instant> entered{};  // the scan's Enter, for the play log
    WallTime scanned_at{};
    bool operator==(const MappingSaved&) const = default;
};
// The Manage list taken on entering admin mode, sorted off the UI thread.
struct MappingsListed {
    uint64_t request = 0;
    mutable std::shared_ptr<std::vector<std::pair<std::string, std::string>>> sorted;  // taken once
    bool operator==(const MappingsListed&) const = default;
};
}  // namespace actions

using ActionVariant =
    std::variant<actions::TagScanned, actions::AdminTrigger, actions::ExitAdmin, actions::Previous, actions::Next,
                 actions::SwitchScreen, actions::DeleteSelected, actions::OpenHighlightedTab, actions::FocusTabBar,
                 actions::SetVideoDirectory, actions::SetLogoPath, actions::SetLogoDisplayMode, actions::SetLogoOpacity,
                 actions::SetScaleMode, actions::SetEndBehavior, actions::SetPlaybackCooldown, actions::SetMockMode,
                 actions::SetFullscreen, actions::SetAdminCodeEnabled, actions::MoveVideoUp, actions::MoveVideoDown,
                 actions::ClearVideoOrder, actions::SetLoopPlaylist, actions::SetFadeDuration, actions::RowUp,
                 actions::RowDown, actions::Left, actions::Right, actions::Activate, actions::ConfigFileChanged,
                 actions::MappingFileChanged, actions::VideoFolderChanged, actions::MappingSaved,
                 actions::MappingsListed, actions::ExhibitFileChanged, actions::OpenStatus, actions::ScrollStatus,
                 actions::CloseStatus>;

// `Action::TagScanned{"0004567890"}` reads as in the design notes.
struct Action : ActionVariant {
    using ActionVariant::ActionVariant;
    using TagScanned = actions::TagScanned;
    using AdminTrigger = actions::AdminTrigger;
    using ExitAdmin = actions::ExitAdmin;
    using Previous = actions::Previous;
    using Next = actions::Next;
    using SwitchScreen = actions::SwitchScreen;
    using DeleteSelected = actions::DeleteSelected;
    using OpenHighlightedTab = actions::OpenHighlightedTab;
    using FocusTabBar = actions::FocusTabBar;
    using SetVideoDirectory = actions::SetVideoDirectory;
    using SetLogoPath = actions::SetLogoPath;
    using SetLogoDisplayMode = actions::SetLogoDisplayMode;
    using SetLogoOpacity = actions::SetLogoOpacity;
    using SetScaleMode = actions::SetScaleMode;
    using SetEndBehavior = actions::SetEndBehavior;
    using SetPlaybackCooldown = actions::SetPlaybackCooldown;
    using SetMockMode = actions::SetMockMode;
    using SetFullscreen = actions::SetFullscreen;
    using SetAdminCodeEnabled = actions::SetAdminCodeEnabled;
    using MoveVideoUp = actions::MoveVideoUp;
    using MoveVideoDown = actions::MoveVideoDown;
    using ClearVideoOrder = actions::ClearVideoOrder;
    using SetLoopPlaylist = actions::SetLoopPlaylist;
    using SetFadeDuration = actions::SetFadeDuration;
    using RowUp = actions::RowUp;
    using RowDown = actions::RowDown;
    using Left = actions::Left;
    using Right = actions::Right;
    using Activate = actions::Activate;
    using ConfigFileChanged = actions::ConfigFileChanged;
    using MappingFileChanged = actions::MappingFileChanged;
    using VideoFolderChanged = actions::VideoFolderChanged;
    using MappingSaved = actions::MappingSaved;
    using MappingsListed = actions::MappingsListed;
    using ExhibitFileChanged = actions::ExhibitFileChanged;
    using OpenStatus = actions::OpenStatus;
    using ScrollStatus = actions::ScrollStatus;
    using CloseStatus = actions::CloseStatus;
};

static_assert(std::variant_size_v<ActionVariant> == 38);

using Actions = std::vector<Action>;

}  // namespace tessivo
