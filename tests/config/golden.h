#pragma once
// The config tests' expected files, byte for byte (tests/data/config).
#include <string>

#include "support/scratch_folder.h"

namespace tessivo::test {

inline std::string golden(const std::string& name) {
    return read_file(std::string(TESSIVO_TEST_DATA_DIR) + "/config/" + name);
}

}  // namespace tessivo::test
