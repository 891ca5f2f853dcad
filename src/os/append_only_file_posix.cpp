#include "os/append_only_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace tessivo {
namespace {

Error os_error() { return Error::make(std::generic_category().message(errno)); }

}  // namespace

struct AppendOnlyFile::Handle {
    int fd = -1;
    ~Handle() {
        if (fd >= 0) ::close(fd);
    }
};

AppendOnlyFile::AppendOnlyFile(std::unique_ptr<Handle> handle, uint64_t size, bool mid_line)
    : handle_(std::move(handle)), size_(size), opened_mid_line_(mid_line) {}

AppendOnlyFile::~AppendOnlyFile() = default;

Result<std::unique_ptr<AppendOnlyFile>> AppendOnlyFile::open(const std::string& path) {
    auto handle = std::make_unique<Handle>();
    handle->fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (handle->fd < 0) return os_error();
    struct stat st {};
    if (::fstat(handle->fd, &st) != 0) return os_error();
    const auto size = static_cast<uint64_t>(st.st_size);
    char last = '\n';
    if (size > 0 && ::pread(handle->fd, &last, 1, st.st_size - 1) != 1) return os_error();
    return std::unique_ptr<AppendOnlyFile>(new AppendOnlyFile(std::move(handle), size, last != '\n'));
}

Status AppendOnlyFile::append(std::string_view bytes) {
    const uint64_t before = size_;
    // One write; only a full disk or a signal ends it early, and then the rest follows.
    while (!bytes.empty()) {
        const ssize_t written = ::write(handle_->fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            const Error failed = os_error();
            if (size_ != before) (void)cut_back_to(before);
            return failed;
        }
        size_ += static_cast<uint64_t>(written);
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return {};
}

Status AppendOnlyFile::cut_back_to(uint64_t size) {
    if (::ftruncate(handle_->fd, static_cast<off_t>(size)) != 0) {
        // Left torn: whoever opens the file next ends that line first.
        return os_error();
    }
    size_ = size;
    return {};
}

Status AppendOnlyFile::sync() {
    if (::fdatasync(handle_->fd) != 0) return os_error();
    return {};
}

}  // namespace tessivo
