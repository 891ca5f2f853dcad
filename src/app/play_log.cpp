#include "app/play_log.h"

namespace tessivo {

const char* outcome_word(ScanOutcome outcome) {
    switch (outcome) {
        case ScanOutcome::Played: return "played";
        case ScanOutcome::UnknownTag: return "unknown_tag";
        case ScanOutcome::FileNotFound: return "file_not_found";
        case ScanOutcome::Failed: return "failed";
        case ScanOutcome::IgnoredPlaying: return "ignored_playing";
        case ScanOutcome::Assigned: return "assigned";
        case ScanOutcome::Switched: return "switched";
        case ScanOutcome::Restarted: return "restarted";
    }
    return "failed";
}

const char* end_reason_word(EndReason reason) {
    switch (reason) {
        case EndReason::Ended: return "ended";
        case EndReason::Admin: return "admin";
        case EndReason::Quit: return "quit";
        case EndReason::Switched: return "switched";
        case EndReason::Restarted: return "restarted";
    }
    return "ended";
}

}  // namespace tessivo
