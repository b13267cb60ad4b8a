// libFuzzer target: any bytes as a picture file, through the image layer's decoders (PNG and
// JPEG, chosen by signature) with its size limits. A refusal is a result with a reason; anything
// else (a crash, a sanitizer report, a hang, a leak, an allocation past the limits) is a finding.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/d3dx/ImageDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DecodedImage image;
    std::string error;
    const bool ok = DecodeImage(std::span<const std::uint8_t>(data, size), image, error);
    if (ok) {
        // What a decoder hands out must be the size it says, within the limits.
        if (image.width == 0 || image.height == 0 || image.width > kMaxImageSide || image.height > kMaxImageSide ||
            image.pixels.size() != std::size_t{image.width} * image.height)
            std::abort();
    } else if (error.empty()) {
        std::abort();  // a refusal always says why
    }
    return 0;
}
