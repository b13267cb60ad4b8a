/*
 * Builds a temporary folder with a written configuration and a link to the show's data, then moves
 * the process into it. Changing directory is the last step, so relative paths still mean what the
 * caller meant until then, and a failure leaves the process where it was.
 */
#include "tools/capture/Workspace.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "tools/capture/Cleanup.h"

namespace fs = std::filesystem;

bool EnterWorkspace(const std::string& showFolder, int width, int height, bool gpu, std::string& error) {
    std::error_code ec;
    // Made absolute because a relative link target would be looked up from the workspace, not from
    // the caller's directory.
    const fs::path data = fs::absolute(fs::path(showFolder) / "data", ec);
    if (ec || !fs::is_directory(data, ec)) {
        error = (fs::path(showFolder) / "data").string() +
                ": no such folder; give the show folder with --show (the build makes build/show)";
        return false;
    }
    // Absolute: the folder is removed from inside itself, whatever TMPDIR says.
    std::string pattern = (fs::absolute(fs::temp_directory_path(ec), ec) / "lumare-capture-XXXXXX").string();
    if (ec || !capture::MakeTemporaryFolder(pattern)) {
        error = "cannot make a temporary working folder under " + fs::temp_directory_path(ec).string();
        return false;
    }
    // The pattern now holds the real name of the folder made.
    const std::string workspace = pattern;
    std::ofstream config(workspace + "/k3dinit.conf", std::ios::binary);
    config << "; written by lumare-capture for one run\n"
           << "resolution = " << width << "x" << height << "\n"
           << "bpp = 32\nrefresh = 60\nzbufferdepth = 24\n"
           << "device = " << (gpu ? "hal" : "ref") << "\n"
           << "tnl = true\nfullscreen = false\nantialiasing = none\nflipchain = double\nvsync = false\n"
           << "dontcareabout = bpp, refresh, zbufferdepth, aamode, flipchain\n";
    // Closing flushes the buffered text, so the check below also catches a write that fails only
    // then, as on a full disk.
    config.close();
    if (!config) {
        error = workspace + "/k3dinit.conf: cannot write";
        return false;
    }
    fs::create_directory_symlink(data, fs::path(workspace) / "data", ec);
    if (ec) {
        error = workspace + "/data: cannot link to " + data.string() + " (" + ec.message() + ")";
        return false;
    }
    fs::current_path(workspace, ec);
    if (ec) {
        error = workspace + ": cannot work there (" + ec.message() + ")";
        return false;
    }
    return true;
}
