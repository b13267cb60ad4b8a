#pragma once
// Runs a test inside a fresh, empty directory of its own, as the program runs inside its show
// folder, and takes the directory away again afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

class ScratchDirectory {
public:
    // Empties <temp>/lumare-<kind>-<process>-<test name> and makes it the working directory.
    void Enter(const std::string& kind) {
        previous_ = std::filesystem::current_path();
        path_ = std::filesystem::temp_directory_path() /
                ("lumare-" + kind + "-" + std::to_string(::getpid()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        std::filesystem::current_path(path_);
    }

    // Back to the working directory Enter() found, and the scratch directory removed.
    void Leave() {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(path_);
    }

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};
