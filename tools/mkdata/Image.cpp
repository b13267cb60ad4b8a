/*
 * Float images and masks with their drawing helpers, repeatable random numbers and tiling noise,
 * and the writers that turn the pixels into PNG and JPEG files. Each writer opens an OutputFile,
 * sets a return point for library errors, converts one row at a time through Byte, and commits
 * only after the library has finished. A failure on the way ends the program with a message. The
 * random numbers and the noise depend only on their seeds and arguments.
 */
#include "tools/mkdata/Image.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include "tools/common/OutputFile.h"

namespace {

// The unfinished file under its temporary name goes with the exit.
[[noreturn]] void CannotWrite(const std::string& path, const std::string& why) {
    std::fprintf(stderr, "mkdata: cannot write %s: %s\n", path.c_str(), why.c_str());
    std::exit(1);
}

// Called after the image library has written its last bytes; committing earlier would publish an
// incomplete file.
void Finish(lumare::output::OutputFile& out) {
    if (!out.Commit()) CannotWrite(out.Path(), out.Problem());
}

// Rounds to the nearest step, so 0.5 becomes 128 and 1 becomes 255. Clamping first keeps bright
// sums from wrapping round to dark bytes.
std::uint8_t Byte(float v) { return static_cast<std::uint8_t>(std::lround(Clamp01(v) * 255.0f)); }

// Unsigned arithmetic wraps in a defined way, so the result is the same on each platform. The
// shifts bring high bits down and the multiplication carries low bits up, which makes neighbouring
// points differ widely. Changing a constant changes all noise built on it.
std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return h;
}

}  // namespace

// t isn't clamped, so values outside 0 to 1 go past the two colours. Alpha is mixed like the other
// channels and doesn't weight them.
Rgba Mix(const Rgba& a, const Rgba& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// The width is widened before the multiplication, so the product isn't computed in int.
Image::Image(int w, int h, Rgba fill) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}

void Image::Over(int x, int y, const Rgba& over, float opacity) {
    // Points off the image are ignored, so a shape may be drawn across the border without clipping
    // it first.
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    Rgba& d = At(x, y);
    const float a = Clamp01(over.a * opacity);
    const float outA = a + d.a * (1.0f - a);
    // Nothing visible on either side: this also avoids dividing by zero below.
    if (outA <= 0.0f) {
        d = {0, 0, 0, 0};
        return;
    }
    // Colours are stored without alpha multiplied in, hence the weighting and the division.
    // Half-opaque paint on an opaque pixel gives the plain mean; on an empty pixel it keeps its
    // full colour at alpha 0.5.
    d.r = (over.r * a + d.r * d.a * (1.0f - a)) / outA;
    d.g = (over.g * a + d.g * d.a * (1.0f - a)) / outA;
    d.b = (over.b * a + d.b * d.a * (1.0f - a)) / outA;
    d.a = outA;
}

// Repeats the border pixels outwards, so a blur doesn't darken towards the edges. The mask needs
// at least one pixel.
float Mask::Clamped(int x, int y) const { return At(std::clamp(x, 0, width - 1), std::clamp(y, 0, height - 1)); }

// Three rounds of a box blur, across and then down, come close to a Gaussian. Each round reads a
// into b and b back into a, because the running sum still needs values that writing in place would
// have replaced.
Mask Blurred(const Mask& mask, int radius) {
    Mask a = mask, b(mask.width, mask.height);
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < a.height; ++y) {
            float sum = 0;
            for (int k = -radius; k <= radius; ++k) sum += a.Clamped(k, y);
            for (int x = 0; x < a.width; ++x) {
                b.At(x, y) = sum * scale;
                // Slides the window instead of adding it up again, so the cost per pixel doesn't
                // grow with the radius. With radius 1 at x = 0 the sum holds pixels -1, 0 and 1;
                // this adds pixel 2 and drops pixel -1.
                sum += a.Clamped(x + radius + 1, y) - a.Clamped(x - radius, y);
            }
        }
        for (int x = 0; x < a.width; ++x) {
            float sum = 0;
            for (int k = -radius; k <= radius; ++k) sum += b.Clamped(x, k);
            for (int y = 0; y < a.height; ++y) {
                a.At(x, y) = sum * scale;
                sum += b.Clamped(x, y + radius + 1) - b.Clamped(x, y - radius);
            }
        }
    }
    return a;
}

void WritePng(const Image& image, const std::string& path, PngKind kind) {
    lumare::output::OutputFile out(path);
    std::FILE* f = out.Stream();
    if (!f) CannotWrite(path, out.Problem());
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const volatile int channels = kind == PngKind::Grey ? 1 : kind == PngKind::Rgb ? 3 : 4;
    // Built before setjmp, so a jump back from the library doesn't pass over its construction.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(image.width) * channels);
    // Returns 0 at first; a libpng error jumps back here with another value. The file's own
    // problem is reported first when there is one, since it says more than the library's failure.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        CannotWrite(path, out.WriteProblem().empty() ? "the PNG library failed" : out.WriteProblem());
    }
    png_init_io(png, f);
    png_set_compression_level(png, 6);
    const int type = kind == PngKind::Grey  ? PNG_COLOR_TYPE_GRAY
                     : kind == PngKind::Rgb ? PNG_COLOR_TYPE_RGB
                                            : PNG_COLOR_TYPE_RGBA;
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8, type,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const Rgba& p = image.At(x, y);
            // This name hides the output file within the loop; Finish below gets the file again.
            std::uint8_t* out = &row[static_cast<std::size_t>(x) * channels];
            if (kind == PngKind::Grey) {
                // Grey takes the red channel alone, not a mean of the three.
                out[0] = Byte(p.r);
            } else {
                out[0] = Byte(p.r), out[1] = Byte(p.g), out[2] = Byte(p.b);
                if (kind == PngKind::Rgba) out[3] = Byte(p.a);
            }
        }
        png_write_row(png, row.data());
    }
    // Ends the PNG stream, which must happen before the file is committed.
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    Finish(out);
}

void WritePng(const Mask& grey, const std::string& path) { WriteTintedPng(grey, path, std::nullopt); }

// Without a tint the file has one grey channel, with one it has three. Each channel is the mask
// times the tint: 0.5 under a tint of 1 and 0.5 gives 128 and 64. The tint's alpha isn't used.
void WriteTintedPng(const Mask& grey, const std::string& path, const std::optional<Rgba>& tint) {
    lumare::output::OutputFile out(path);
    std::FILE* f = out.Stream();
    if (!f) CannotWrite(path, out.Problem());
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(grey.width) * (tint ? 3u : 1u));
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        CannotWrite(path, out.WriteProblem().empty() ? "the PNG library failed" : out.WriteProblem());
    }
    png_init_io(png, f);
    png_set_compression_level(png, 6);
    png_set_IHDR(png, info, static_cast<png_uint_32>(grey.width), static_cast<png_uint_32>(grey.height), 8,
                 tint ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < grey.height; ++y) {
        for (int x = 0; x < grey.width; ++x) {
            const float v = grey.At(x, y);
            std::uint8_t* pixel = &row[static_cast<std::size_t>(x) * (tint ? 3u : 1u)];
            if (!tint) {
                pixel[0] = Byte(v);
            } else {
                pixel[0] = Byte(v * tint->r);
                pixel[1] = Byte(v * tint->g);
                pixel[2] = Byte(v * tint->b);
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    Finish(out);
}

namespace {
// The manager must stay the first member: libjpeg hands back a pointer to it, and OnJpegError
// turns that into a pointer to the whole struct to reach the jump.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};
// libjpeg doesn't expect this handler to return, and its default one exits the program; jumping
// lets WriteJpeg release its state and name the file.
void OnJpegError(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
}  // namespace

void WriteJpeg(const Image& image, const std::string& path, int quality) {
    lumare::output::OutputFile out(path);
    std::FILE* f = out.Stream();
    if (!f) CannotWrite(path, out.Problem());
    jpeg_compress_struct cinfo{};
    JpegError error{};
    // Fills in the whole manager, so the handler has to be replaced after this call.
    cinfo.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnJpegError;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(image.width) * 3);
    // Set before the compressor is created, because creating it can already report an error.
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&cinfo);
        CannotWrite(path, out.WriteProblem().empty() ? "the JPEG library failed" : out.WriteProblem());
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = static_cast<JDIMENSION>(image.width);
    cinfo.image_height = static_cast<JDIMENSION>(image.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Picks its defaults from the colour space set above and overwrites the other settings, so
    // quality, coding and transform must follow it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // Fits the Huffman tables to this image, for a smaller file with the same pixels.
    cinfo.optimize_coding = TRUE;
    cinfo.dct_method = JDCT_ISLOW;  // the integer transform: the same bytes on every processor
    jpeg_start_compress(&cinfo, TRUE);
    // The library advances next_scanline itself as it takes each row. Alpha is dropped, as JPEG
    // has none.
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < image.width; ++x) {
            const Rgba& p = image.At(x, y);
            row[static_cast<std::size_t>(x) * 3] = Byte(p.r);
            row[static_cast<std::size_t>(x) * 3 + 1] = Byte(p.g);
            row[static_cast<std::size_t>(x) * 3 + 2] = Byte(p.b);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Finish(out);
}

// The state steps through all 2^32 values before it repeats. Its low bits alone follow short
// cycles, so the result is mixed from a copy while the state goes on unmixed.
std::uint32_t Random::Next() {
    state_ = state_ * 1664525u + 1013904223u;
    std::uint32_t x = state_;
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    return x;
}

// Keeps the top 24 bits, which a float holds exactly. The largest result is 16777215 / 16777216,
// so 1 itself is never returned.
float Random::Uniform() { return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f); }

// Blends random values at the four surrounding whole-number points. The pattern repeats after
// period units in both directions; the period must be positive.
float TileNoise(float x, float y, int period, std::uint32_t seed) {
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const float tx = x - fx, ty = y - fy;
    auto lattice = [&](int i, int j) {
        // The second modulo brings negative points into range: with period 8, point -1 becomes 7,
        // so the tile's edges meet.
        const auto pi = static_cast<std::uint32_t>(((i % period) + period) % period);
        const auto pj = static_cast<std::uint32_t>(((j % period) + period) % period);
        return static_cast<float>(Hash(pi, pj, seed) >> 8) * (1.0f / 16777216.0f);
    };
    // Eases the blend so that its slope is zero at the lattice points, where straight blending
    // would show creases: 0.25 becomes about 0.16, and 0.5 stays.
    const float sx = tx * tx * (3.0f - 2.0f * tx), sy = ty * ty * (3.0f - 2.0f * ty);
    const float a = lattice(ix, iy), b = lattice(ix + 1, iy), c = lattice(ix, iy + 1), d = lattice(ix + 1, iy + 1);
    const float top = a + (b - a) * sx, bottom = c + (d - c) * sx;
    return top + (bottom - top) * sy;
}

// Adds ever finer and weaker layers, each with its own seed so that they don't repeat one pattern.
// At least one octave is needed, as the sum is divided by the total weight: three octaves weigh
// 0.5 + 0.25 + 0.125 = 0.875.
float TileFractal(float x, float y, int period, int octaves, std::uint32_t seed) {
    float sum = 0, amplitude = 0.5f, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * TileNoise(x, y, period, seed + static_cast<std::uint32_t>(o) * 7919u);
        norm += amplitude;
        // The period doubles along with the coordinates, so each layer still repeats over the
        // original tile: with period 4 the second layer covers 8 points in the same width.
        x *= 2.0f, y *= 2.0f, period *= 2, amplitude *= 0.5f;
    }
    return sum / norm;
}

float Smoothstep(float edge0, float edge1, float x) {
    const float t = Clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

// Byte needs this to stay within 0 to 255, and Over to keep 1 - a from going negative.
float Clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }
