/*
 * Builds PNG and JPEG files in memory from raw samples, and decodes JPEG bytes with libjpeg to
 * give tests a reference. EncodePng passes a PngPicture through libpng in the order the library
 * needs: header, palette and transparency, info, rows, end. The JPEG functions follow libjpeg's
 * matching sequence of create, set up, start, scanlines, finish and destroy. A library error ends
 * the process, so callers get no error result to check.
 */
#include "tests/platform/d3dx/ImageEncode.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>

namespace {

// libpng hands over its output in pieces, so each call appends. The io pointer is the vector that
// EncodePng registered, which must outlive the write struct.
void AppendBytes(png_structp png, png_bytep data, std::size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// A palette picture has one channel because its sample is an index; the default case covers RGB
// with alpha.
int PngChannels(int colorType) {
    switch (colorType) {
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_PALETTE: return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB: return 3;
        default: return 4;
    }
}

}  // namespace

// Adding 7 before dividing rounds up to a whole byte: 3 grey pixels of 4 bits are 12 bits, and (12
// + 7) / 8 gives 2 bytes.
std::uint32_t PngRowBytes(const PngPicture& picture) {
    return (picture.width * PngChannels(picture.colorType) * picture.bitDepth + 7) / 8;
}

std::vector<std::uint8_t> EncodePng(const PngPicture& picture) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so the target has to be set before the calls
    // below.
    if (setjmp(png_jmpbuf(png))) {
        std::abort();  // a test fixture that libpng refuses is a broken test
    }
    png_set_write_fn(png, &out, AppendBytes, nullptr);
    png_set_IHDR(png, info, picture.width, picture.height, picture.bitDepth, picture.colorType,
                 picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!picture.palette.empty()) {
        png_set_PLTE(png, info, picture.palette.data(), static_cast<int>(picture.palette.size()));
    }
    // png_write_info writes these chunks, so they must be set before it. A palette alpha list
    // takes precedence over the single transparent colour.
    if (!picture.paletteAlpha.empty()) {
        png_set_tRNS(png, info, picture.paletteAlpha.data(), static_cast<int>(picture.paletteAlpha.size()), nullptr);
    } else if (picture.hasTransparentColor) {
        png_set_tRNS(png, info, nullptr, 0, &picture.transparentColor);
    }
    png_write_info(png, info);
    // png_write_image takes pointers to the whole picture because it makes the Adam7 passes over
    // the rows itself.
    std::vector<png_bytep> rows(picture.height);
    const std::uint32_t rowBytes = PngRowBytes(picture);
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        // The picture must supply height * rowBytes bytes; nothing here checks the length.
        // Widening y first keeps the offset from wrapping in 32 bits.
        rows[y] = const_cast<png_bytep>(picture.rows.data() + std::size_t{y} * rowBytes);
    }
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<std::uint8_t> EncodeJpeg(std::uint32_t width, std::uint32_t height, int components,
                                     const std::vector<std::uint8_t>& samples, int quality, bool progressive) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);  // its error exit ends the test program
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, libjpeg allocates and grows one, and leaves it to the caller to free.
    // Pointer and size are final after jpeg_finish_compress.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on the input colour space, so that is set first; quality and progression
    // follow because the defaults would overwrite them.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (progressive) {
        jpeg_simple_progression(&cinfo);
    }
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines advances next_scanline, which ends the loop and also selects the next
    // row.
    while (cinfo.next_scanline < height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + std::size_t{cinfo.next_scanline} * width * components);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<std::uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

std::vector<std::uint32_t> ReferenceDecodeJpeg(const std::vector<std::uint8_t>& bytes, std::uint32_t& width,
                                               std::uint32_t& height) {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    // The output size and component count are settled by jpeg_start_decompress, so they are read
    // after it.
    width = cinfo.output_width;
    height = cinfo.output_height;
    const int components = cinfo.output_components;
    std::vector<std::uint8_t> row(std::size_t{width} * components);
    std::vector<std::uint32_t> pixels;
    pixels.reserve(std::size_t{width} * height);
    while (cinfo.output_scanline < height) {
        JSAMPROW rowPointer = row.data();
        jpeg_read_scanlines(&cinfo, &rowPointer, 1);
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t* s = row.data() + std::size_t{x} * components;
            const std::uint32_t r = s[0];
            // Grey has one byte a pixel, so reading s[1] there would take the next pixel or run
            // past the row.
            const std::uint32_t g = components == 1 ? s[0] : s[1];
            const std::uint32_t b = components == 1 ? s[0] : s[2];
            // JPEG carries no alpha, so it is set to opaque: samples 1, 2, 3 become 0xFF010203.
            pixels.push_back(0xFF000000u | r << 16 | g << 8 | b);
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return pixels;
}
