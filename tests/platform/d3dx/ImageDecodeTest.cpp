/*
 * Feeds DecodeImage with PNG and JPEG files built in memory and checks the A8R8G8B8 pixels or the
 * error text. For PNG, the Make functions draw samples, work out the expected pixels from those
 * same samples and let PackRows lay them out for EncodePng. JPEG loses detail, so there the
 * expected pixels come from ReferenceDecodeJpeg. Broken input is made by cutting or patching good
 * files, which keeps everything but the one defect valid.
 */
#include "platform/d3dx/ImageDecode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <zlib.h>

#include "tests/platform/d3dx/ImageEncode.h"

namespace {

// Deterministic sample values for fixtures.
struct Lcg {
    // The seed is fixed and each fixture starts its own generator, so a picture does not change
    // when cases are added or reordered.
    std::uint32_t state = 12345;
    std::uint32_t Next(std::uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        // The state wraps at 32 bits. The low eight bits of such a generator repeat after short
        // periods, so they are dropped; the 24 left are enough for the largest bound used, 65536.
        // The bound must not be zero.
        return (state >> 8) % bound;
    }
};

// Each part must already lie in 0 to 255, or it spills into its neighbour. Argb(255, 1, 2, 3)
// gives 0xFF010203.
std::uint32_t Argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}

// A picture described by its samples (one value per channel per pixel, in range for the bit
// depth), the PNG made from it and the pixels a correct decoder gives.
struct PngCase {
    std::string label;
    PngPicture picture;
    std::vector<std::uint32_t> expected;
};

// Size, colour type and bit depth must be set in the picture beforehand, because the row length is
// worked out from them. The samples run row by row, width times channels each, and channels has to
// agree with the colour type.
void PackRows(PngPicture& picture, int channels, const std::vector<std::uint16_t>& samples) {
    const std::uint32_t rowBytes = PngRowBytes(picture);
    // The zero fill is needed: the low-depth branch ORs samples into the bytes, and the unused
    // bits at the end of a row stay zero.
    picture.rows.assign(std::size_t{rowBytes} * picture.height, 0);
    const int depth = picture.bitDepth;
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        std::uint8_t* row = picture.rows.data() + std::size_t{y} * rowBytes;
        for (std::uint32_t i = 0; i < picture.width * channels; ++i) {
            const std::uint16_t v = samples[std::size_t{y} * picture.width * channels + i];
            if (depth == 16) {
                // PNG stores 16-bit samples with the high byte first.
                row[2 * i] = static_cast<std::uint8_t>(v >> 8);
                row[2 * i + 1] = static_cast<std::uint8_t>(v);
            } else if (depth == 8) {
                row[i] = static_cast<std::uint8_t>(v);
            } else {
                const std::uint32_t bit = i * depth;  // first sample in the high bits
                // For depth 2, sample 5 starts at bit 10: byte 1, two bits in, so it is shifted
                // left by 8 - 2 - 2 = 4, and a value of 3 becomes 0x30. Depths 1, 2 and 4 divide
                // 8, so a sample never straddles two bytes.
                row[bit / 8] |= static_cast<std::uint8_t>(v << (8 - depth - bit % 8));
            }
        }
    }
}

// Widens a sample of the given depth to 8 bits the way every decoder must: low depths
// replicate their bits, 16-bit samples round to the nearest of 256 levels.
std::uint32_t To8(std::uint32_t v, int depth) {
    if (depth == 16) {
        // 65535 / 257 is exactly 255. Rounding, not dropping the low byte, decides between levels:
        // 385 gives 1 and 386 gives 2.
        return static_cast<std::uint32_t>(std::lround(v / 257.0));
    }
    // The division is exact, since 1, 3, 15 and 255 all divide 255, and equals repeating the bits:
    // at depth 4 a 5 becomes 85, which is 0x55. Depth 8 comes out unchanged.
    return v * 255 / ((1u << depth) - 1);
}

// Width 13 leaves part of a byte over in each row at depths 1 and 4, and neither side is a
// multiple of the 8x8 block that interlacing works in.
PngCase MakeGrey(std::string label, int depth, bool alpha, bool transparentColor, bool interlaced = false) {
    PngCase c{std::move(label), {}, {}};
    PngPicture& p = c.picture;
    p.width = 13;
    p.height = 7;
    p.bitDepth = depth;
    p.interlaced = interlaced;
    p.colorType = alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY;
    const int channels = alpha ? 2 : 1;
    const std::uint32_t range = 1u << depth;
    Lcg rng;
    std::vector<std::uint16_t> samples;
    // 85 at depth 8, 5 at depth 4.
    const std::uint16_t key = static_cast<std::uint16_t>(range / 3);
    if (transparentColor) {
        p.hasTransparentColor = true;
        p.transparentColor.gray = key;
    }
    for (std::uint32_t i = 0; i < p.width * p.height; ++i) {
        // Every fifth pixel takes the key value, so a picture with a transparent grey is sure to
        // contain it.
        const std::uint16_t g = static_cast<std::uint16_t>(i % 5 == 0 ? key : rng.Next(range));
        // Drawn even when there is no alpha channel, so the greys of a given depth are the same
        // with and without one.
        const std::uint16_t a = static_cast<std::uint16_t>(rng.Next(range));
        samples.push_back(g);
        if (alpha) samples.push_back(a);
        const std::uint32_t g8 = To8(g, depth);
        std::uint32_t a8 = alpha ? To8(a, depth) : 255;
        // Decided by value, not by position, because a random grey can equal the key as well. The
        // pixel keeps its grey; only its alpha becomes zero.
        if (transparentColor && g == key) a8 = 0;
        c.expected.push_back(Argb(a8, g8, g8, g8));
    }
    PackRows(p, channels, samples);
    return c;
}

// Set at most one of alpha and transparentColor: PNG allows no tRNS chunk for colour types that
// have an alpha channel.
PngCase MakeRgb(std::string label, int depth, bool alpha, bool transparentColor, bool interlaced = false) {
    PngCase c{std::move(label), {}, {}};
    PngPicture& p = c.picture;
    p.width = 11;
    p.height = 9;
    p.bitDepth = depth;
    p.interlaced = interlaced;
    p.colorType = alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    const int channels = alpha ? 4 : 3;
    const std::uint32_t range = 1u << depth;
    // Three different values, 128, 85 and 51 at depth 8, so a decoder that compares the channels
    // in the wrong order misses the key.
    const std::uint16_t key[3] = {static_cast<std::uint16_t>(range / 2), static_cast<std::uint16_t>(range / 3),
                                  static_cast<std::uint16_t>(range / 5)};
    if (transparentColor) {
        p.hasTransparentColor = true;
        p.transparentColor.red = key[0];
        p.transparentColor.green = key[1];
        p.transparentColor.blue = key[2];
    }
    Lcg rng;
    std::vector<std::uint16_t> samples;
    for (std::uint32_t i = 0; i < p.width * p.height; ++i) {
        std::uint16_t v[4];
        // Four values are drawn for every pixel; without alpha the fourth is left out of the
        // samples.
        for (std::uint16_t& s : v) s = static_cast<std::uint16_t>(rng.Next(range));
        const bool keyed = transparentColor && i % 4 == 0;
        // Every fourth pixel gets the full-depth key. At 16 bits it is 32768, 21845, 13107, which
        // widens to 128, 85, 51. The expected alpha follows the position here, so the random
        // pixels must not hit the key.
        if (keyed) std::copy(key, key + 3, v);
        samples.insert(samples.end(), v, v + channels);
        const std::uint32_t a8 = keyed ? 0 : alpha ? To8(v[3], depth) : 255;
        c.expected.push_back(Argb(a8, To8(v[0], depth), To8(v[1], depth), To8(v[2], depth)));
    }
    PackRows(p, channels, samples);
    return c;
}

// Needs alphaEntries to be at most 2 to the power of depth, since tRNS may not be longer than the
// palette.
PngCase MakePalette(std::string label, int depth, std::size_t alphaEntries) {
    PngCase c{std::move(label), {}, {}};
    PngPicture& p = c.picture;
    p.width = 10;
    p.height = 6;
    p.bitDepth = depth;
    p.colorType = PNG_COLOR_TYPE_PALETTE;
    const std::uint32_t entries = 1u << depth;
    Lcg rng;
    // The palette is filled to the last index the depth can express, so every drawn index is
    // valid.
    for (std::uint32_t i = 0; i < entries; ++i) {
        p.palette.push_back(png_color{static_cast<png_byte>(rng.Next(256)), static_cast<png_byte>(rng.Next(256)),
                                      static_cast<png_byte>(rng.Next(256))});
    }
    for (std::size_t i = 0; i < alphaEntries; ++i) {
        p.paletteAlpha.push_back(static_cast<std::uint8_t>(rng.Next(256)));
    }
    std::vector<std::uint16_t> samples;
    for (std::uint32_t i = 0; i < p.width * p.height; ++i) {
        const std::uint32_t index = rng.Next(entries);
        samples.push_back(static_cast<std::uint16_t>(index));
        const png_color& e = p.palette[index];
        // Entries past the end of the alpha list are opaque: with 100 alpha entries, index 99
        // takes its alpha from the list and index 100 gets 255.
        const std::uint32_t a = index < alphaEntries ? p.paletteAlpha[index] : 255;
        c.expected.push_back(Argb(a, e.red, e.green, e.blue));
    }
    PackRows(p, 1, samples);
    return c;
}

// The size is checked before any pixel is read, so the loop cannot run past the end. An ASSERT
// here leaves this helper only, and the calling test goes on with its next case.
void ExpectPixels(const DecodedImage& image, std::uint32_t width, std::uint32_t height,
                  const std::vector<std::uint32_t>& expected) {
    ASSERT_EQ(image.width, width);
    ASSERT_EQ(image.height, height);
    ASSERT_EQ(image.pixels.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(image.pixels[i], expected[i]) << "pixel " << i % width << ", " << i / width;
    }
}

// PNG is lossless, so the decoded pixels have to equal the expected ones bit for bit.
TEST(DecodePng, EveryKindComesOutAsA8R8G8B8) {
    const std::vector<PngCase> cases = {
        MakeGrey("grey 1-bit", 1, false, false),
        MakeGrey("grey 2-bit", 2, false, false),
        MakeGrey("grey 4-bit", 4, false, false),
        MakeGrey("grey 8-bit", 8, false, false),
        MakeGrey("grey 16-bit", 16, false, false),
        MakeGrey("grey 8-bit, transparent grey value", 8, false, true),
        MakeGrey("grey 4-bit, transparent grey value", 4, false, true),
        MakeGrey("grey + alpha 8-bit", 8, true, false),
        MakeGrey("grey + alpha 16-bit, interlaced", 16, true, false, true),
        MakePalette("palette 8-bit, no transparency", 8, 0),
        MakePalette("palette 8-bit, alpha for the first 100 entries", 8, 100),
        MakePalette("palette 2-bit, alpha for every entry", 2, 4),
        MakePalette("palette 1-bit", 1, 0),
        MakeRgb("RGB 8-bit", 8, false, false),
        MakeRgb("RGB 8-bit, interlaced", 8, false, false, true),
        MakeRgb("RGB 8-bit, transparent colour", 8, false, true),
        MakeRgb("RGB 16-bit, transparent colour", 16, false, true),
        MakeRgb("RGBA 8-bit", 8, true, false),
        MakeRgb("RGBA 16-bit", 16, true, false),
        MakeRgb("RGBA 8-bit, interlaced", 8, true, false, true),
    };
    for (const PngCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<std::uint8_t> file = EncodePng(c.picture);
        DecodedImage image;
        std::string error;
        ASSERT_TRUE(DecodeImage(file, image, error)) << error;
        ExpectPixels(image, c.picture.width, c.picture.height, c.expected);
    }
}

TEST(DecodeJpeg, MatchesWhatTheLibraryDecodes) {
    struct Case {
        const char* label;
        int components;
        bool progressive;
        std::uint32_t width, height;
    };
    // 33x17 and 37x29 are not multiples of the 8x8 JPEG block, so their right and bottom edges
    // come from partly filled blocks.
    const Case cases[] = {
        {"grey baseline", 1, false, 33, 17},
        {"grey progressive", 1, true, 16, 16},
        {"colour baseline", 3, false, 40, 24},
        {"colour progressive", 3, true, 37, 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Lcg rng;
        std::vector<std::uint8_t> samples;
        for (std::uint32_t y = 0; y < c.height; ++y) {
            for (std::uint32_t x = 0; x < c.width * c.components; ++x) {
                // A slope with up to 39 of noise on top, wrapped to a byte. The wrap adds hard
                // edges: at x = 40, y = 0 the slope is 280, which becomes 24 before noise.
                samples.push_back(static_cast<std::uint8_t>((x * 7 + y * 5 + rng.Next(40)) & 0xFF));
            }
        }
        const std::vector<std::uint8_t> file = EncodeJpeg(c.width, c.height, c.components, samples, 85, c.progressive);
        std::uint32_t width = 0, height = 0;
        const std::vector<std::uint32_t> expected = ReferenceDecodeJpeg(file, width, height);
        DecodedImage image;
        std::string error;
        ASSERT_TRUE(DecodeImage(file, image, error)) << error;
        // Compared exactly, so DecodeImage has to decode with settings that give the same output
        // as the reference.
        ExpectPixels(image, width, height, expected);
        // A JPEG is lossy, but a grey picture must stay grey and opaque.
        if (c.components == 1) {
            for (std::uint32_t p : image.pixels) {
                ASSERT_EQ(p >> 24, 0xFFu);
                ASSERT_EQ((p >> 16) & 0xFF, p & 0xFF);
                ASSERT_EQ((p >> 8) & 0xFF, p & 0xFF);
            }
        }
    }
}

// 11x9 RGBA samples are 396 bytes of noise that hardly compress, so the middle of the file lies
// inside the image data. The cases below rely on that.
std::vector<std::uint8_t> SomePng() { return EncodePng(MakeRgb("", 8, true, false).picture); }

std::vector<std::uint8_t> SomeJpeg(bool progressive) {
    std::vector<std::uint8_t> samples(64 * 48 * 3);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint8_t>(i * 31);
    return EncodeJpeg(64, 48, 3, samples, 90, progressive);
}

// Works on its own copy, so one good file can serve many cases. The size must not exceed the
// input, as a longer one would append zeros.
std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// Rewrites a PNG's IHDR size and its CRC, so the header is valid and only the size is absurd.
std::vector<std::uint8_t> WithPngSize(std::vector<std::uint8_t> bytes, std::uint32_t width, std::uint32_t height) {
    // PNG numbers are big-endian: 100000 is written as 00 01 86 A0.
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    };
    // Eight signature bytes, a four-byte length and the four-byte chunk type put the width at 16
    // and the height at 20.
    put32(16, width);
    put32(20, height);
    // Has to come after both sizes. The CRC covers the chunk type and its 13 data bytes, 17 in all
    // from offset 12, and is stored right behind them at 29.
    put32(29, static_cast<std::uint32_t>(crc32(0, bytes.data() + 12, 17)));
    return bytes;
}

// Rewrites the size in a JPEG's start-of-frame marker.
std::vector<std::uint8_t> WithJpegSize(std::vector<std::uint8_t> bytes, std::uint16_t width, std::uint16_t height) {
    // Starts behind the two-byte start marker. The bound keeps i + 8, the last byte written,
    // inside the data; without a frame marker the bytes come back unchanged.
    for (std::size_t i = 2; i + 9 < bytes.size(); ++i) {
        // C0 opens a baseline frame and C2 a progressive one.
        if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2)) {
            // Two marker bytes, two length bytes and one precision byte come first, then the
            // height, and only then the width.
            bytes[i + 5] = static_cast<std::uint8_t>(height >> 8);
            bytes[i + 6] = static_cast<std::uint8_t>(height);
            bytes[i + 7] = static_cast<std::uint8_t>(width >> 8);
            bytes[i + 8] = static_cast<std::uint8_t>(width);
            break;
        }
    }
    return bytes;
}

TEST(DecodeImage, BrokenDataFailsWithAReason) {
    const std::vector<std::uint8_t> png = SomePng();
    const std::vector<std::uint8_t> jpeg = SomeJpeg(false);
    const std::vector<std::uint8_t> progressive = SomeJpeg(true);
    std::vector<std::uint8_t> badCrc = png;
    badCrc[png.size() / 2] ^= 0x55;  // inside the image data: its CRC no longer matches
    struct Case {
        const char* label;
        std::vector<std::uint8_t> bytes;
        const char* reason;  // part of the message
    };
    // The cut points follow the formats: byte 20 of a PNG lies between width and height, and its
    // end chunk is exactly 12 bytes long. 16385 x 1 has few pixels, so it has to be refused for
    // its side alone, while 100000 x 100000 is a pixel count that does not fit 32 bits.
    const Case cases[] = {
        {"empty", {}, "empty"},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, "not a PNG or JPEG"},
        {"PNG signature only", Cut(png, 8), "truncated"},
        {"PNG cut inside the header", Cut(png, 20), "truncated"},
        {"PNG cut inside the image data", Cut(png, png.size() / 2), "truncated"},
        {"PNG without its end chunk", Cut(png, png.size() - 12), "truncated"},
        {"PNG with a damaged data chunk", badCrc, "broken PNG data"},
        {"PNG claiming 100000 x 100000", WithPngSize(png, 100000, 100000), "too large"},
        {"PNG claiming 16385 x 1", WithPngSize(png, 16385, 1), "too large"},
        {"JPEG start marker only", Cut(jpeg, 3), "truncated"},
        {"JPEG cut inside the headers", Cut(jpeg, 100), "truncated"},
        {"JPEG cut inside the scan", Cut(jpeg, jpeg.size() / 2), "truncated"},
        {"progressive JPEG cut between scans", Cut(progressive, progressive.size() * 2 / 3), "truncated"},
        {"JPEG claiming 65000 x 65000", WithJpegSize(jpeg, 65000, 65000), "too large"},
        {"JPEG claiming 0 x 48", WithJpegSize(jpeg, 0, 48), "broken JPEG data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DecodedImage image;
        // A non-zero start value, so the check below proves that a failed decode resets the image.
        image.width = 7;
        std::string error;
        EXPECT_FALSE(DecodeImage(c.bytes, image, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(image.width, 0u);
        EXPECT_TRUE(image.pixels.empty());
    }
}

TEST(DecodeImage, SizeLimits) {
    std::string error;
    // Exactly on the limit: the longest side with as many rows as the pixel budget allows.
    EXPECT_TRUE(ImageSizeAcceptable(kMaxImageSide, kMaxImagePixels / kMaxImageSide, error));
    EXPECT_TRUE(ImageSizeAcceptable(1, kMaxImageSide, error));
    // Each side is allowed by itself, but together they exceed the pixel budget.
    EXPECT_FALSE(ImageSizeAcceptable(kMaxImageSide, kMaxImageSide, error));
    EXPECT_FALSE(ImageSizeAcceptable(0, 5, error));
    // Multiplied in 32 bits these sides would wrap to 1 and look tiny, so the check has to hold
    // without overflowing.
    EXPECT_FALSE(ImageSizeAcceptable(0xFFFFFFFFu, 0xFFFFFFFFu, error));
}

}  // namespace
