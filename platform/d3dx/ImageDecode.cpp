/*
 * Turns PNG or JPEG bytes held in memory into 32-bit A8R8G8B8 pixels. DecodeImage picks the
 * decoder from the leading bytes; DecodePng and DecodeJpeg set up the library and its cleanup
 * guard, then call ReadPng or ReadJpeg, which hold the setjmp and do the reading. The size in the
 * header is checked before pixel memory is allocated. On failure the output image is left empty
 * and `error` says why.
 */
#include "platform/d3dx/ImageDecode.h"

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <png.h>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
#include <jerror.h>

// Both decoders report errors by longjmp. Every C++ object that lives across a setjmp below
// is created before it and owned by the caller, so a jump never skips a destructor.

namespace {

// Decides the byte order asked of the decoders, so that a pixel read as a 32-bit word is
// 0xAARRGGBB on either kind of machine.
constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// ---------------------------------------------------------------------------------------
// PNG

struct PngSource {
    // One PngSource serves as both libpng's read pointer and its error pointer, so the callbacks
    // share its state with DecodePng.
    std::span<const std::uint8_t> bytes;
    // Never exceeds bytes.size(); the subtraction in PngRead depends on that.
    std::size_t position = 0;
    bool truncated = false;
    char message[256] = {};
};

// libpng requires its error handler not to return. The text is copied out first, because DecodePng
// builds its message after the jump.
void PngOnError(png_structp png, png_const_charp message) {
    auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(source->message, sizeof source->message, "%s", message);
    png_longjmp(png, 1);
}

void PngOnWarning(png_structp, png_const_charp) {
    // Warnings (a bad ancillary chunk, say) leave the picture intact; they are not reported.
}

void PngRead(png_structp png, png_bytep data, std::size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // Compares with what is left instead of adding to `position`, so a huge length cannot
    // overflow. With 100 bytes and position 96, a request for 8 fails because only 4 remain.
    // png_error does not return, so the copy below is not reached.
    if (length > source->bytes.size() - source->position) {
        source->truncated = true;
        png_error(png, "unexpected end of file");
    }
    std::memcpy(data, source->bytes.data() + source->position, length);
    source->position += length;
}

struct PngGuard {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Copes with a half-finished setup: libpng accepts a null png here, and `info` is passed only
    // if it was created.
    ~PngGuard() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// Runs the whole libpng read; false with source.message set on any libpng error.
bool ReadPng(png_structp png, png_infop info, PngSource& source, DecodedImage& out, std::vector<png_bytep>& rows,
             std::string& sizeError) {
    // A libpng error in any call below resumes here with a nonzero value, so this must come before
    // the first of them.
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_read_fn(png, &source, PngRead);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // The size comes from the file, so it is checked before it decides an allocation. This is the
    // one failure that sets sizeError and leaves source.message empty.
    if (!ImageSizeAcceptable(width, height, sizeError)) {
        return false;
    }

    // Together these conversions bring every PNG colour type and depth to four 8-bit channels.
    // They must all be requested before png_read_update_info.
    png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, transparency chunk to alpha
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    // Pictures without alpha get a fourth byte of 0xFF, which makes them opaque.
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    if (kLittleEndian) {
        png_set_bgr(png);  // B, G, R, A in memory is A8R8G8B8 on a little-endian machine
    } else {
        png_set_swap_alpha(png);  // A, R, G, B in memory
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // After the update this is the converted row size. It must be exactly four bytes a pixel (40
    // for a width of 10), or libpng would write rows that do not fit the pointers set up below.
    if (png_get_rowbytes(png, info) != std::size_t{width} * 4) {
        png_error(png, "unexpected row layout after conversion");
    }

    out.width = width;
    out.height = height;
    out.pixels.assign(std::size_t{width} * height, 0);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) {
        // libpng writes straight into out.pixels, so the vector must not be resized until reading
        // is over.
        rows[y] = reinterpret_cast<png_bytep>(out.pixels.data() + std::size_t{y} * width);
    }
    png_read_image(png, rows.data());
    // Reads on through the end chunk, so a file cut off after its pixel data still fails.
    png_read_end(png, nullptr);
    return true;
}

// ---------------------------------------------------------------------------------------
// JPEG

struct JpegErrors {
    jpeg_error_mgr manager;  // first, so the library's pointer to it is a pointer to this
    std::jmp_buf jump;
    bool truncated = false;
    char message[JMSG_LENGTH_MAX] = {};
};

// Replaces the library's default handler, which would end the process.
void JpegOnError(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    cinfo->err->format_message(cinfo, errors->message);
    std::longjmp(errors->jump, 1);
}

// A negative level marks a warning. Warnings other than the early end of file, and all trace
// messages, are ignored and decoding goes on.
void JpegOnMessage(j_common_ptr cinfo, int level) {
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    // The library pads a short file with an end marker and goes on decoding grey; a cut
    // file is a broken file here, so stop at once.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
        errors->truncated = true;
        std::snprintf(errors->message, sizeof errors->message, "unexpected end of file");
        std::longjmp(errors->jump, 1);
    }
}

struct JpegGuard {
    jpeg_decompress_struct* cinfo;
    ~JpegGuard() { jpeg_destroy_decompress(cinfo); }
};

// False means either that sizeError is set, for a refused size, or that a callback filled in
// `errors` and jumped back here.
bool ReadJpeg(jpeg_decompress_struct& cinfo, JpegErrors& errors, std::span<const std::uint8_t> bytes, DecodedImage& out,
              std::string& sizeError) {
    if (setjmp(errors.jump)) {
        return false;
    }
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    if (!ImageSizeAcceptable(cinfo.image_width, cinfo.image_height, sizeError)) {
        return false;
    }
    // Must come after jpeg_read_header, which sets a default colour space, and before
    // jpeg_start_decompress, which uses it. These libjpeg-turbo formats fill alpha with 0xFF.
    cinfo.out_color_space = kLittleEndian ? JCS_EXT_BGRA : JCS_EXT_ARGB;
    jpeg_start_decompress(&cinfo);
    // The rows below have room for four bytes a pixel. ERREXIT ends in JpegOnError and does not
    // return.
    if (cinfo.output_components != 4) {
        ERREXIT(&cinfo, JERR_CONVERSION_NOTIMPL);
    }

    const JDIMENSION width = cinfo.output_width;
    out.width = width;
    out.height = cinfo.output_height;
    out.pixels.assign(std::size_t{width} * out.height, 0);
    // jpeg_read_scanlines advances output_scanline itself, so the loop needs no counter of its
    // own.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(out.pixels.data() + std::size_t{cinfo.output_scanline} * width);
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

}  // namespace

// Goes by content, not by file name. Lengths are tested first, so short or empty input is Unknown
// and is not read past its end.
ImageKind DetectImageKind(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPng, 8) == 0) {
        return ImageKind::Png;
    }
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
        return ImageKind::Jpeg;
    }
    return ImageKind::Unknown;
}

bool ImageSizeAcceptable(std::uint64_t width, std::uint64_t height, std::string& error) {
    if (width == 0 || height == 0) {
        error = "image has no pixels (" + std::to_string(width) + " x " + std::to_string(height) + ")";
        return false;
    }
    // The sides are tested before the product, and the arithmetic is 64-bit: 65536 * 65536 would
    // come out as 0 in 32 bits.
    if (width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxImagePixels) {
        error = "image size " + std::to_string(width) + " x " + std::to_string(height) + " is too large (at most " +
                std::to_string(kMaxImageSide) + " per side and " + std::to_string(kMaxImagePixels) + " pixels)";
        return false;
    }
    return true;
}

bool DecodePng(std::span<const std::uint8_t> bytes, DecodedImage& out, std::string& error) {
    out = DecodedImage{};
    if (DetectImageKind(bytes) != ImageKind::Png) {
        error = "not a PNG image";
        return false;
    }
    // Declared before the guard, so it is destroyed after the libpng structures that point to it.
    PngSource source{bytes};
    PngGuard guard;
    guard.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, PngOnError, PngOnWarning);
    if (guard.png == nullptr || (guard.info = png_create_info_struct(guard.png)) == nullptr) {
        error = "cannot set up the PNG decoder";
        return false;
    }
    std::vector<png_bytep> rows;
    std::string sizeError;
    if (!ReadPng(guard.png, guard.info, source, out, rows, sizeError)) {
        // The order matters: a refused size leaves no library message, and a truncated file gets a
        // plainer text than the library's.
        if (!sizeError.empty()) {
            error = sizeError;
        } else if (source.truncated) {
            error = "PNG data ends early (truncated file)";
        } else {
            error = std::string("broken PNG data: ") + source.message;
        }
        // The failure may have come halfway through the rows, so the partly filled picture is
        // dropped.
        out = DecodedImage{};
        return false;
    }
    return true;
}

bool DecodeJpeg(std::span<const std::uint8_t> bytes, DecodedImage& out, std::string& error) {
    out = DecodedImage{};
    if (DetectImageKind(bytes) != ImageKind::Jpeg) {
        error = "not a JPEG image";
        return false;
    }
    jpeg_decompress_struct cinfo{};
    JpegErrors errors;
    // jpeg_std_error fills in the whole manager, so the two handlers must be replaced after it,
    // and cinfo.err must be set before jpeg_create_decompress.
    cinfo.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JpegOnError;
    errors.manager.emit_message = JpegOnMessage;
    jpeg_create_decompress(&cinfo);
    // Destroyed before `errors`, which cinfo still points to during cleanup.
    JpegGuard guard{&cinfo};
    std::string sizeError;
    if (!ReadJpeg(cinfo, errors, bytes, out, sizeError)) {
        if (!sizeError.empty()) {
            error = sizeError;
        } else if (errors.truncated) {
            error = "JPEG data ends early (truncated file)";
        } else {
            error = std::string("broken JPEG data: ") + errors.message;
        }
        out = DecodedImage{};
        return false;
    }
    return true;
}

bool DecodeImage(std::span<const std::uint8_t> bytes, DecodedImage& out, std::string& error) {
    switch (DetectImageKind(bytes)) {
        case ImageKind::Png: return DecodePng(bytes, out, error);
        case ImageKind::Jpeg: return DecodeJpeg(bytes, out, error);
        case ImageKind::Unknown: break;
    }
    // Reached only for unknown data; the decoders clear `out` themselves.
    out = DecodedImage{};
    error = bytes.empty() ? "file is empty" : "not a PNG or JPEG image";
    return false;
}
