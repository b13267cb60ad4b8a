/*
 * Sets single lines of UTF-8 text and blends them into a Mask. Load reads each font once, and the
 * Font it returns goes into a Style, whose font must not be null when text is measured or drawn.
 * Measure and Draw both run the text through Shape, so they work from the same glyph advances;
 * DrawCentred calls one, then the other. Size and transform are state of the shared face: Shape
 * sets the size on every call, and Draw clears its transform when done.
 */
#include "tools/mkdata/Typesetter.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "platform/files/InputFile.h"

struct Font {
    std::vector<unsigned char> bytes;  // the face reads from them for as long as it lives
    FT_Face face = nullptr;
    hb_font_t* shaper = nullptr;
};

namespace {
// Largest font file read: the biggest fonts Debian ships (whole CJK collections) are some
// 30 MB; the show's are a few hundred kilobytes.
constexpr std::uint64_t kMaxFontBytes = std::uint64_t{64} << 20;
}  // namespace

// Map nodes stay put as fonts are added, so a Font& from Load holds as long as the Typesetter.
struct Typesetter::Library {
    FT_Library ft = nullptr;
    std::map<std::string, Font> fonts;
};

namespace {

// Glyph positions from HarfBuzz in 26.6 pixels at the given size, with kerning.
struct Shaped {
    // Both arrays belong to the buffer and go with it.
    unsigned count = 0;
    hb_glyph_info_t* info = nullptr;
    hb_glyph_position_t* pos = nullptr;
    hb_buffer_t* buffer = nullptr;
    ~Shaped() { hb_buffer_destroy(buffer); }
};

void Shape(Shaped& out, Font& font, const std::string& text, float size) {
    // At 72 dpi a point is a pixel, so a size of 48 is passed as 3072.
    FT_Set_Char_Size(font.face, 0, static_cast<FT_F26Dot6>(std::lround(size * 64.0f)), 72, 72);
    // HarfBuzz keeps its own copy of the face's scale and must be told of the new size, or it
    // would place glyphs for the previous one.
    hb_ft_font_changed(font.shaper);
    out.buffer = hb_buffer_create();
    hb_buffer_add_utf8(out.buffer, text.c_str(), static_cast<int>(text.size()), 0, -1);
    hb_buffer_guess_segment_properties(out.buffer);
    hb_feature_t features[] = {{HB_TAG('k', 'e', 'r', 'n'), 1, 0, ~0u}, {HB_TAG('l', 'i', 'g', 'a'), 1, 0, ~0u}};
    hb_shape(font.shaper, out.buffer, features, 2);
    out.info = hb_buffer_get_glyph_infos(out.buffer, &out.count);
    out.pos = hb_buffer_get_glyph_positions(out.buffer, nullptr);
}

}  // namespace

Typesetter::Typesetter() : library_(std::make_unique<Library>()) {
    if (FT_Init_FreeType(&library_->ft) != 0) {
        std::fprintf(stderr, "mkdata: FreeType cannot start\n");
        std::exit(1);
    }
}

Typesetter::~Typesetter() {
    for (auto& [path, font] : library_->fonts) {
        // The faces go before the library that made them; their bytes are freed last, with
        // library_.
        hb_font_destroy(font.shaper);
        FT_Done_Face(font.face);
    }
    FT_Done_FreeType(library_->ft);
}

Font& Typesetter::Load(const std::string& path) {
    auto found = library_->fonts.find(path);
    if (found != library_->fonts.end()) return found->second;
    Font font;
    std::string problem;
    bool absent = false;
    if (!ReadInputFile(path, kMaxFontBytes, font.bytes, problem, &absent)) {
        if (absent)
            std::fprintf(stderr,
                         "mkdata: the font %s is missing: install the Debian package fonts-ebgaramond "
                         "(scripts/install-deps.sh does)\n",
                         path.c_str());
        else
            std::fprintf(stderr, "mkdata: the font %s: %s\n", path.c_str(), problem.c_str());
        std::exit(1);
    }
    if (FT_New_Memory_Face(library_->ft, font.bytes.data(), static_cast<FT_Long>(font.bytes.size()), 0, &font.face) !=
        0) {
        std::fprintf(stderr, "mkdata: %s: FreeType cannot read this font\n", path.c_str());
        std::exit(1);
    }
    font.shaper = hb_ft_font_create_referenced(font.face);
    // Moving the vector hands over its heap block, so the face's pointer into the bytes stays
    // good; a copy would leave it dangling.
    return library_->fonts.emplace(path, std::move(font)).first->second;
}

float Typesetter::Measure(const std::string& utf8, const Style& style) {
    Shaped shaped;
    Shape(shaped, *style.font, utf8, style.size);
    float width = 0;
    for (unsigned i = 0; i < shaped.count; ++i)
        width += static_cast<float>(shaped.pos[i].x_advance) / 64.0f * style.xScale + style.tracking;
    // Tracking counts between glyphs only: three advances of 10 at xScale 0.5 and tracking 2 give
    // 3 * 7 - 2 = 19. Empty text has no last gap to take off.
    return shaped.count > 0 ? width - style.tracking : 0.0f;
}

float Typesetter::Draw(Mask& into, float x, float y, const std::string& utf8, const Style& style) {
    Font& font = *style.font;
    Shaped shaped;
    Shape(shaped, font, utf8, style.size);
    // 16.16 fixed point, x only: 0.5 becomes 32768. Advances and offsets come unsqueezed from
    // HarfBuzz, so they are scaled separately.
    FT_Matrix squeeze{static_cast<FT_Fixed>(std::lround(style.xScale * 65536.0f)), 0, 0, 0x10000};
    float penX = x;
    for (unsigned i = 0; i < shaped.count; ++i) {
        const float gx = penX + static_cast<float>(shaped.pos[i].x_offset) / 64.0f * style.xScale;
        const float gy = y - static_cast<float>(shaped.pos[i].y_offset) / 64.0f;
        // The fraction of a pixel goes into the outline, so spacing stays exact.
        const float fx = std::floor(gx), fy = std::floor(gy);
        // In 26.6 units, with y negated because FreeType's axis points up and the mask's down: gy
        // = 100.25 gives fy = 100 and a delta of -16, a quarter pixel lower.
        FT_Vector delta{static_cast<FT_Pos>(std::lround((gx - fx) * 64.0f)),
                        static_cast<FT_Pos>(-std::lround((gy - fy) * 64.0f))};
        FT_Set_Transform(font.face, &squeeze, &delta);
        // After shaping, codepoint holds a glyph index, not a character. A glyph that fails to
        // load leaves its space blank, as the pen still advances.
        if (FT_Load_Glyph(font.face, shaped.info[i].codepoint, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) == 0) {
            const FT_GlyphSlot slot = font.face->glyph;
            const FT_Bitmap& bm = slot->bitmap;
            const int left = static_cast<int>(fx) + slot->bitmap_left;
            const int top = static_cast<int>(fy) - slot->bitmap_top;
            for (unsigned row = 0; row < bm.rows; ++row) {
                for (unsigned col = 0; col < bm.width; ++col) {
                    const int px = left + static_cast<int>(col), py = top + static_cast<int>(row);
                    if (px < 0 || py < 0 || px >= into.width || py >= into.height) continue;
                    const float c = static_cast<float>(bm.buffer[row * static_cast<unsigned>(bm.pitch) + col]) / 255.0f;
                    float& d = into.At(px, py);
                    // Overlapping glyphs add up without passing 1: 0.5 over 0.5 gives 0.75.
                    d = d + c - d * c;
                }
            }
        }
        penX += static_cast<float>(shaped.pos[i].x_advance) / 64.0f * style.xScale + style.tracking;
    }
    FT_Set_Transform(font.face, nullptr, nullptr);
    return penX - x;
}

float Typesetter::DrawCentred(Mask& into, float centreX, float y, const std::string& utf8, const Style& style) {
    const float width = Measure(utf8, style);
    return Draw(into, centreX - width * 0.5f, y, utf8, style);
}
