// The one temporary-directory fixture of the unit tests: a directory of test
// files that is removed with everything in it when the test ends, and
// helpers to write files (and programs) into it.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace orv::test {

class TempTree {
public:
    TempTree() {
        std::string pattern = testing::TempDir() + "orvadm-XXXXXX";
        char *made = mkdtemp(pattern.data());
        if (made == nullptr) ADD_FAILURE() << "mkdtemp " << pattern;
        root_ = pattern;
    }
    TempTree(const TempTree &) = delete;
    TempTree &operator=(const TempTree &) = delete;
    ~TempTree() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    const std::string &root() const { return root_; }
    std::string path(std::string_view relative) const { return root_ + "/" + std::string(relative); }

    // Writes content, byte for byte, to relative (directories made as
    // needed) and answers the file's full path.
    std::string write(std::string_view relative, std::string_view content) const {
        std::filesystem::path p = path(relative);
        std::filesystem::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!out) ADD_FAILURE() << "cannot write " << p;
        return p.string();
    }
    // The same, and the file then has the permission bits mode (0755 for a
    // program the test runs).
    std::string write(std::string_view relative, std::string_view content, mode_t mode) const {
        std::string p = write(relative, content);
        if (::chmod(p.c_str(), mode) != 0) ADD_FAILURE() << "cannot chmod " << p;
        return p;
    }

private:
    std::string root_;
};

}  // namespace orv::test
