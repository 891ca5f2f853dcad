#pragma once
// The logo is read and decoded on a worker, never in a frame: a logo file may
// be large, slow, or no file at all. The frame that asks gets on with the
// old picture and takes the new one up once it is ready.
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/idle_screen_state.h"
#include "common/clock.h"
#include "common/result.h"
#include "common/serial_worker.h"
#include "ui/logo_loader.h"

namespace tessivo {

// A decoded logo with the part of it worth uploading.
struct DecodedLogo {
    RgbaImage image;
    ImagePart part;
};

// What one load found, in the order the log tells it.
struct LogoLoadResult {
    std::string path;                              // as configured
    std::optional<Result<DecodedLogo>> from_file;  // none: no path, or no file there
    std::optional<Result<DecodedLogo>> built_in;   // none: the file's logo is used
};

class LogoLoading {
public:
    // `built_in`: where the built-in logo is taken from (none: decoded each time).
    explicit LogoLoading(std::shared_ptr<DefaultLogoImage> built_in = nullptr) : built_in_(std::move(built_in)) {}

    // Loads the logo `path` names (the built-in one when it is empty or names
    // nothing); a load still running for an earlier path is forgotten.
    void start(const std::string& path, Instant now);
    // The result of the latest start, once; none while it runs.
    std::optional<LogoLoadResult> take();
    // When the latest load started, while it runs.
    std::optional<Instant> running_since() const;

private:
    struct Slot {
        std::mutex mutex;
        std::optional<LogoLoadResult> result;  // guarded by mutex
    };
    std::shared_ptr<DefaultLogoImage> built_in_;
    std::shared_ptr<Slot> slot_;  // the latest load's
    Instant started_{};
    SerialWorker worker_;  // last: its thread may still fill a slot while the rest goes
};

// The load itself, on the calling thread; the built-in logo from `built_in`
// when given.
LogoLoadResult load_logo(const std::string& path, DefaultLogoImage* built_in = nullptr);

}  // namespace tessivo
