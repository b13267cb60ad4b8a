// mkmusic OUTPUT: composes the show's music and writes it as an XM module.
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include "tools/mkmusic/Composition.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkmusic OUTPUT.XM\n");
        return 2;
    }
    try {
        const std::vector<std::uint8_t> bytes = lumare::music::ComposeBytes();
        const std::string path = argv[1];
        const std::string partial = path + ".partial";
        {
            std::ofstream out(partial, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            if (!out) {
                std::fprintf(stderr, "mkmusic: cannot write %s\n", partial.c_str());
                return 1;
            }
        }
        // Replaced whole, so a player never sees half a module.
        if (std::rename(partial.c_str(), path.c_str()) != 0) {
            std::fprintf(stderr, "mkmusic: cannot move %s to %s\n", partial.c_str(), path.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkmusic: %s\n", e.what());
        return 1;
    }
    return 0;
}
