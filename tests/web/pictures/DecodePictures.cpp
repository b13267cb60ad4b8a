// Decodes each picture named on the command line as the show does and prints one line for it:
// its name (without folders), its size and a hash of its A8R8G8B8 pixels, or the decoder's
// reason. Built natively and for the browser, so the two decoders' results can be compared.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/d3dx/ImageDecode.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string path = argv[i];
        const std::string name = path.substr(path.find_last_of('/') + 1);
        std::ifstream in(path, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        DecodedImage image;
        std::string error;
        if (!in.good() && !in.eof()) {
            std::printf("%s: cannot be read\n", name.c_str());
        } else if (!DecodeImage(bytes, image, error)) {
            std::printf("%s: %s\n", name.c_str(), error.c_str());
        } else {
            std::uint64_t hash = 14695981039346656037ull;  // FNV-1a over the pixels' bytes
            for (const std::uint32_t pixel : image.pixels) {
                for (int shift = 0; shift < 32; shift += 8) {
                    hash ^= (pixel >> shift) & 0xFF;
                    hash *= 1099511628211ull;
                }
            }
            std::printf("%s: %ux%u %016llx\n", name.c_str(), image.width, image.height,
                        static_cast<unsigned long long>(hash));
        }
    }
    return 0;
}
