// mkmusic OUTPUT.XM: composes the show's music and writes it as an XM module.
#include <cstdio>
#include <exception>
#include <string>

#include "tools/common/CommandLine.h"
#include "tools/common/OutputFile.h"
#include "tools/mkmusic/Composition.h"

int main(int argc, char** argv) {
    const lumare::cli::Arguments args({"mkmusic",
                                       "usage: mkmusic OUTPUT.XM\n"
                                       "  Composes the show's music and writes it as an XM module to OUTPUT.XM.\n"
                                       "  The file is replaced whole: a player never finds half a module.\n"
                                       "  --help, --version\n",
                                       {},
                                       {"OUTPUT.XM"}},
                                      argc, argv);
    if (args.Exit()) return *args.Exit();
    const std::string path = args.Operands()[0];
    try {
        // Opened before composing, so that an output that cannot be written is said at once.
        lumare::output::OutputFile out(path);
        if (!out.Stream()) {
            std::fprintf(stderr, "mkmusic: cannot write %s: %s\n", path.c_str(), out.Problem().c_str());
            return 1;
        }
        const std::vector<std::uint8_t> bytes = lumare::music::ComposeBytes();
        // A write that fails leaves the stream's error set, and Commit() gives the file up.
        std::fwrite(bytes.data(), 1, bytes.size(), out.Stream());
        if (!out.Commit()) {
            std::fprintf(stderr, "mkmusic: cannot write %s: %s\n", path.c_str(), out.Problem().c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkmusic: %s\n", e.what());
        return 1;
    }
    return 0;
}
