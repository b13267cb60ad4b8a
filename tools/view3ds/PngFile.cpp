/*
 * Encodes packed pixels through libpng one row at a time into an OutputFile, which is committed
 * only after the encoding ended without an error.
 */
#include "tools/view3ds/PngFile.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "tools/common/OutputFile.h"

std::string WritePng(const std::string& path, const std::vector<std::uint32_t>& pixels, std::uint32_t width,
                     std::uint32_t height) {
    // Checked before the output is opened, and it keeps the indexing below in range; an empty
    // vector for a 640x480 picture stops here.
    if (pixels.size() != std::size_t(width) * height) return "the picture has the wrong number of pixels";
    lumare::output::OutputFile output(path);
    std::FILE* file = output.Stream();
    if (!file) return "cannot create the file: " + output.Problem();

    std::vector<std::uint8_t> row(std::size_t(width) * 3);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::string problem;
    if (!png || !info) {
        problem = "out of memory";
    } else if (setjmp(png_jmpbuf(png)) != 0) {
        problem = output.WriteProblem().empty() ? "the PNG library failed while writing" : output.WriteProblem();
    } else {
        png_init_io(png, file);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                const std::uint32_t p = pixels[std::size_t(y) * width + x];
                // PNG wants the bytes in R, G, B order: 0x00336699 is stored as 33, 66, 99.
                row[x * 3] = std::uint8_t(p >> 16);
                row[x * 3 + 1] = std::uint8_t(p >> 8);
                row[x * 3 + 2] = std::uint8_t(p);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    }
    // Reached on success and on failure alike, so the libpng structures are freed on both.
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    if (problem.empty() && !output.Commit()) problem = output.Problem();
    return problem;
}
