#pragma once
// Runs a test inside a fresh, empty directory of its own, as the program runs inside its show
// folder, and takes the directory away again afterwards: at Leave(), at the end of the object's
// life if Leave() was never reached, and through ScratchFolder even if the test process dies.
#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/ScratchFolder.h"

class ScratchDirectory {
public:
    ScratchDirectory() = default;
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    ~ScratchDirectory() { Leave(); }

    // Makes <temp>/lumare-<kind>-XXXXXX and makes it the working directory.
    void Enter(const std::string& kind) {
        Leave();
        previous_ = std::filesystem::current_path();
        folder_ = std::make_unique<ScratchFolder>(kind);
        std::filesystem::current_path(folder_->Path());
    }

    // Back to the working directory Enter() found, and the scratch directory removed.
    void Leave() {
        if (!folder_) return;
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        folder_.reset();
    }

    // Empty before Enter() and after Leave().
    const std::filesystem::path& Path() const { return folder_ ? folder_->Path() : kNone; }

private:
    static inline const std::filesystem::path kNone;
    std::filesystem::path previous_;
    std::unique_ptr<ScratchFolder> folder_;
};
