/*
 * Converts the device's BGRX pixels to packed RGB or averages them down, and moves RGB pictures to
 * and from PNG through libpng. Both PNG directions work by callbacks: libpng pulls bytes from an
 * InputFile or pushes them to an OutputFile, and errors come back by a long jump to the setjmp in
 * the calling function. While writing, a PngSink carries the file and the first error text between
 * the callbacks and WritePng. The output gets its final name only when Commit runs after the last
 * PNG chunk.
 */
#include "tools/capture/Image.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/d3dx/ImageFile.h"
#include "platform/files/InputFile.h"
#include "tools/capture/OutputFile.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

// Source pixels are 4 bytes and target pixels 3, so pixel i moves from offset i * 4 to i * 3 with
// red and blue swapped and the X byte dropped. Rows must be packed without padding, as one index
// runs over the whole picture.
RgbImage FromBgrx(const std::uint8_t* bgrx, int width, int height) {
    RgbImage image(width, height);
    const std::size_t count = static_cast<std::size_t>(width) * height;
    for (std::size_t i = 0; i < count; ++i) {
        image.pixels[i * 3 + 0] = bgrx[i * 4 + 2];
        image.pixels[i * 3 + 1] = bgrx[i * 4 + 1];
        image.pixels[i * 3 + 2] = bgrx[i * 4 + 0];
    }
    return image;
}

// Adds up one output row at a time in `sums`, four counters a pixel, walking the source in memory
// order. `width` and `height` are the reduced size, and `factor` must be at least 1 because its
// square is the divisor.
void ReduceBgrx(const std::uint8_t* bgrx, int width, int height, int factor, std::vector<std::uint8_t>& out) {
    const std::size_t sourceRow = static_cast<std::size_t>(width) * factor * 4;
    const unsigned n = static_cast<unsigned>(factor * factor);
    out.resize(static_cast<std::size_t>(width) * height * 4);
    std::vector<unsigned> sums(static_cast<std::size_t>(width) * 4);
    for (int y = 0; y < height; ++y) {
        std::fill(sums.begin(), sums.end(), 0u);
        for (int dy = 0; dy < factor; ++dy) {
            const std::uint8_t* row = bgrx + sourceRow * (static_cast<std::size_t>(y) * factor + dy);
            for (int x = 0; x < width; ++x) {
                unsigned* sum = &sums[static_cast<std::size_t>(x) * 4];
                const std::uint8_t* p = row + static_cast<std::size_t>(x) * factor * 4;
                for (int dx = 0; dx < factor; ++dx, p += 4) {
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                    sum[3] += p[3];
                }
            }
        }
        std::uint8_t* target = out.data() + static_cast<std::size_t>(y) * width * 4;
        // Adding n / 2 rounds to nearest: with factor 2, the values 10, 10, 11, 11 sum to 42, and
        // (42 + 2) / 4 gives 11 where plain division gives 10. A block of 255s stays 255, so the
        // cast loses nothing.
        for (std::size_t i = 0; i < sums.size(); ++i) target[i] = static_cast<std::uint8_t>((sums[i] + n / 2) / n);
    }
}

namespace {

// libpng's own writer reports a failed write as "Write Error"; this one keeps the reason.
struct PngSink {
    capture::OutputFile* file;
    std::string error;
};

// png_error does not return: it goes through KeepPngError, which finds the reason from Write
// already in the sink and keeps it.
void WriteToSink(png_structp png, png_bytep data, png_size_t size) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    if (!sink->file->Write(data, size, sink->error)) png_error(png, "write failed");
}

// libpng falls back to its own stdio flush when given a null function, and that would take the
// PngSink for a FILE. Commit does the real flushing.
void FlushNothing(png_structp) {}

// libpng requires an error handler that never returns, hence the jump to WritePng's setjmp. A
// reason already stored is kept, so the general text appears only for libpng's own errors.
void KeepPngError(png_structp png, png_const_charp message) {
    auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
    if (sink->error.empty()) sink->error = sink->file->Path() + ": the PNG encoder failed (" + message + ")";
    png_longjmp(png, 1);
}

void IgnorePngWarning(png_structp, png_const_charp) {}

}  // namespace

bool WritePng(const std::string& path, const RgbImage& image, std::string& error) {
    capture::OutputFile file(path);
    if (!file.Open(error)) return false;
    PngSink sink{&file, {}};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, KeepPngError, IgnorePngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error = path + ": out of memory for the PNG encoder";
        return false;
    }
    // Must come before the calls below that can raise an error, since KeepPngError jumps here.
    // `png` and `info` are not changed after this point, so their values still hold after the
    // jump. Returning without Commit lets the destructor of `file` remove the temporary file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = sink.error;
        return false;
    }
    png_set_write_fn(png, &sink, WriteToSink, FlushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Fast compression: stills of a whole show are many, and their size matters little.
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        png_write_row(png, const_cast<png_bytep>(image.At(0, y)));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return file.Commit(error);
}

bool ReadPng(const std::string& path, RgbImage& image, std::string& error) {
    std::string problem;
    std::unique_ptr<InputFile> file = InputFile::Open(path, kMaxImageFileBytes, problem);
    if (!file) {
        error = path + ": " + problem;
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = path + ": out of memory for the PNG decoder";
        return false;
    }
    // With no error handler given, libpng's default one prints its message and jumps here, so the
    // caller gets one general reason.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = path + ": not a readable PNG";
        return false;
    }
    // libpng expects the full length from a read callback, so a short read has to be raised as an
    // error.
    png_set_read_fn(png, file.get(), [](png_structp from, png_bytep data, png_size_t length) {
        if (static_cast<InputFile*>(png_get_io_ptr(from))->Read(data, length) != length) png_error(from, "cut short");
    });
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // Checked before the picture is allocated, so a header alone cannot ask for a huge buffer; the
    // limit also keeps both sides within int.
    if (width == 0 || height == 0 || width > 16384 || height > 16384) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = path + ": picture size out of range";
        return false;
    }
    // These conversions bring the various PNG colour types to 8-bit RGB. They must be requested
    // before png_read_update_info, which works them into the row size tested below.
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_palette_to_rgb(png);
    png_set_gray_to_rgb(png);
    png_set_expand_gray_1_2_4_to_8(png);
    // The pass count returned is not needed, as png_read_image runs the passes itself.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Rows are decoded straight into `image`, whose rows are exactly width * 3 bytes; a longer row
    // would run over into the next one or past the end.
    if (png_get_rowbytes(png, info) != width * 3) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = path + ": unexpected pixel layout";
        return false;
    }
    // From here on the caller's picture is replaced, so a decoding error further down returns
    // false with `image` only partly filled.
    image = RgbImage(static_cast<int>(width), static_cast<int>(height));
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = image.At(0, static_cast<int>(y));
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}
