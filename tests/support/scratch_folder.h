#pragma once
// A fresh folder per test under the system temp folder, removed afterwards,
// and whole-file reads and writes for the tests' files.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>

namespace tessivo::test {

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class ScratchFolder {
public:
    // create_directory tells whether it made the folder, so a name another
    // test process took is skipped, as mkdtemp would (which Windows lacks).
    ScratchFolder() {
        std::random_device seed;
        std::mt19937_64 random(seed());
        const auto base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100; ++attempt) {
            const auto candidate = base / ("tessivo-test-" + std::to_string(random()));
            if (std::filesystem::create_directory(candidate)) {
                root_ = candidate;
                return;
            }
        }
        throw std::runtime_error("no free scratch folder name");
    }
    ~ScratchFolder() {
        std::error_code ec;
        // Tests take write permission away from folders; give it back to clean up.
        std::filesystem::permissions(root_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(root_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // With the system's separators ("videos/a.mp4" is "videos\\a.mp4" on Windows).
    std::string path(const std::string& name) const { return (root_ / name).make_preferred().string(); }
    const std::filesystem::path& root() const { return root_; }

    void write(const std::string& name, const std::string& bytes) const { write_file(path(name), bytes); }
    std::string read(const std::string& name) const { return read_file(path(name)); }

    // Names in the folder, to show that no temporary file was left behind.
    size_t entry_count() const {
        return static_cast<size_t>(
            std::distance(std::filesystem::directory_iterator(root_), std::filesystem::directory_iterator()));
    }

private:
    std::filesystem::path root_;
};

inline unsigned mode_of(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

}  // namespace tessivo::test
