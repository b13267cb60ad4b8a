// Per-vertex lighting against the device's formulas, computed here independently for the
// vertex that every corner of the test quad mirrors (so the lit quad is one flat colour).
#include "GlTestDevice.h"

#include <algorithm>
#include <cmath>

namespace gltest {
namespace {

// Draws a quad under one light, reads back a pixel and compares it with the same lighting worked
// out on the CPU. Light() is the reference: it takes the light, material, corner position and
// normal and returns the expected colour, while DrawLit() sends the light and the current
// material_ through the device. Tests therefore set material_ and the render states first and draw
// afterwards, since DrawLit() passes on whatever material_ holds at that moment. The last test
// turns lighting off and looks at the shading modes instead.
struct Vec {
    float x, y, z;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator*(Vec a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The vector must not have zero length, since its length is the divisor.
Vec Normalize(Vec a) { return a * (1.0f / std::sqrt(Dot(a, a))); }

// Channels can exceed 1, because Light() clamps the diffuse and specular sums separately before
// adding them.
struct Result {
    float r, g, b;
};

// The device's lighting of one vertex (camera space = world space here: view is identity).
Result Light(const D3DLIGHT8& l, const D3DMATERIAL8& m, Vec p, Vec n, bool specular, bool localViewer) {
    Vec toLight;
    float factor = 1.0f;
    if (l.Type == D3DLIGHT_DIRECTIONAL) {
        // Direction is the way the light travels, so it is negated to point from the vertex
        // towards the light.
        toLight = Normalize({-l.Direction.x, -l.Direction.y, -l.Direction.z});
    } else {
        const Vec offset = Vec{l.Position.x, l.Position.y, l.Position.z} - p;
        const float d = std::sqrt(Dot(offset, offset));
        // Beyond Range the light adds nothing, not even its ambient part, and only the emissive
        // colour is left. The test corner is 2.06 away, so a range of 2 ends here and a range of
        // 10 goes on.
        if (d > l.Range) return {m.Emissive.r, m.Emissive.g, m.Emissive.b};
        toLight = offset * (1.0f / d);
        // With d = 2.06 and attenuations of 1, 0.5 and 0 this gives 1 / 2.03 = 0.49.
        factor = 1.0f / (l.Attenuation0 + l.Attenuation1 * d + l.Attenuation2 * d * d);
        if (l.Type == D3DLIGHT_SPOT) {
            const float rho = Dot(toLight * -1.0f, Normalize({l.Direction.x, l.Direction.y, l.Direction.z}));
            // Theta and Phi are full cone angles, hence the halves. Equal angles do not divide by
            // zero below: a rho above cosPhi is then above cosTheta too, and the factor stays as
            // it is.
            const float cosTheta = std::cos(l.Theta / 2), cosPhi = std::cos(l.Phi / 2);
            if (rho <= cosPhi)
                factor = 0.0f;
            else if (rho <= cosTheta)
                factor *= std::pow((rho - cosPhi) / (cosTheta - cosPhi), l.Falloff);
        }
    }
    const float nDotL = Dot(n, toLight);
    float specularTerm = 0.0f;
    if (specular && nDotL > 0.0f) {
        // The camera sits at the origin, so the direction to a local viewer is the negated vertex
        // position. The infinite viewer uses one fixed direction, towards -z, wherever the vertex
        // is.
        const Vec view = localViewer ? Normalize(p) * -1.0f : Vec{0, 0, -1};
        const float nDotH = Dot(n, Normalize(toLight + view));
        if (nDotH > 0.0f) specularTerm = std::pow(nDotH, m.Power) * factor;
    }
    const float diffuse = std::max(nDotL, 0.0f) * factor;
    auto channel = [&](float me, float ma, float la, float md, float ld, float ms, float ls) {
        // The light's ambient part is scaled by factor as well, so a spot adds no ambient outside
        // its outer cone.
        return std::clamp(me + ma * la * factor + md * ld * diffuse, 0.0f, 1.0f) +
               std::clamp(ms * ls * specularTerm, 0.0f, 1.0f);
    };
    return {channel(m.Emissive.r, m.Ambient.r, l.Ambient.r, m.Diffuse.r, l.Diffuse.r, m.Specular.r, l.Specular.r),
            channel(m.Emissive.g, m.Ambient.g, l.Ambient.g, m.Diffuse.g, l.Diffuse.g, m.Specular.g, l.Specular.g),
            channel(m.Emissive.b, m.Ambient.b, l.Ambient.b, m.Diffuse.b, l.Diffuse.b, m.Specular.b, l.Specular.b)};
}

class LightingTest : public GlDeviceTest {
protected:
    // The base set-up may leave device_ null, and then no state is touched. With COLORVERTEX off
    // the material supplies the colours instead of the vertices, and AMBIENT is zero because
    // Light() has no term for global ambient.
    void SetUp() override {
        GlDeviceTest::SetUp();
        if (!device_) return;
        UseClipSpace();
        device_->SetRenderState(D3DRS_LIGHTING, TRUE);
        device_->SetRenderState(D3DRS_COLORVERTEX, FALSE);
        device_->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
        device_->SetRenderState(D3DRS_AMBIENT, 0);
        // No texture: the default stage 0 shows the lit diffuse colour.
        material_ = D3DMATERIAL8{{0.8f, 0.6f, 0.4f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0.0f};
    }

    // Always uses light slot 0, so a second call replaces the earlier light instead of adding to
    // it.
    Rgba DrawLit(const D3DLIGHT8& light) {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device_->SetMaterial(&material_);
        device_->SetLight(0, &light);
        device_->LightEnable(0, TRUE);
        Draw(Quad(-1, -1, 1, 1, 0.5f));
        return Pixel(64, 64);
    }

    D3DMATERIAL8 material_{};
};

// Ambient stays zero, so with the fixture's material a face turned away from the light comes out
// black. The direction is handed over unnormalised, as in {1, 0, 1}, so the device has to
// normalise it as Light() does.
D3DLIGHT8 Directional(Vec direction) {
    D3DLIGHT8 l{};
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse = {1, 1, 1, 1};
    l.Specular = {1, 1, 1, 1};
    l.Direction = {direction.x, direction.y, direction.z};
    return l;
}

// The light sits 1.5 in front of the quad's plane at z = 0.5 and shines along +z. Theta and phi
// are in radians and matter only for spots.
D3DLIGHT8 Positional(D3DLIGHTTYPE type, float range, float theta = 0, float phi = 0, float falloff = 1) {
    D3DLIGHT8 l{};
    l.Type = type;
    l.Diffuse = {1.0f, 0.9f, 0.8f, 1};
    l.Ambient = {0.1f, 0.1f, 0.1f, 1};
    l.Position = {0, 0, -1};
    l.Direction = {0, 0, 1};
    l.Range = range;
    l.Attenuation0 = 1.0f;
    l.Attenuation1 = 0.5f;
    l.Theta = theta, l.Phi = phi, l.Falloff = falloff;
    return l;
}

TEST_F(LightingTest, LightKindsMatchTheDeviceFormulas) {
    // Every corner of the quad is at distance sqrt(4.25) = 2.06 from (0, 0, -1), at an angle
    // of 43.3 degrees from the spot axis (cos 0.728).
    const float deg = 3.14159265f / 180.0f;
    // With the corner's cosine of 0.728, theta 120 (cos 60 = 0.5) puts it in the fully lit inner
    // cone. Theta 60 and phi 120 put it between 0.866 and 0.5, for a falloff of 0.228 / 0.366 =
    // 0.62, or 0.39 with falloff 2. Phi 60 has its edge at 0.866, so that spot leaves the corner
    // dark.
    struct Case {
        const char* name;
        D3DLIGHT8 light;
    } cases[] = {
        {"directional_head_on", Directional({0, 0, 1})},
        {"directional_oblique", Directional({1, 0, 1})},
        {"directional_from_behind", Directional({0, 0, -1})},
        {"point_inside_range", Positional(D3DLIGHT_POINT, 10.0f)},
        {"point_beyond_range", Positional(D3DLIGHT_POINT, 2.0f)},
        {"spot_inside_theta", Positional(D3DLIGHT_SPOT, 10.0f, 120 * deg, 140 * deg)},
        {"spot_between_theta_and_phi", Positional(D3DLIGHT_SPOT, 10.0f, 60 * deg, 120 * deg)},
        {"spot_between_falloff_2", Positional(D3DLIGHT_SPOT, 10.0f, 60 * deg, 120 * deg, 2.0f)},
        {"spot_outside_phi", Positional(D3DLIGHT_SPOT, 10.0f, 30 * deg, 60 * deg)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rgba got = DrawLit(c.light);
        Save(std::string("light_") + c.name);
        const Result want = Light(c.light, material_, {1, 1, 0.5f}, {0, 0, -1}, false, false);
        EXPECT_TRUE(Near(got, want.r, want.g, want.b));
    }
}

// Brackets the partly lit value without repeating the falloff formula. Full light gives a red of
// 0.336, which is 85 of 255, so the upper limit is 65; the falloff of 0.62 lands near 53.
TEST_F(LightingTest, SpotBetweenThetaAndPhiIsNeitherFullNorDark) {
    const float deg = 3.14159265f / 180.0f;
    const Result inside =
        Light(Positional(D3DLIGHT_SPOT, 10, 120 * deg, 140 * deg), material_, {1, 1, 0.5f}, {0, 0, -1}, false, false);
    const Rgba between = DrawLit(Positional(D3DLIGHT_SPOT, 10.0f, 60 * deg, 120 * deg));
    EXPECT_LT(between.r, int(inside.r * 255) - 20);
    EXPECT_GT(between.r, 20);
}

TEST_F(LightingTest, MaterialAmbientEmissiveAndVertexColours) {
    device_->SetRenderState(D3DRS_AMBIENT, 0xFF402010);
    material_.Ambient = {0.5f, 1.0f, 0.25f, 1.0f};
    material_.Emissive = {0.1f, 0.0f, 0.0f, 0.0f};
    device_->SetMaterial(&material_);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    // COLORVERTEX is still off, so the green of the vertices must not show. Red comes to 0.1 + 0.5
    // * 0.251 = 0.225.
    Draw(Quad(-1, -1, 1, 1, 0.5f, 0xFF00FF00));
    // No light: emissive plus material ambient times the ambient state.
    EXPECT_TRUE(Near(Pixel(64, 64), 0.1f + 0.5f * (0x40 / 255.0f), 1.0f * (0x20 / 255.0f), 0.25f * (0x10 / 255.0f)));

    // COLORVERTEX with the default sources: the vertex colour is the diffuse material.
    device_->SetRenderState(D3DRS_AMBIENT, 0);
    // Without emissive, and with no ambient from the state or the light, the head-on diffuse term
    // is all that remains, so the pixel must equal the vertex colour.
    material_.Emissive = {0, 0, 0, 0};
    device_->SetRenderState(D3DRS_COLORVERTEX, TRUE);
    device_->SetMaterial(&material_);
    const D3DLIGHT8 light = Directional({0, 0, 1});
    device_->SetLight(0, &light);
    device_->LightEnable(0, TRUE);
    Draw(Quad(-1, -1, 1, 1, 0.5f, 0xFF8000FF));
    EXPECT_TRUE(Near(Pixel(64, 64), 128 / 255.0f, 0, 1));
}

TEST_F(LightingTest, SpecularWithInfiniteAndLocalViewer) {
    material_.Specular = {0.0f, 0.0f, 0.5f, 1.0f};
    material_.Power = 8.0f;
    material_.Diffuse = {0.2f, 0.2f, 0.2f, 1.0f};
    // Along z, so that the four corners see the same highlight also with a local viewer.
    const D3DLIGHT8 light = Directional({0, 0, 1});
    device_->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    // Only blue has a highlight. For the infinite viewer the half vector equals the normal, so
    // blue is 0.2 + 0.5 = 0.7. For the local viewer the half-vector cosine is 0.816 and its 8th
    // power 0.198, so blue is 0.2 + 0.099 = 0.3.
    for (const bool local : {false, true}) {
        SCOPED_TRACE(local);
        device_->SetRenderState(D3DRS_LOCALVIEWER, local);
        const Rgba got = DrawLit(light);
        const Result want = Light(light, material_, {1, 1, 0.5f}, {0, 0, -1}, true, local);
        EXPECT_TRUE(Near(got, want.r, want.g, want.b, 3));
    }
    // Off: no highlight is added.
    device_->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    const Result plain = Light(light, material_, {1, 1, 0.5f}, {0, 0, -1}, false, false);
    EXPECT_TRUE(Near(DrawLit(light), plain.r, plain.g, plain.b));
}

// With lighting off the vertex colours reach the pixel directly. Pixel (40, 40) is well inside the
// triangle, so Gouraud shading mixes all three corners there, while flat shading must give the
// pure red of tri[0].
TEST_F(LightingTest, FlatShadingTakesTheFirstVertexColour) {
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    Vertex tri[3] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}};
    tri[0].diffuse = 0xFFFF0000, tri[1].diffuse = 0xFF00FF00, tri[2].diffuse = 0xFF0000FF;
    for (const DWORD mode : {DWORD(D3DSHADE_FLAT), DWORD(D3DSHADE_GOURAUD)}) {
        SCOPED_TRACE(mode);
        device_->SetRenderState(D3DRS_SHADEMODE, mode);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(Vertex));
        const Rgba p = Pixel(40, 40);
        if (mode == D3DSHADE_FLAT)
            EXPECT_TRUE(Near(p, 1, 0, 0, 0));
        else
            EXPECT_TRUE(p.g > 40 && p.b > 40 && p.r < 200);
    }
}

}  // namespace
}  // namespace gltest
