#include "tools/mkdata/Pictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "tools/mkdata/Image.h"
#include "tools/mkdata/ScrollerText.h"
#include "tools/mkdata/Typesetter.h"

namespace {

constexpr float kTau = 6.28318530718f;

// Paints `colour` into the picture wherever the mask covers it.
void Paint(Image& image, const Mask& mask, const Rgba& colour, float opacity = 1.0f) {
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const float c = mask.At(x, y);
            if (c > 0.0f) image.Over(x, y, colour, c * opacity);
        }
}

// A soft glow of the mask, its strength clamped to 1.
Mask Glow(const Mask& mask, int radius, float gain) {
    Mask glow = Blurred(mask, radius);
    for (float& v : glow.values) v = std::min(1.0f, v * gain);
    return glow;
}

// Inside test and depth of the 2D heart curve x = 16 sin^3 t, y = 13 cos t - 5 cos 2t - 2 cos 3t - cos 4t,
// as a signed value: positive inside, by how far in (in curve units, about 0..8).
float HeartInside(float x, float y) {
    // The implicit form (x^2 + y^2 - 1)^3 - x^2 y^3 <= 0 on coordinates scaled to the unit heart.
    const float a = x * x + y * y - 1.0f;
    return -(a * a * a - x * x * y * y * y);
}

// A tileable field of stars: bright points of several sizes, a few tinted; `size` scales the
// points for pictures that are drawn smaller than their texels.
void Stars(Image& image, int count, std::uint32_t seed, float brightness, float size = 1.0f) {
    Random random(seed);
    for (int s = 0; s < count; ++s) {
        const float cx = random.Uniform() * static_cast<float>(image.width);
        const float cy = random.Uniform() * static_cast<float>(image.height);
        const float m = random.Uniform();
        const float power = brightness * (0.15f + 0.85f * m * m * m);
        const float radius = (0.6f + 1.4f * m * m) * size;
        const float tint = random.Uniform();
        const Rgba colour = tint < 0.15f  ? Rgba{1.0f, 0.85f, 0.7f, 1}
                            : tint < 0.3f ? Rgba{0.75f, 0.85f, 1.0f, 1}
                                          : Rgba{1, 1, 1, 1};
        const int reach = static_cast<int>(std::ceil(radius * 3.0f));
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) {
                const int px = ((static_cast<int>(cx) + dx) % image.width + image.width) % image.width;
                const int py = ((static_cast<int>(cy) + dy) % image.height + image.height) % image.height;
                const float fx = std::floor(cx) + static_cast<float>(dx) + 0.5f - cx;
                const float fy = std::floor(cy) + static_cast<float>(dy) + 0.5f - cy;
                const float k = power * std::exp(-(fx * fx + fy * fy) / (radius * radius));
                Rgba& p = image.At(px, py);
                p.r = std::min(1.0f, p.r + colour.r * k);
                p.g = std::min(1.0f, p.g + colour.g * k);
                p.b = std::min(1.0f, p.b + colour.b * k);
            }
    }
}

}  // namespace

void MakeLoadingPicture(const std::string& folder, Typesetter& type) {
    constexpr int W = 1024, H = 768;
    Image image(W, H);
    // A deep evening blue, lighter behind the heart.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const float dx = (static_cast<float>(x) - W * 0.5f) / W, dy = (static_cast<float>(y) - H * 0.36f) / W;
            const float glow = std::exp(-(dx * dx + dy * dy) * 7.0f);
            const float down = static_cast<float>(y) / H;
            image.At(x, y) = {0.03f + 0.20f * glow, 0.04f + 0.08f * glow + 0.02f * down,
                              0.12f + 0.16f * glow + 0.06f * down, 1};
        }
    Stars(image, 260, 11, 0.55f);
    // The heart: shaded like a glossy sweet, with a soft halo.
    const float hcx = W * 0.5f, hcy = H * 0.335f, hs = 128.0f;
    Mask halo(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const float u = (static_cast<float>(x) - hcx) / hs, v = (hcy - static_cast<float>(y)) / hs;
            if (HeartInside(u, v) > 0.0f) halo.At(x, y) = 1.0f;
        }
    Paint(image, Glow(halo, 22, 1.2f), {0.95f, 0.35f, 0.45f, 1}, 0.45f);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const float u = (static_cast<float>(x) - hcx) / hs, v = (hcy - static_cast<float>(y)) / hs;
            float inside = 0.0f;
            // Four samples per pixel for a smooth edge.
            for (int s = 0; s < 4; ++s) {
                const float su = u + (static_cast<float>(s & 1) - 0.5f) * 0.5f / hs;
                const float sv = v + (static_cast<float>(s >> 1) - 0.5f) * 0.5f / hs;
                if (HeartInside(su, sv) > 0.0f) inside += 0.25f;
            }
            if (inside <= 0.0f) continue;
            const float depth = std::min(1.0f, HeartInside(u, v) * 2.5f);
            const float light = 0.55f + 0.45f * std::sqrt(std::max(0.0f, depth)) - 0.25f * v;
            const float gx = u + 0.45f, gy = v - 0.75f;
            const float gloss = std::exp(-(gx * gx * 9.0f + gy * gy * 14.0f));
            Rgba c{0.78f * light + gloss, 0.05f * light + 0.85f * gloss, 0.12f * light + 0.85f * gloss, 1};
            image.Over(x, y, c, inside);
        }
    // The words, kept inside the middle 90% of the picture.
    Font& regular = type.Load(kRegularFont);
    Font& italic = type.Load(kItalicFont);
    Mask title(W, H), subtitle(W, H), small(W, H);
    type.DrawCentred(title, W * 0.5f, H * 0.70f, "LUMARE", {&regular, 104, 1, 22});
    type.DrawCentred(subtitle, W * 0.5f, H * 0.79f, "for Tarvosk & Imrel", {&italic, 58, 1, 1});
    type.DrawCentred(small, W * 0.5f, H * 0.885f, "the show is being prepared\u2026", {&italic, 28, 1, 1});
    Paint(image, Glow(title, 10, 1.0f), {1.0f, 0.6f, 0.4f, 1}, 0.35f);
    Paint(image, title, {1.0f, 0.9f, 0.72f, 1});
    Paint(image, subtitle, {0.98f, 0.86f, 0.9f, 1});
    Paint(image, small, {0.6f, 0.65f, 0.85f, 1});
    WriteJpeg(image, folder + "/loading.jpg", 92);
}

void MakeScroller(const std::string& folder, Typesetter& type) {
    // Rows of the texture by time: the plane shows v/3 + 0.01 s, so a row r crosses the middle
    // of the screen at s = (r - 1/6) / 0.01 seconds into the night.
    Mask text(kScrollerWidth, kScrollerHeight);
    Font& regular = type.Load(kSmallRegularFont);
    Font& italic = type.Load(kSmallItalicFont);
    const std::vector<ScrollerLine> lines = ScrollerLines();
    const float first = kScrollerFirstRow * kScrollerHeight;
    const float step =
        ((kScrollerLastRow - kScrollerLastGap) * kScrollerHeight - first) / static_cast<float>(lines.size() - 2);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ScrollerLine& line = lines[i];
        if (line.text.empty()) continue;
        const float y =
            i + 1 == lines.size() ? kScrollerLastRow * kScrollerHeight : first + step * static_cast<float>(i);
        Typesetter::Style style{line.kind == LineKind::Body ? &regular : &italic,
                                line.kind == LineKind::Heading ? 80.0f
                                : line.kind == LineKind::Name  ? 66.0f
                                                               : 52.0f,
                                kScrollerGlyphStretch, line.kind == LineKind::Heading ? 2.0f : 0.5f};
        // Baselines sit a third of a line below the row, so the row is the line's middle.
        type.DrawCentred(text, kScrollerWidth * 0.5f, y + style.size * 0.3f, line.text, style);
    }
    // Candlelight rather than white: added onto the brightest moonlit cloud it just reaches full
    // brightness, so a word looks the same over cloud and over clear sky.
    WriteTintedPng(text, folder + "/scroller.png", Rgba{0.74f, 0.7f, 0.58f, 1});
}

void MakeScrollerFalloff(const std::string& folder) {
    // The plane's own coordinates: dark where the band meets the screen's top and bottom edges,
    // and narrow enough that the last line ends the show alone.
    Mask mask(64, 256);
    for (int y = 0; y < mask.height; ++y) {
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(mask.height);
        const float value = Smoothstep(0.14f, 0.36f, v) * (1.0f - Smoothstep(0.64f, 0.86f, v));
        for (int x = 0; x < mask.width; ++x) mask.At(x, y) = value;
    }
    WritePng(mask, folder + "/scroller_falloff.png");
}

void MakeSpriteStar(const std::string& folder) {
    constexpr int N = 64;
    Image image(N, N);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f) / N - 0.5f, dy = (static_cast<float>(y) + 0.5f) / N - 0.5f;
            const float r = std::sqrt(dx * dx + dy * dy) * 2.0f;  // 1 at the edge's middle
            const float edge = 1.0f - Smoothstep(0.6f, 0.95f, r);
            // A spark, not a puff: a hot point a tenth of the sprite across in a faint red glow.
            // Sprites are added, and by day onto a sky whose blue is already full: only red and
            // a little green can still rise there, so the glow leaves the green out and the
            // bursts and trails read warm against the blue instead of white. The point stays
            // small, so a trail of overlapping sprites is a thread of sparks, not a pillar.
            const float glow = 0.5f * std::exp(-r * r * 22.0f) * edge;
            const float core = 0.9f * std::exp(-r * r * 130.0f);
            image.At(x, y) = {std::min(1.0f, glow + core), std::min(1.0f, glow * 0.12f + core * 0.4f),
                              std::min(1.0f, glow * 0.03f + core * 0.25f), 1};
        }
    WriteJpeg(image, folder + "/star.jpg", 95);
}

void MakeNames(const std::string& folder, Typesetter& type) {
    constexpr int W = 1024, H = 256;
    Font& italic = type.Load(kItalicFont);
    Mask words(W, H);
    Typesetter::Style style{&italic, 150, 1, 1};
    type.DrawCentred(words, W * 0.5f, H * 0.66f, "Tarvosk & Imrel", style);
    // A pale halo behind deep red letters reads over both blue sky and white cloud.
    Mask halo = Glow(words, 7, 2.6f);
    Image image(W, H, {1, 1, 1, 0});
    Paint(image, halo, {1.0f, 0.97f, 0.93f, 1}, 0.85f);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const float c = words.At(x, y);
            if (c <= 0) continue;
            const float shade = static_cast<float>(y) / H;
            image.Over(x, y, {0.72f - 0.25f * shade, 0.04f, 0.12f + 0.04f * shade, 1}, c);
        }
    // Nothing at the borders: the plane's texture wraps.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (x < 2 || y < 2 || x >= W - 2 || y >= H - 2) image.At(x, y).a = 0;
    WritePng(image, folder + "/names.png", PngKind::Rgba);
}

void MakeFrosting(const std::string& folder) {
    // Two garlands across; the tiers repeat it around themselves. Top of the picture = top of a
    // tier; plain bands at the top and bottom where the rims sit.
    constexpr int W = 512, H = 256;
    Image image(W, H);
    const Rgba cream{1.0f, 0.965f, 0.9f, 1}, pink{0.97f, 0.55f, 0.66f, 1}, rose{0.86f, 0.28f, 0.42f, 1};
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const float n = TileFractal(static_cast<float>(x) / 32.0f, static_cast<float>(y) / 32.0f, 16, 4, 3);
            const float ridge = 0.5f + 0.5f * std::cos(static_cast<float>(x) / W * kTau * 32.0f);
            const float k = 0.93f + 0.07f * n - 0.025f * ridge * Smoothstep(0.2f, 0.3f, static_cast<float>(y) / H);
            image.At(x, y) = {cream.r * k, cream.g * k, cream.b * k, 1};
        }
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const float fx = static_cast<float>(x) / (W / 2.0f);
            const float t = fx - std::floor(fx);
            // The garland sags from the top between two rosettes.
            const float centre = 40.0f + 95.0f * std::sin(t * kTau * 0.5f);
            const float d = std::abs(static_cast<float>(y) - centre) / 11.0f;
            if (d < 1.25f) {
                const float round = std::sqrt(std::max(0.0f, 1.0f - d * d));
                const float twist =
                    0.5f + 0.5f * std::sin(static_cast<float>(x) * 0.35f + static_cast<float>(y) * 0.35f);
                Rgba c = Mix(rose, pink, 0.4f + 0.6f * round * (0.75f + 0.25f * twist));
                image.Over(x, y, c, Smoothstep(1.25f, 0.95f, d));
            }
            // Sugar pearls hanging under the garland.
            const float bead = std::fmod(fx * 9.0f, 1.0f) - 0.5f;
            const float beadY = centre + 22.0f;
            const float bd =
                std::sqrt(bead * bead * 808.0f + (static_cast<float>(y) - beadY) * (static_cast<float>(y) - beadY)) /
                5.5f;
            if (bd < 1.2f) {
                const float shine = std::max(0.0f, 1.0f - bd);
                image.Over(x, y, Mix({0.85f, 0.8f, 0.82f, 1}, {1, 1, 1, 1}, shine), Smoothstep(1.2f, 0.9f, bd));
            }
            // Rosettes where two garlands meet.
            const float rx = (t < 0.5f ? t : t - 1.0f) * (W / 2.0f), ry = static_cast<float>(y) - 40.0f;
            const float rr = std::sqrt(rx * rx + ry * ry) / 20.0f;
            if (rr < 1.15f) {
                const float petals = 0.75f + 0.25f * std::cos(std::atan2(ry, rx) * 6.0f);
                const float k = std::max(0.0f, 1.0f - rr / petals);
                Rgba c = Mix(rose, {1.0f, 0.8f, 0.86f, 1}, k * 0.9f);
                image.Over(x, y, c, Smoothstep(1.1f, 0.9f, rr / petals));
            }
        }
    WriteJpeg(image, folder + "/frosting.jpg", 92);
}

void MakeMarble(const std::string& folder) {
    constexpr int N = 512;
    Image image(N, N);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const float fx = static_cast<float>(x) / N, fy = static_cast<float>(y) / N;
            const float turbulence = TileFractal(fx * 8.0f, fy * 8.0f, 8, 5, 21);
            const float vein = std::pow(std::abs(std::sin((fx + fy) * kTau * 2.0f + turbulence * 9.0f)), 0.25f);
            const float fine = TileFractal(fx * 32.0f, fy * 32.0f, 32, 3, 22);
            const float k = 0.8f + 0.14f * vein + 0.06f * fine;
            Rgba c{0.97f * k, 0.95f * k, 0.93f * k, 1};
            // Four slabs per picture, with a thin warm grout line.
            const float gx = std::min(std::fmod(fx * 4.0f, 1.0f), 1.0f - std::fmod(fx * 4.0f, 1.0f));
            const float gy = std::min(std::fmod(fy * 4.0f, 1.0f), 1.0f - std::fmod(fy * 4.0f, 1.0f));
            const float grout = 1.0f - Smoothstep(0.004f, 0.012f, std::min(gx, gy));
            image.At(x, y) = Mix(c, {0.78f, 0.7f, 0.6f, 1}, grout);
        }
    WriteJpeg(image, folder + "/marble.jpg", 90);
}

void MakeMeadow(const std::string& folder) {
    constexpr int N = 512;
    Image image(N, N);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const float fx = static_cast<float>(x) / N, fy = static_cast<float>(y) / N;
            const float broad = TileFractal(fx * 4.0f, fy * 4.0f, 4, 3, 31);
            const float blades = TileFractal(fx * 64.0f, fy * 64.0f, 64, 2, 32);
            const float k = 0.7f + 0.3f * broad;
            image.At(x, y) = {(0.28f + 0.12f * broad) * k * (0.85f + 0.3f * blades), (0.55f + 0.1f * blades) * k,
                              0.2f * k * (0.8f + 0.4f * blades), 1};
        }
    // Daisies and buttercups.
    Random random(33);
    for (int f = 0; f < 260; ++f) {
        const float cx = random.Uniform() * N, cy = random.Uniform() * N;
        const Rgba c = random.Uniform() < 0.6f ? Rgba{1, 1, 0.96f, 1} : Rgba{1.0f, 0.85f, 0.2f, 1};
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                const float d = std::sqrt(static_cast<float>(dx * dx + dy * dy)) / 2.2f;
                if (d >= 1.2f) continue;
                const int px = (static_cast<int>(cx) + dx + N) % N, py = (static_cast<int>(cy) + dy + N) % N;
                image.Over(px, py, d < 0.4f ? Rgba{1.0f, 0.75f, 0.1f, 1} : c, Smoothstep(1.2f, 0.8f, d) * 0.9f);
            }
    }
    WriteJpeg(image, folder + "/meadow.jpg", 88);
}

void MakeHills(const std::string& folder) {
    constexpr int W = 512, H = 128;
    Image image(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const float fy = static_cast<float>(y) / H;  // 0 at the crest
            const float n = TileFractal(static_cast<float>(x) / 32.0f, static_cast<float>(y) / 32.0f, 16, 4, 41);
            const Rgba haze{0.62f, 0.74f, 0.86f, 1}, wood{0.26f, 0.42f, 0.3f, 1};
            Rgba c = Mix(haze, wood, Smoothstep(0.0f, 1.0f, fy) * 0.75f + 0.1f);
            const float k = 0.88f + 0.24f * n;
            image.At(x, y) = {c.r * k, c.g * k, c.b * k, 1};
        }
    WriteJpeg(image, folder + "/hills.jpg", 88);
}

void MakeDayEnvironment(const std::string& folder) {
    // A sphere map: the middle is what lies behind the viewer, the rim what lies beside the
    // object. Kept dim, since the surface adds it to its own colour.
    constexpr int N = 256;
    Image image(N, N);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const float nx = (static_cast<float>(x) + 0.5f) / N * 2.0f - 1.0f;
            const float ny = 1.0f - (static_cast<float>(y) + 0.5f) / N * 2.0f;
            const float r2 = std::min(1.0f, nx * nx + ny * ny);
            const float nz = std::sqrt(1.0f - r2);
            // Reflected direction for a viewer looking along +z: r = (2 nz nx, 2 nz ny, 2 nz^2 - 1).
            const float ry = 2.0f * nz * ny, rx = 2.0f * nz * nx;
            Rgba c;
            if (ry > 0.0f) {
                const float up = std::min(1.0f, ry);
                c = Mix({0.2f, 0.22f, 0.26f, 1}, {0.1f, 0.15f, 0.26f, 1}, up);
            } else {
                const float down = std::min(1.0f, -ry);
                c = Mix({0.1f, 0.13f, 0.09f, 1}, {0.03f, 0.05f, 0.03f, 1}, down);
            }
            // The sun and a soft window of light above-left.
            const float sx = rx + 0.45f, sy = ry - 0.55f;
            const float sun = std::exp(-(sx * sx + sy * sy) * 30.0f);
            const float window = std::exp(-(sx * sx + sy * sy) * 3.0f) * 0.18f;
            c.r = std::min(1.0f, c.r + sun * 0.9f + window);
            c.g = std::min(1.0f, c.g + sun * 0.88f + window);
            c.b = std::min(1.0f, c.b + sun * 0.8f + window);
            image.At(x, y) = c;
        }
    WriteJpeg(image, folder + "/env_day.jpg", 92);
}

void MakeNightEnvironment(const std::string& folder) {
    constexpr int N = 256;
    Image image(N, N);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const float nx = (static_cast<float>(x) + 0.5f) / N * 2.0f - 1.0f;
            const float ny = 1.0f - (static_cast<float>(y) + 0.5f) / N * 2.0f;
            const float glow = 0.06f + 0.06f * std::max(0.0f, ny);
            image.At(x, y) = {glow * 0.9f, glow * 0.8f, glow * 1.4f, 1};
            // Two bright lights that flash across the facets as the ornament turns.
            for (const auto& [lx, ly, k] :
                 {std::array<float, 3>{-0.42f, 0.5f, 0.55f}, std::array<float, 3>{0.55f, -0.3f, 0.35f}}) {
                const float dx = nx - lx, dy = ny - ly;
                const float s = k * std::exp(-(dx * dx + dy * dy) * 60.0f);
                Rgba& p = image.At(x, y);
                p.r = std::min(1.0f, p.r + s), p.g = std::min(1.0f, p.g + s * 0.92f),
                p.b = std::min(1.0f, p.b + s * 0.8f);
            }
        }
    WriteJpeg(image, folder + "/env_night.jpg", 92);
}

void MakeGold(const std::string& folder) {
    constexpr int N = 128;
    Image image(N, N);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const float brushed = TileFractal(static_cast<float>(x) / 64.0f, static_cast<float>(y) / 4.0f, 2, 3, 51);
            const float k = 0.85f + 0.15f * brushed;
            image.At(x, y) = {1.0f * k, 0.8f * k, 0.42f * k, 1};
        }
    WriteJpeg(image, folder + "/gold.jpg", 92);
}

void MakeStarfield(const std::string& folder) {
    constexpr int N = 1024;
    Image image(N, N, {0, 0, 0, 1});
    // A faint band of the galaxy across the picture, then the stars.
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const float fx = static_cast<float>(x) / N, fy = static_cast<float>(y) / N;
            const float band = std::exp(-std::pow(std::sin((fy - fx) * kTau * 0.5f) * 4.0f, 2.0f));
            const float cloud = TileFractal(fx * 8.0f, fy * 8.0f, 8, 5, 61);
            const float k = band * cloud * cloud * 0.22f;
            image.At(x, y) = {k * 0.85f, k * 0.8f, k * 1.1f, 1};
        }
    // The sky shows about 1.6 texels to a pixel, and the stars only between the clouds: fewer,
    // larger points that keep a pixel or two on screen.
    Stars(image, 1100, 62, 1.15f, 1.35f);
    WriteJpeg(image, folder + "/stars.jpg", 90);
}
