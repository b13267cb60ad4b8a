// The draw path of the OpenGL device: from the stored device state to a program, the uniform
// block, GL state and vertex input, then the GL draw.
#include "platform/d3d8/d3d8format.h"
#include "platform/d3d8/d3d8front.h"
#include "platform/d3d8/gl/GlDevice.h"
#include "platform/d3d8/gl/GlFormats.h"
#include "platform/d3d8/gl/ShaderGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace d3d8gl {
namespace {

using d3d8front::BitsFloat;

// For row vectors, so the product applies a first and then b. The result is built in a local,
// which lets out be the same matrix as a or b.
void Multiply(const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX& out) {
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
        }
    }
    out = r;
}

// The inverse transpose of the upper 3x3 (row vectors: n' = n * N), for affine matrices.
void AffineNormalMatrix(const D3DMATRIX& m, float out[16]) {
    const float a = m._11, b = m._12, c = m._13, d = m._21, e = m._22, f = m._23, g = m._31, h = m._32, i = m._33;
    // Cofactors of the 3x3, signs included. A scale of 2 along x gives c11 = 1, c22 = 2 and det =
    // 2, so x normals are scaled by 0.5 and y normals by 1.
    const float c11 = e * i - f * h, c12 = -(d * i - f * g), c13 = d * h - e * g;
    const float c21 = -(b * i - c * h), c22 = a * i - c * g, c23 = -(a * h - b * g);
    const float c31 = b * f - c * e, c32 = -(a * f - c * d), c33 = a * e - b * d;
    const float det = a * c11 + b * c12 + c * c13;
    // A flattening matrix has no inverse. A factor of 0 turns its normals into zero vectors
    // instead of infinities.
    const float k = det != 0.0f ? 1.0f / det : 0.0f;
    // Inverse = cofactor matrix transposed / det, so its transpose is the cofactor matrix / det.
    const float n[16] = {c11 * k, c12 * k, c13 * k, 0.0f, c21 * k, c22 * k, c23 * k, 0.0f,
                         c31 * k, c32 * k, c33 * k, 0.0f, 0.0f,    0.0f,    0.0f,    1.0f};
    std::memcpy(out, n, sizeof n);
}

// Gauss-Jordan elimination with partial pivoting, in doubles; false for a singular matrix.
bool Invert(const D3DMATRIX& m, double inverse[4][4]) {
    // The matrix on the left and the identity on the right. The row steps that turn the left half
    // into the identity turn the right half into the inverse.
    double a[4][8];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            a[i][j] = m.m[i][j];
            a[i][4 + j] = i == j ? 1.0 : 0.0;
        }
    }
    for (int c = 0; c < 4; ++c) {
        // The row with the largest absolute value in this column becomes the pivot row, which
        // keeps rounding errors small.
        int pivot = c;
        for (int r = c + 1; r < 4; ++r) {
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        }
        // If even the largest candidate is 0, the column has no pivot and the matrix is singular.
        // The output array has not been written at this point.
        if (a[pivot][c] == 0.0) return false;
        if (pivot != c) std::swap(a[pivot], a[c]);
        // Taken before the loop, because the loop itself changes a[c][c] to 1.
        const double k = 1.0 / a[c][c];
        for (double& x : a[c]) x *= k;
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            // A copy for the same reason: a[r][c] becomes 0 while its row is still being worked
            // on.
            const double f = a[r][c];
            for (int j = 0; j < 8; ++j) a[r][j] -= f * a[c][j];
        }
    }
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) inverse[i][j] = a[i][4 + j];
    }
    return true;
}

// Normals go through the transpose of the upper 3x3 of the inverse of the whole matrix. For an
// affine matrix (last column 0, 0, 0, 1) that is the inverse transpose of its upper 3x3, taken
// directly; a projective one couples the upper 3x3 with the last column.
void NormalMatrix(const D3DMATRIX& m, float out[16]) {
    double inverse[4][4];
    // Exact comparisons are enough. A matrix that misses them by rounding takes the general path,
    // which also handles the affine case.
    const bool affine = m._14 == 0.0f && m._24 == 0.0f && m._34 == 0.0f && m._44 == 1.0f;
    // A singular projective matrix ends up here too, and AffineNormalMatrix has its own answer to
    // a zero determinant.
    if (affine || !Invert(m, inverse)) {
        AffineNormalMatrix(m, out);
        return;
    }
    for (int i = 0; i < 4; ++i) {
        // The swapped indices do the transposing. The fourth row and column are cleared, so no
        // translation reaches a normal.
        for (int j = 0; j < 4; ++j) out[i * 4 + j] = i < 3 && j < 3 ? static_cast<float>(inverse[j][i]) : 0.0f;
    }
    out[15] = 1.0f;
}

void Color4(const D3DCOLORVALUE& c, float out[4]) { out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a; }

// Splits a D3DCOLOR, alpha in the top byte, into red, green, blue and alpha from 0 to 1.
// 0x80FF0000 becomes 1, 0, 0 and about 0.502.
void Argb(DWORD c, float out[4]) {
    out[0] = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>(c & 0xFF) / 255.0f;
    out[3] = static_cast<float>(c >> 24) / 255.0f;
}

GLenum Primitive(D3DPRIMITIVETYPE type) {
    switch (type) {
        case D3DPT_POINTLIST: return GL_POINTS;
        case D3DPT_LINELIST: return GL_LINES;
        case D3DPT_LINESTRIP: return GL_LINE_STRIP;
        case D3DPT_TRIANGLELIST: return GL_TRIANGLES;
        case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
        case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    }
    // Reached only by a value outside the enumeration.
    return GL_TRIANGLES;
}

using d3d8front::ElementCount;

GLenum Compare(DWORD f) {
    switch (f) {
        case D3DCMP_NEVER: return GL_NEVER;
        case D3DCMP_LESS: return GL_LESS;
        case D3DCMP_EQUAL: return GL_EQUAL;
        case D3DCMP_LESSEQUAL: return GL_LEQUAL;
        case D3DCMP_GREATER: return GL_GREATER;
        case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
        case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
        // Covers D3DCMP_ALWAYS and any value out of range.
        default: return GL_ALWAYS;
    }
}

// The two BOTH* blend values have no case here. ApplyRasterState replaces them with ordinary pairs
// before it calls this.
GLenum BlendFactor(DWORD b) {
    switch (b) {
        case D3DBLEND_ZERO: return GL_ZERO;
        case D3DBLEND_ONE: return GL_ONE;
        case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
        case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
        case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
        case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
        case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
        case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
        case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
        case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
        case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
        default: return GL_ONE;
    }
}

GLenum BlendEquation(DWORD op) {
    switch (op) {
        case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
        case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
        case D3DBLENDOP_MIN: return GL_MIN;
        case D3DBLENDOP_MAX: return GL_MAX;
        default: return GL_FUNC_ADD;
    }
}

GLenum StencilOperation(DWORD op) {
    switch (op) {
        case D3DSTENCILOP_ZERO: return GL_ZERO;
        case D3DSTENCILOP_REPLACE: return GL_REPLACE;
        case D3DSTENCILOP_INCRSAT: return GL_INCR;
        case D3DSTENCILOP_DECRSAT: return GL_DECR;
        case D3DSTENCILOP_INVERT: return GL_INVERT;
        // INCR and DECR wrap around in the device.
        case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
        case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
        // Covers D3DSTENCILOP_KEEP and unknown values.
        default: return GL_KEEP;
    }
}

// BORDER and MIRRORONCE need GL features that not every dialect has; ApplySamplers swaps them for
// another mode before the call where they are missing.
GLint Address(DWORD a) {
    switch (a) {
        case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
        case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
        case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
        case D3DTADDRESS_MIRRORONCE: return GL_MIRROR_CLAMP_TO_EDGE;
        default: return GL_REPEAT;
    }
}

// Tells whether an operation uses argument 0, 1 or 2. Only MULTIPLYADD and LERP read argument 0.
// D3DTOP_DISABLE would count as reading 1 and 2, so BuildKey rules it out before asking.
bool ReadsArg(DWORD op, int which) {
    switch (op) {
        case D3DTOP_SELECTARG1: return which == 1;
        case D3DTOP_SELECTARG2: return which == 2;
        case D3DTOP_MULTIPLYADD:
        case D3DTOP_LERP: return true;
        default: return which != 0;
    }
}

bool OpReadsTexture(DWORD op, DWORD a0, DWORD a1, DWORD a2) {
    // These two take their blend factor from the texture's alpha, so they need the texture even if
    // no argument names it.
    if (op == D3DTOP_BLENDTEXTUREALPHA || op == D3DTOP_BLENDTEXTUREALPHAPM) return true;
    // The mask strips modifiers such as complement, so an inverted texture argument still counts.
    // An argument the operation ignores does not.
    return (ReadsArg(op, 0) && (a0 & D3DTA_SELECTMASK) == D3DTA_TEXTURE) ||
           (ReadsArg(op, 1) && (a1 & D3DTA_SELECTMASK) == D3DTA_TEXTURE) ||
           (ReadsArg(op, 2) && (a2 & D3DTA_SELECTMASK) == D3DTA_TEXTURE);
}

}  // namespace

// Reduces the device state to what decides the choice of program. Plain values such as colours and
// matrices stay out and travel in the uniform block, so changing them needs no other program.
void GlDevice::BuildKey(D3DPRIMITIVETYPE type, FixedFunctionKey& key) {
    // Stages and fields that are not filled in below keep the value 0, so equal states give equal
    // keys.
    std::memset(&key, 0, sizeof key);
    const D3DFvfLayout layout = D3DFvfLayoutOf(vertexShader_);
    const DWORD* rs = renderStates_;
    // XYZRHW vertices are already in screen space. Lighting, generated coordinates and texture
    // transforms are all left out for them further down.
    key.pretransformed = (vertexShader_ & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    key.hasNormal = layout.normal >= 0;
    key.hasDiffuse = layout.diffuse >= 0;
    key.hasSpecular = layout.specular >= 0;
    // A point size in the vertex format is ignored for lines and triangles, which can then share a
    // key with vertices that lack one.
    key.hasPointSize = layout.pointSize >= 0 && type == D3DPT_POINTLIST;
    for (int i = 0; i < layout.texCoordCount; ++i)
        key.texCoordSize[i] = static_cast<std::uint8_t>(layout.texCoordSize[i]);
    key.specularEnable = rs[D3DRS_SPECULARENABLE] != 0;
    key.flatShading = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
    if (rs[D3DRS_LIGHTING] && !key.pretransformed) {
        key.lighting = 1;
        key.normalizeNormals = rs[D3DRS_NORMALIZENORMALS] != 0;
        // The viewer's position affects specular light only. With specular off the setting is
        // dropped, so it cannot split otherwise equal keys.
        key.localViewer = key.specularEnable && rs[D3DRS_LOCALVIEWER] != 0;
        // Enabled lights are packed in index order: lights 0, 2 and 5 take places 0, 1 and 2.
        // ApplyLights must walk them in the same order, or a light's type and its parameters would
        // no longer belong together.
        for (const LightSlot& slot : lights_) {
            if (!slot.enabled) continue;
            if (key.lightCount == kMaxLights) {
                Unsupported("more than 8 enabled lights (the first 8 by index are used)");
                break;
            }
            key.lightType[key.lightCount++] = static_cast<std::uint8_t>(slot.light.Type);
        }
        // A material colour comes from the vertex only if COLORVERTEX is on, the state names that
        // colour and the vertex format contains it. In every other case the material supplies it.
        auto source = [&](DWORD state) {
            if (!rs[D3DRS_COLORVERTEX]) return ColorSource::Material;
            if (rs[state] == D3DMCS_COLOR1 && key.hasDiffuse) return ColorSource::VertexDiffuse;
            if (rs[state] == D3DMCS_COLOR2 && key.hasSpecular) return ColorSource::VertexSpecular;
            return ColorSource::Material;
        };
        key.diffuseSource = source(D3DRS_DIFFUSEMATERIALSOURCE);
        key.ambientSource = source(D3DRS_AMBIENTMATERIALSOURCE);
        key.specularSource = source(D3DRS_SPECULARMATERIALSOURCE);
        key.emissiveSource = source(D3DRS_EMISSIVEMATERIALSOURCE);
    }
    if (type == D3DPT_POINTLIST) {
        key.points = 1;
        key.pointScale = rs[D3DRS_POINTSCALEENABLE] != 0;
        key.pointSprite = rs[D3DRS_POINTSPRITEENABLE] != 0;
    }
    // A test that lets everything pass is left out of the key, where 0 stands for no test.
    if (rs[D3DRS_ALPHATESTENABLE] && rs[D3DRS_ALPHAFUNC] != D3DCMP_ALWAYS) {
        // Clamped to the valid comparisons 1 to 8, so a bad value cannot be mistaken for the 0
        // that means no test: 0 becomes 1 and 12 becomes 8.
        key.alphaFunc = static_cast<std::uint8_t>(std::clamp<DWORD>(rs[D3DRS_ALPHAFUNC], 1, 8));
    }
    for (int s = 0; s < kMaxStages; ++s) {
        const DWORD* t = stageStates_[s];
        const DWORD cop = t[D3DTSS_COLOROP];
        // The first stage that is disabled or has an operation out of range ends the cascade,
        // whatever later stages contain.
        if (cop == D3DTOP_DISABLE || cop < D3DTOP_DISABLE || cop > D3DTOP_LERP) break;
        const bool bound = textures_[s] != nullptr;
        // A stage whose colour needs a texture it does not have ends the cascade here: the
        // picture is what CURRENT holds (plain diffuse for the default stage 0).
        if (!bound && OpReadsTexture(cop, t[D3DTSS_COLORARG0], t[D3DTSS_COLORARG1], t[D3DTSS_COLORARG2])) break;
        StageKey& st = key.stages[s];
        st.colorOp = static_cast<std::uint8_t>(cop);
        // The low six bits are the argument selector and its complement and alpha-replicate
        // modifiers.
        st.colorArg0 = static_cast<std::uint8_t>(t[D3DTSS_COLORARG0] & 0x3F);
        st.colorArg1 = static_cast<std::uint8_t>(t[D3DTSS_COLORARG1] & 0x3F);
        st.colorArg2 = static_cast<std::uint8_t>(t[D3DTSS_COLORARG2] & 0x3F);
        const DWORD aop = t[D3DTSS_ALPHAOP];
        // An alpha operation out of range counts as disabled; unlike a bad colour operation it
        // does not end the cascade.
        st.alphaOp = static_cast<std::uint8_t>(aop >= D3DTOP_DISABLE && aop <= D3DTOP_LERP ? aop : D3DTOP_DISABLE);
        st.alphaArg0 = static_cast<std::uint8_t>(t[D3DTSS_ALPHAARG0] & 0x3F);
        st.alphaArg1 = static_cast<std::uint8_t>(t[D3DTSS_ALPHAARG1] & 0x3F);
        st.alphaArg2 = static_cast<std::uint8_t>(t[D3DTSS_ALPHAARG2] & 0x3F);
        st.resultToTemp = t[D3DTSS_RESULTARG] == D3DTA_TEMP;
        if (cop == D3DTOP_PREMODULATE || cop == D3DTOP_BUMPENVMAP || cop == D3DTOP_BUMPENVMAPLUMINANCE) {
            Unsupported("texture operations PREMODULATE and BUMPENVMAP*");
        }
        // Tests the raw operation, which is in range here because anything else has already become
        // DISABLE.
        const bool alphaReads = st.alphaOp != D3DTOP_DISABLE &&
                                OpReadsTexture(aop, t[D3DTSS_ALPHAARG0], t[D3DTSS_ALPHAARG1], t[D3DTSS_ALPHAARG2]);
        // A texture that is bound but not read leaves this at 0, and PrepareDraw then neither
        // prepares nor binds it. An alpha operation that wants a missing texture does not end the
        // cascade, as the colour operation would.
        st.textured =
            bound && (OpReadsTexture(cop, t[D3DTSS_COLORARG0], t[D3DTSS_COLORARG1], t[D3DTSS_COLORARG2]) || alphaReads);
        // Point sprites take no coordinates from the vertex, so these fields stay 0 for them and
        // do not split the key.
        if (st.textured && !key.pointSprite) {
            // The high word selects how coordinates are generated and the low word names a vertex
            // set. 0x00020000 asks for source 2, and 0x00000001 for vertex set 1.
            const DWORD index = t[D3DTSS_TEXCOORDINDEX];
            st.coordSource = static_cast<CoordSource>(std::min<DWORD>((index >> 16) & 0xFFFF, 3));
            if (st.coordSource == CoordSource::Vertex)
                st.coordSet = static_cast<std::uint8_t>(std::min<DWORD>(index & 0xFFFF, 7));
            // Screen-space vertices have no camera-space position or normal to generate from. They
            // fall back to set 0, since coordSet was not filled in above.
            if (key.pretransformed && st.coordSource != CoordSource::Vertex) st.coordSource = CoordSource::Vertex;
            const DWORD flags = t[D3DTSS_TEXTURETRANSFORMFLAGS];
            const DWORD count = flags & 0xFF;
            // COUNT1 leaves coordinates as they are, as the device does.
            if (count >= 2 && count <= 4 && !key.pretransformed) st.transformCount = static_cast<std::uint8_t>(count);
            // Projection needs an active transform, so the flag has no effect without a count of 2
            // to 4.
            st.projected = st.transformCount >= 2 && (flags & D3DTTFF_PROJECTED) != 0;
        }
        // Set at the end of each accepted stage, so a break above leaves the count at the stages
        // before it.
        key.stageCount = static_cast<std::uint8_t>(s + 1);
    }
}

void GlDevice::ApplyMatrices() {
    FixedFunctionBlock& b = block_;
    D3DMATRIX worldView, wvp;
    // Row vectors go through world, then view, then projection, so the products are taken in that
    // order. The matrices are copied into the block without transposing.
    Multiply(transforms_[D3DTS_WORLD], transforms_[D3DTS_VIEW], worldView);
    Multiply(worldView, transforms_[D3DTS_PROJECTION], wvp);
    std::memcpy(b.worldView, &worldView, 64);
    std::memcpy(b.worldViewProjection, &wvp, 64);
    // Normals are transformed into camera space, so the projection has no part in their matrix.
    NormalMatrix(worldView, b.normalMatrix);
    // All stages are copied, used or not, so a change of stageCount alone does not require this
    // group again.
    for (int s = 0; s < kMaxStages; ++s) std::memcpy(b.textureMatrix[s], &transforms_[D3DTS_TEXTURE0 + s], 64);
}

void GlDevice::ApplyMaterial() {
    FixedFunctionBlock& b = block_;
    Color4(material_.Diffuse, b.materialDiffuse);
    Color4(material_.Ambient, b.materialAmbient);
    Color4(material_.Specular, b.materialSpecular);
    Color4(material_.Emissive, b.materialEmissive);
}

// The material's power travels with the other scalars, so a new material refreshes them too.
void GlDevice::ApplyBlockMisc() {
    FixedFunctionBlock& b = block_;
    const DWORD* rs = renderStates_;
    Argb(rs[D3DRS_AMBIENT], b.ambient);
    Argb(rs[D3DRS_TEXTUREFACTOR], b.textureFactor);
    b.params[0] = material_.Power;
    // Only the low 8 bits of the reference count: 0x80 becomes about 0.502, and 0x180 gives the
    // same.
    b.params[1] = static_cast<float>(rs[D3DRS_ALPHAREF] & 0xFF) / 255.0f;
    // Direct3D passes these floats as raw bits in a DWORD: 0x3F800000 is 1.0.
    b.pointSize[0] = BitsFloat(rs[D3DRS_POINTSIZE]);
    b.pointSize[1] = BitsFloat(rs[D3DRS_POINTSIZE_MIN]);
    // Capped at what GL can draw, so a larger D3DRS_POINTSIZE_MAX has no further effect.
    b.pointSize[2] = std::min(BitsFloat(rs[D3DRS_POINTSIZE_MAX]), limits_.maxPointSize);
    b.pointSize[3] = static_cast<float>(viewport_.Height);
    b.pointScale[0] = BitsFloat(rs[D3DRS_POINTSCALE_A]);
    b.pointScale[1] = BitsFloat(rs[D3DRS_POINTSCALE_B]);
    b.pointScale[2] = BitsFloat(rs[D3DRS_POINTSCALE_C]);
    // The block holds the reciprocal of the size beside the plain origin: a width of 800 is stored
    // as 0.00125. This copy is separate from the GL viewport, so a viewport change has to mark
    // both kDirtyBlockMisc and kDirtyViewport.
    b.viewport[0] = 1.0f / static_cast<float>(viewport_.Width);
    b.viewport[1] = 1.0f / static_cast<float>(viewport_.Height);
    b.viewport[2] = static_cast<float>(viewport_.X);
    b.viewport[3] = static_cast<float>(viewport_.Y);
}

// Fills the block's light places in the order BuildKey counted them. Positions and directions are
// stored after the view transform, so a changed view matrix must mark the lights dirty as well.
void GlDevice::ApplyLights() {
    FixedFunctionBlock& b = block_;
    // Lights are given in world space and used in camera space, through the view of the draw.
    int n = 0;
    for (const LightSlot& slot : lights_) {
        // Disabled lights take no place, and enabled ones past the limit are ignored. Places
        // beyond the last enabled light keep old values; the key's lightCount tells how many are
        // valid.
        if (!slot.enabled || n == kMaxLights) continue;
        const D3DLIGHT8& l = slot.light;
        LightBlock& o = b.lights[n++];
        Color4(l.Diffuse, o.diffuse);
        Color4(l.Specular, o.specular);
        Color4(l.Ambient, o.ambient);
        const D3DMATRIX& v = transforms_[D3DTS_VIEW];
        const D3DVECTOR p = l.Position, d = l.Direction;
        // A point includes the view's translation row, v._41 to v._43. The direction below leaves
        // it out, because moving the camera does not turn a light.
        o.position[0] = p.x * v._11 + p.y * v._21 + p.z * v._31 + v._41;
        o.position[1] = p.x * v._12 + p.y * v._22 + p.z * v._32 + v._42;
        o.position[2] = p.x * v._13 + p.y * v._23 + p.z * v._33 + v._43;
        o.position[3] = 1.0f;
        float dx = d.x * v._11 + d.y * v._21 + d.z * v._31;
        float dy = d.x * v._12 + d.y * v._22 + d.z * v._32;
        float dz = d.x * v._13 + d.y * v._23 + d.z * v._33;
        const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
        // The view may contain a scale, so the direction is normalised again. A zero vector is
        // left alone, which avoids dividing by 0.
        if (length > 0.0f) dx /= length, dy /= length, dz /= length;
        o.direction[0] = dx, o.direction[1] = dy, o.direction[2] = dz, o.direction[3] = 0.0f;
        o.attenuation[0] = l.Attenuation0, o.attenuation[1] = l.Attenuation1;
        // The light's range shares this vector with the last attenuation factor.
        o.attenuation[2] = l.Attenuation2, o.attenuation[3] = l.Range;
        // Theta and Phi are full cone angles, hence the halves. A Phi of 90 degrees is stored as
        // cos 45, about 0.707.
        o.spot[0] = std::cos(l.Theta * 0.5f);
        o.spot[1] = std::cos(l.Phi * 0.5f);
        o.spot[2] = l.Falloff;
        o.spot[3] = 0.0f;
    }
}

// What the key holds that vertex stages of their own read from the block instead.
void GlDevice::ApplyKeyUniforms() {
    FixedFunctionBlock& b = block_;
    // ApplyBlockMisc writes elements 0 and 1 of params and this function 2 and 3, so the two
    // groups can run independently.
    b.params[2] = key_.specularEnable ? 1.0f : 0.0f;
    b.params[3] = key_.localViewer ? 1.0f : 0.0f;
    for (int s = 0; s < kMaxStages; ++s) {
        const StageKey& st = key_.stages[s];
        // One number holds both cases. Vertex sets are 0 to 7, and a generated source is 7 plus
        // its value, so source 2 becomes 9. BuildKey caps sources at 3, which makes 10 the
        // highest.
        b.stageCoords[s][0] = st.coordSource == CoordSource::Vertex ? static_cast<float>(st.coordSet)
                                                                    : 7.0f + static_cast<float>(st.coordSource);
        b.stageCoords[s][1] = static_cast<float>(st.transformCount);
        b.stageCoords[s][2] = b.stageCoords[s][3] = 0.0f;
    }
}

// Sends the whole block in one go. ApplyGroups lists it after the functions that fill the block,
// so several changed parts still cost a single upload.
void GlDevice::UploadBlock() {
    glBindBuffer(GL_UNIFORM_BUFFER, uniformBuffer_);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof block_, &block_);
}

void GlDevice::ApplyViewport() {
    // Y is passed on as it is, without conversion from Direct3D's top-left origin to GL's
    // bottom-left one.
    gl_.Viewport(static_cast<GLint>(viewport_.X), static_cast<GLint>(viewport_.Y),
                 static_cast<GLsizei>(viewport_.Width), static_cast<GLsizei>(viewport_.Height));
    gl_.DepthRange(viewport_.MinZ, viewport_.MaxZ);
}

namespace {

// One apply function per group, in the order a draw needs them: the block's parts before its
// upload, the target before the raster state that depends on its depth buffer.
struct GroupApply {
    // Any one of these bits is enough to run the function.
    unsigned dirty;
    void (GlDevice::*apply)();
};

}  // namespace

// Runs the functions whose groups are dirty, in table order. The flags are not cleared here;
// PrepareDraw does that once the textures are in place too.
void GlDevice::ApplyGroups() {
    static constexpr GroupApply kGroups[] = {
        {kDirtyMatrices, &GlDevice::ApplyMatrices},
        {kDirtyMaterial, &GlDevice::ApplyMaterial},
        {kDirtyMaterial | kDirtyBlockMisc, &GlDevice::ApplyBlockMisc},
        {kDirtyLights, &GlDevice::ApplyLights},
        {kDirtyKey, &GlDevice::ApplyKeyUniforms},
        {kDirtyMatrices | kDirtyMaterial | kDirtyBlockMisc | kDirtyLights | kDirtyKey, &GlDevice::UploadBlock},
        {kDirtyTarget, &GlDevice::BindTarget},
        {kDirtyViewport, &GlDevice::ApplyViewport},
        {kDirtyRaster | kDirtyTarget, &GlDevice::ApplyRasterState},
        {kDirtySamplers, &GlDevice::ApplySamplers},
    };
    for (const GroupApply& group : kGroups) {
        // One flag can start several entries: kDirtyMaterial alone runs ApplyMaterial,
        // ApplyBlockMisc and UploadBlock.
        if (dirty_ & group.dirty) (this->*group.apply)();
    }
}

void GlDevice::ApplyRasterState() {
    const DWORD* rs = renderStates_;
    // This is why kDirtyTarget is in this function's mask: a target that gains or loses its depth
    // buffer changes the depth and stencil switches.
    const bool hasDepth = depthStencil_ != nullptr;
    const bool depthTest = hasDepth && rs[D3DRS_ZENABLE] != D3DZB_FALSE;
    gl_.Enable(GL_DEPTH_TEST, depthTest);
    // With the test off GL neither compares nor writes depth, so function and mask can keep their
    // old values. Turning the test on runs this function again and sets them.
    if (depthTest) {
        gl_.DepthFunc(Compare(rs[D3DRS_ZFUNC]));
        gl_.DepthMask(rs[D3DRS_ZWRITEENABLE] != 0);
    }
    // Direct3D 8 has no scissor state, so draws run with GL's switched off.
    gl_.Enable(GL_SCISSOR_TEST, false);
    gl_.Enable(GL_BLEND, rs[D3DRS_ALPHABLENDENABLE] != 0);
    if (rs[D3DRS_ALPHABLENDENABLE]) {
        DWORD src = rs[D3DRS_SRCBLEND], dst = rs[D3DRS_DESTBLEND];
        // The two BOTH* source values fix the destination factor as well; the DESTBLEND state is
        // ignored for them.
        if (src == D3DBLEND_BOTHSRCALPHA)
            src = D3DBLEND_SRCALPHA, dst = D3DBLEND_INVSRCALPHA;
        else if (src == D3DBLEND_BOTHINVSRCALPHA)
            src = D3DBLEND_INVSRCALPHA, dst = D3DBLEND_SRCALPHA;
        // A target without alpha reads as opaque; an X format's stored alpha must not reach the blend.
        const GlFormat target = GlFormatOf(renderTarget_->Format());
        // R5G6B5 has no alpha bits and is named separately from the formats marked forceOpaque.
        // With destination alpha taken as 1, DESTALPHA becomes ONE and INVDESTALPHA becomes ZERO.
        if (target.forceOpaque || renderTarget_->Format() == D3DFMT_R5G6B5) {
            auto opaque = [](DWORD b) {
                if (b == D3DBLEND_DESTALPHA) return DWORD(D3DBLEND_ONE);
                if (b == D3DBLEND_INVDESTALPHA) return DWORD(D3DBLEND_ZERO);
                return b;
            };
            src = opaque(src), dst = opaque(dst);
        }
        gl_.BlendFunc(BlendFactor(src), BlendFactor(dst));
        gl_.BlendEquation(BlendEquation(rs[D3DRS_BLENDOP]));
    }
    // The front face was set once to the device's clockwise; CULL_CW culls fronts.
    switch (keyPrimitive_ == D3DPT_POINTLIST ? DWORD(D3DCULL_NONE) : rs[D3DRS_CULLMODE]) {
        case D3DCULL_CW:
            gl_.Enable(GL_CULL_FACE, true);
            gl_.CullFace(GL_FRONT);
            break;
        case D3DCULL_CCW:
            gl_.Enable(GL_CULL_FACE, true);
            gl_.CullFace(GL_BACK);
            break;
        default: gl_.Enable(GL_CULL_FACE, false); break;
    }
    // The stencil lives in the depth surface, so without one the test stays off whatever the state
    // says.
    const bool stencil = hasDepth && rs[D3DRS_STENCILENABLE] != 0;
    gl_.Enable(GL_STENCIL_TEST, stencil);
    if (stencil) {
        // The reference is the state's low 8 bits; GL would clamp the whole value to 255 instead.
        gl_.StencilFunc(Compare(rs[D3DRS_STENCILFUNC]), static_cast<GLint>(rs[D3DRS_STENCILREF] & 0xFF),
                        rs[D3DRS_STENCILMASK]);
        gl_.StencilOp(StencilOperation(rs[D3DRS_STENCILFAIL]), StencilOperation(rs[D3DRS_STENCILZFAIL]),
                      StencilOperation(rs[D3DRS_STENCILPASS]));
        gl_.StencilMask(rs[D3DRS_STENCILWRITEMASK]);
    }
    const DWORD mask = rs[D3DRS_COLORWRITEENABLE];
    // Bits 1, 2, 4 and 8 are red, green, blue and alpha; a mask of 7 writes colour and leaves
    // alpha alone.
    gl_.ColorMask(mask & 1, mask & 2, mask & 4, mask & 8);
    gl_.Enable(GL_MULTISAMPLE, rs[D3DRS_MULTISAMPLEANTIALIAS] != 0);
    // Only reports the difference. The draw goes on, multisampled.
    if (!Dialect().multisampleSwitch && rs[D3DRS_MULTISAMPLEANTIALIAS] == 0 && renderTarget_->Samples() >= 2)
        Unsupported("MULTISAMPLEANTIALIAS off on a multisampled target (OpenGL ES always antialiases it)");
}

void GlDevice::ApplySamplers() {
    const GlDialect& dialect = Dialect();
    // Replaces the two address modes that OpenGL ES may lack with the nearest available one and
    // passes the others to Address.
    auto address = [&](DWORD a) -> GLint {
        if (a == D3DTADDRESS_BORDER && !dialect.borderClamp) {
            Unsupported("texture address BORDER (no border colour here: clamped to the edge instead)");
            return GL_CLAMP_TO_EDGE;
        }
        if (a == D3DTADDRESS_MIRRORONCE && !dialect.mirrorClampToEdge) {
            Unsupported("texture address MIRRORONCE (mirrored repeat instead: the same within -1..1)");
            return GL_MIRRORED_REPEAT;
        }
        return Address(a);
    };
    // Four floats per stage, of which only the first is used. It stays 0 where the sampler object
    // takes the bias itself.
    float lodBias[kMaxStages][4] = {};
    // Every stage's sampler is updated, textured or not, so binding a texture to another stage
    // later finds its sampler ready.
    for (int s = 0; s < kMaxStages; ++s) {
        const DWORD* t = stageStates_[s];
        const GLuint sampler = samplers_[s];
        const DWORD mag = t[D3DTSS_MAGFILTER], min = t[D3DTSS_MINFILTER], mip = t[D3DTSS_MIPFILTER];
        // Anything from LINEAR upwards counts as linear, which includes ANISOTROPIC; the degree of
        // anisotropy is set separately below.
        const bool linearMag = mag >= D3DTEXF_LINEAR, linearMin = min >= D3DTEXF_LINEAR;
        // Used as it stands when the mip filter is NONE, and GL then reads the base level only.
        // Point filtering with a linear mip filter becomes GL_NEAREST_MIPMAP_LINEAR.
        GLint minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
        if (mip == D3DTEXF_POINT)
            minFilter = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        else if (mip >= D3DTEXF_LINEAR)
            minFilter = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, linearMag ? GL_LINEAR : GL_NEAREST);
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, address(t[D3DTSS_ADDRESSU]));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, address(t[D3DTSS_ADDRESSV]));
        if (dialect.borderClamp) {
            float border[4];
            Argb(t[D3DTSS_BORDERCOLOR], border);
            glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
        }
        if (dialect.samplerLodBias)
            glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, BitsFloat(t[D3DTSS_MIPMAPLODBIAS]));
        else
            lodBias[s][0] = BitsFloat(t[D3DTSS_MIPMAPLODBIAS]);
        // MAXMIPLEVEL is the index of the most detailed level allowed. A value of 2 keeps levels 0
        // and 1 from being sampled, which is what a minimum LOD of 2 does.
        glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, static_cast<float>(t[D3DTSS_MAXMIPLEVEL]));
        if (limits_.anisotropic) {
            // Either filter is enough, because GL has one anisotropy setting for both directions.
            const bool aniso = min == D3DTEXF_ANISOTROPIC || mag == D3DTEXF_ANISOTROPIC;
            const float amount =
                aniso ? std::clamp(static_cast<float>(t[D3DTSS_MAXANISOTROPY]), 1.0f, limits_.maxAnisotropy) : 1.0f;
            // Also written when anisotropy is off: the 1 undoes a higher value left from earlier
            // states. A request for 16 with a limit of 8 gives 8.
            glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY, amount);
        }
    }
    if (stageBuffer_ != 0) {
        glBindBuffer(GL_UNIFORM_BUFFER, stageBuffer_);
        glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof lodBias, lodBias);
    }
}

namespace {
// More layouts than a show has buffers; past it, buffers are laid out like streamed vertices.
constexpr std::size_t kMaxBufferLayouts = 4096;
}  // namespace

// Makes the layout for this buffer, offset, stride, vertex format and stepping current. Ordinary
// vertex buffers get a vertex array per combination. The streaming buffer shares vao_, which is
// laid out again whenever the combination changes.
void GlDevice::SetupVertexInput(GLuint buffer, std::size_t base, UINT stride, bool perInstance) {
    const InputState wanted{buffer, base, stride, vertexShader_, perInstance};
    // Mesa turns a vertex array that is laid out again and again into one of another kind,
    // with other vertex code (compiled anew for each layout); one laid out once keeps its
    // kind. A vertex buffer's draws then find the code the warm-up compiled for them.
    if (buffer != streamVertices_) {
        auto found = bufferLayouts_.find(wanted);
        // Once the table is full, a new combination falls through to the shared array, while those
        // already stored are still found.
        if (found == bufferLayouts_.end() && bufferLayouts_.size() < kMaxBufferLayouts) {
            GLuint vao = 0;
            glGenVertexArrays(1, &vao);
            found = bufferLayouts_.emplace(wanted, vao).first;
            gl_.BindVertexArray(vao);
            // A newly generated vertex array has no divisors yet, so there are none to reset.
            LayOut(wanted, false);
        }
        if (found != bufferLayouts_.end()) {
            gl_.BindVertexArray(found->second);
            return;
        }
    }
    gl_.BindVertexArray(vao_);
    // The base offset is part of the comparison, so streamed data placed at another offset needs a
    // new layout even with the same format.
    if (streamInput_ == wanted) return;  // the layout is already in place
    // Must be read before streamInput_ is overwritten. It tells LayOut that the shared array was
    // last used with per-instance attributes.
    const bool divisorsSet = streamInput_.perInstance;
    streamInput_ = wanted;
    LayOut(wanted, divisorsSet);
}

// Drops every layout that refers to the buffer. A layout left behind would be found again for a
// new buffer with the same GL name, though it was made for the old one.
void GlDevice::ForgetVertexBuffer(GLuint buffer) {
    // No increment in the header: erase already returns the next entry, and the other path
    // advances by itself.
    for (auto it = bufferLayouts_.begin(); it != bufferLayouts_.end();) {
        if (it->first.buffer != buffer) {
            ++it;
            continue;
        }
        // The array about to be deleted must not stay bound, so the shared one takes its place
        // first.
        if (gl_.VertexArray() == it->second) gl_.BindVertexArray(vao_);
        glDeleteVertexArrays(1, &it->second);
        it = bufferLayouts_.erase(it);
    }
    // A new buffer may come back under the same name.
    if (streamInput_.buffer == buffer) streamInput_ = {};
}

// Writes the attribute layout into whichever vertex array is bound, so the caller has to bind the
// right one first.
void GlDevice::LayOut(const InputState& input, bool divisorsSet) {
    const GLuint buffer = input.buffer;
    const std::size_t base = input.base;
    const UINT stride = input.stride;
    const bool perInstance = input.perInstance;
    // glVertexAttribPointer remembers the array buffer bound at the time of the call, so this must
    // come before the pointers below.
    gl_.BindArrayBuffer(buffer);
    const D3DFvfLayout layout = D3DFvfLayoutOf(input.fvf);
    auto pointer = [&](GLuint location, int offset, GLint size, GLenum type, bool normalised) {
        // A negative offset means the vertex format lacks this element. With the array disabled
        // the shader reads GL's constant attribute value instead.
        if (offset < 0) {
            glDisableVertexAttribArray(location);
            return;
        }
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, size, type, normalised ? GL_TRUE : GL_FALSE, static_cast<GLsizei>(stride),
                              reinterpret_cast<const void*>(base + static_cast<std::size_t>(offset)));
        if (perInstance || divisorsSet) glVertexAttribDivisor(location, perInstance ? 1 : 0);
    };
    // Without BGRA attributes the shader puts a colour's bytes back in order itself.
    const GLint colorSize = Dialect().bgra ? GL_BGRA : 4;
    // Pre-transformed positions have a fourth float, the reciprocal of w.
    const bool rhw = (input.fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    pointer(kAttribPosition, layout.position, rhw ? 4 : 3, GL_FLOAT, false);
    pointer(kAttribNormal, layout.normal, 3, GL_FLOAT, false);
    // D3DCOLOR is the bytes B, G, R, A: GL reads that order with the BGRA size.
    pointer(kAttribDiffuse, layout.diffuse, colorSize, GL_UNSIGNED_BYTE, true);
    pointer(kAttribSpecular, layout.specular, colorSize, GL_UNSIGNED_BYTE, true);
    pointer(kAttribPointSize, layout.pointSize, 1, GL_FLOAT, false);
    for (int i = 0; i < kMaxTexCoordSets; ++i) {
        // Sets the vertex format does not have get the offset -1 and are switched off, so none
        // stays enabled from an earlier layout.
        pointer(kAttribTexCoord0 + i, i < layout.texCoordCount ? layout.texCoord[i] : -1,
                i < layout.texCoordCount ? layout.texCoordSize[i] : 2, GL_FLOAT, false);
    }
}

// Brings GL in line with the device state for one draw and returns false if the draw cannot be
// made. On failure dirty_ keeps its flags, so the next draw tries again with nothing lost.
bool GlDevice::PrepareDraw(D3DPRIMITIVETYPE type) {
    Activate();
    // Only the fixed-function pipeline is drawn here. With a pixel shader set, Draw reports an
    // invalid call.
    if (pixelShader_ != 0) return false;
    // Point size parameters and the sprite switch only matter for points, and points are
    // never culled: switching between points and other primitives changes both.
    if ((type == D3DPT_POINTLIST) != (keyPrimitive_ == D3DPT_POINTLIST)) dirty_ |= kDirtyKey | kDirtyRaster;
    keyPrimitive_ = type;
    // Recorded before the key is built, and only when something that matters to the record has
    // changed.
    if (dirty_ & (kDirtyKey | kDirtyRaster | kDirtySamplers)) RecordState(type);
    if (dirty_ & kDirtyKey) {
        BuildKey(type, key_);
        // Kept in program_, so a draw with an unchanged key needs no lookup.
        program_ = programs_->Get(key_);
        // The device does not clip pre-transformed vertices (no D3DPMISCCAPS_CLIPTLVERTS): their
        // depth outside the range is clamped, whether or not the depth test is on.
        gl_.Enable(GL_DEPTH_CLAMP, key_.pretransformed != 0);
    }
    // A program that cannot be used ends the draw before any group is applied.
    if (!program_.Usable()) return false;
    gl_.UseProgram(program_);
    ApplyGroups();
    // Done for every draw, not just after a change, because Prepare gives each texture the chance
    // to bring its GL copy up to date.
    for (int s = 0; s < key_.stageCount; ++s) {
        if (!key_.stages[s].textured) continue;
        const GLuint name = TextureAt(s)->Prepare();
        gl_.BindTexture(static_cast<unsigned>(s), name);
        gl_.BindSampler(static_cast<unsigned>(s), samplers_[s]);
    }
    // Cleared only after groups and textures have gone through.
    dirty_ = 0;
    // The target may have been re-bound by a texture upload or read; make sure it is ours.
    BindTarget();
    D3D8GL_CHECK("setting up a draw");
    return true;
}

// Appends data to a streaming buffer and returns the byte offset where it was put. The head
// belongs to that buffer and moves past the data, so successive draws write to different places.
std::size_t GlDevice::StreamUpload(GLuint buffer, std::size_t& head, std::size_t capacity, const void* data,
                                   std::size_t size, GLenum target) {
    // The element array binding is part of the bound vertex array, so a caller that uploads
    // indices must have the array for its draw bound already.
    if (target == GL_ARRAY_BUFFER)
        gl_.BindArrayBuffer(buffer);
    else
        glBindBuffer(target, buffer);
    // Rounds up to a multiple of 16, so 33 becomes 48. That alignment suits the float, byte and
    // index data stored here.
    head = (head + 15) & ~std::size_t(15);
    if (head + size > capacity) {
        // Orphan the storage: draws still reading the old contents keep them.
        glBufferData(target, static_cast<GLsizeiptr>(std::max(capacity, size)), nullptr, GL_STREAM_DRAW);
        head = 0;
    }
    // Data larger than the usual capacity fits as well: the storage has just been enlarged to its
    // size and the head set to 0.
    glBufferSubData(target, static_cast<GLintptr>(head), static_cast<GLsizeiptr>(size), data);
    const std::size_t at = head;
    head += size;
    return at;
}

namespace {
// A recorded draw state: a header, then the render states and the stage states as the device
// holds them. The header's first word names the layout, so a list from another version of the
// device is refused instead of misread.
constexpr std::uint32_t kStateLayout = 0x4C53'0001u;
constexpr std::size_t kHeaderWords = 5;  // layout, primitive, FVF, textured stages, light types
// Size of one record. RecordState writes whole records and PrepareStates reads them by the same
// offsets, so a change here needs a new layout word.
constexpr std::size_t kStateWords = kHeaderWords + D3DRS_STATE_COUNT + kMaxStages * D3DTSS_STATE_COUNT;
}  // namespace

// Stores the current draw state so that PrepareStates can replay it later. Textures are reduced to
// one bit per stage and lights to their types; neither contents nor colours are kept.
void GlDevice::RecordState(D3DPRIMITIVETYPE type) {
    std::uint32_t textured = 0, lightTypes = 0;
    int lights = 0;
    for (int s = 0; s < kMaxStages; ++s) textured |= textures_[s] ? 1u << s : 0u;
    for (const LightSlot& slot : lights_) {
        // Each type takes four bits, lowest light first: two lights of types 1 and 3 give 0x31,
        // and the count in the top four bits makes it 0x20000031.
        if (slot.enabled && lights < kMaxLights)
            lightTypes |= static_cast<std::uint32_t>(slot.light.Type & 3) << (4 * lights++);
    }
    std::uint32_t words[kStateWords];
    // With eight lights the last type shares the top four bits with the count. The count sets the
    // highest bit and the type the two lowest, so type 3 reads back as a count of 11, which
    // PrepareStates cuts to kMaxLights, and & 3 still yields the type.
    const std::uint32_t header[kHeaderWords] = {kStateLayout, static_cast<std::uint32_t>(type), vertexShader_, textured,
                                                lightTypes | static_cast<std::uint32_t>(lights) << 28};
    std::memcpy(words, header, sizeof header);
    std::memcpy(words + kHeaderWords, renderStates_, sizeof renderStates_);
    std::memcpy(words + kHeaderWords + D3DRS_STATE_COUNT, stageStates_, sizeof stageStates_);
    std::uint64_t h = 1469598103934665603ull;
    // Each word is mixed in and multiplied, wrapping at 64 bits, so the order of the words matters
    // as well as their values.
    for (const std::uint32_t w : words) h = (h ^ w) * 1099511628211ull;
    // Only a hash not seen before adds a record, so repeated states cost no memory. The list grows
    // by whole records, as PrepareStates requires.
    if (recordedHashes_.insert(h).second) recorded_.insert(recorded_.end(), words, words + kStateWords);
}

std::vector<std::uint32_t> GlDevice::RecordedStates() const { return recorded_; }

d3d8front::StreamBinding GlDevice::StreamZero() const {
    // Without a bound vertex buffer the length is 0, while the stride is still the one stored for
    // the stream.
    return {StreamBuffer() != nullptr, streams_[0].stride, StreamBuffer() ? StreamBuffer()->Length() : 0};
}

// Replays recorded states so that their programs are built before they are needed. The device's
// own state is put back afterwards. States that cannot be drawn are skipped without changing the
// result.
bool GlDevice::PrepareStates(const std::uint32_t* data, std::size_t count) {
    // The length must be a whole number of records. An empty list is accepted, even with a null
    // pointer.
    if (count % kStateWords != 0 || (count > 0 && data == nullptr)) return false;
    // All records are checked before the first is used, so a refused list leaves the device
    // untouched.
    for (std::size_t at = 0; at < count; at += kStateWords) {
        if (data[at] != kStateLayout) return false;
    }
    Activate();
    // Everything a draw reads is saved, replaced by each recorded state, and put back.
    DWORD savedRender[D3DRS_STATE_COUNT];
    DWORD savedStage[kMaxStages][D3DTSS_STATE_COUNT];
    std::memcpy(savedRender, renderStates_, sizeof savedRender);
    std::memcpy(savedStage, stageStates_, sizeof savedStage);
    IDirect3DBaseTexture8* savedTextures[kMaxStages];
    std::memcpy(savedTextures, textures_, sizeof savedTextures);
    const DWORD savedFvf = vertexShader_;
    const std::vector<LightSlot> savedLights = lights_;
    const bool savedWarmUp = warmUp_;
    IDirect3DTexture8* stand = nullptr;
    // A record says only whether a stage had a texture, so one small texture can serve every
    // stage.
    CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &stand);
    auto* standIn = static_cast<GlTexture*>(stand);
    for (std::size_t at = 0; at < count; at += kStateWords) {
        const std::uint32_t* w = data + at;
        const auto type = static_cast<D3DPRIMITIVETYPE>(w[1]);
        vertexShader_ = w[2];
        for (int s = 0; s < kMaxStages; ++s) textures_[s] = (w[3] >> s) & 1u ? standIn : nullptr;
        const int lights = static_cast<int>(w[4] >> 28);
        // Starts from disabled lights for each record, so none is left over from the record
        // before.
        lights_.assign(kMaxLights, LightSlot{});
        // The second limit is needed: with eight lights the count read from the top bits can be as
        // high as 11.
        for (int i = 0; i < lights && i < kMaxLights; ++i) {
            lights_[i].enabled = true;
            lights_[i].light.Type = static_cast<D3DLIGHTTYPE>((w[4] >> (4 * i)) & 3);
        }
        std::memcpy(renderStates_, w + kHeaderWords, sizeof renderStates_);
        std::memcpy(stageStates_, w + kHeaderWords + D3DRS_STATE_COUNT, sizeof stageStates_);
        // The state arrays were replaced directly, without the setters, so everything has to be
        // marked as changed.
        dirty_ = kDirtyAll;
        if (PrepareDraw(type)) WarmDraw(type);
    }
    std::memcpy(renderStates_, savedRender, sizeof savedRender);
    std::memcpy(stageStates_, savedStage, sizeof savedStage);
    std::memcpy(textures_, savedTextures, sizeof savedTextures);
    vertexShader_ = savedFvf;
    lights_ = savedLights;
    warmUp_ = savedWarmUp;
    // GL still holds the last replayed state; the next draw has to apply the restored one in full.
    dirty_ = kDirtyAll;
    if (stand) stand->Release();
    return true;
}

HRESULT GlDevice::WarmDraw(D3DPRIMITIVETYPE type) {
    // A software rasteriser compiles a program for the full draw state at the first draw that
    // uses it, not at link time: a real draw with the real state is needed, of vertices that
    // produce no pixels.
    const UINT stride = std::max<UINT>(D3DFvfStride(vertexShader_), 4);
    // The fewest vertices that make one primitive: 1 for points, 2 for lines, 3 for triangles,
    // strips and fans.
    const UINT count = type == D3DPT_POINTLIST ? 1 : type == D3DPT_LINELIST || type == D3DPT_LINESTRIP ? 2 : 3;
    std::vector<std::uint8_t> zeros(static_cast<std::size_t>(stride) * count, 0);
    gl_.BindVertexArray(vao_);
    const std::size_t at = StreamUpload(streamVertices_, streamVertexHead_, kStreamVertexBytes, zeros.data(),
                                        zeros.size(), GL_ARRAY_BUFFER);
    // The same test as in DrawNow, so a point state is warmed up by the path its later draws will
    // take.
    const bool quads = type == D3DPT_POINTLIST && !Dialect().geometryShaders;
    SetupVertexInput(streamVertices_, at, stride, quads);
    // Switched on just around the draw, because left on it would suppress later drawing and clears
    // as well.
    glEnable(GL_RASTERIZER_DISCARD);
    if (quads)
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, 1);
    else
        glDrawArrays(Primitive(type), 0, static_cast<GLsizei>(count));
    glDisable(GL_RASTERIZER_DISCARD);
    D3D8GL_CHECK("a warm-up draw");
    return D3D_OK;
}

// Describes the bound index buffer with its CPU-side memory and the base vertex. Without a buffer
// the default binding is returned.
d3d8front::IndexBinding GlDevice::BoundIndexMemory() const {
    d3d8front::IndexBinding binding;
    if (const GlIndexBuffer* ib = IndexBuffer()) {
        binding = {true, ib->Format() == D3DFMT_INDEX32, ib->Length(), ib->Memory(), baseVertexIndex_};
    }
    return binding;
}

HRESULT GlDevice::Draw(const d3d8front::DrawCall& d) {
    if (!PrepareDraw(d.type)) return D3DERR_INVALIDCALL;
    if (!warmUp_) {
        const HRESULT hr = DrawNow(d);
        // Counts draws that succeeded; warm-up draws are left out.
        if (hr == D3D_OK) ++stats_.draws;
        return hr;
    }
    // The warm-up makes the draw for real, of its first primitive, with rasterisation
    // discarded: the driver's vertex code depends on more than the state key (on how and from
    // where the vertices are fetched, at the least), so only the draw's own path, with its own
    // buffers, compiles the code the show's draws will find.
    d3d8front::DrawCall first = d;
    // Enough vertices for one primitive. A draw with fewer keeps its own count through the min
    // below.
    const UINT corners = d.type == D3DPT_POINTLIST ? 1 : d.type == D3DPT_LINELIST || d.type == D3DPT_LINESTRIP ? 2 : 3;
    first.count = std::min(d.count, corners);
    glEnable(GL_RASTERIZER_DISCARD);
    const HRESULT hr = DrawNow(first);
    glDisable(GL_RASTERIZER_DISCARD);
    return hr;
}

HRESULT GlDevice::DrawNow(const d3d8front::DrawCall& d) {
    using Source = d3d8front::DrawCall::Source;
    const GlDialect& dialect = Dialect();
    // Tested before flat shading, so points take this path whatever the shade mode.
    if (d.type == D3DPT_POINTLIST && !dialect.geometryShaders) return DrawPointsAsQuads(d);
    // A point has a single vertex and so no question of which one supplies the colour.
    if (key_.flatShading && !dialect.provokingVertex && d.type != D3DPT_POINTLIST) return DrawFlatRebuilt(d);
    const GLenum primitive = Primitive(d.type);
    const GLsizei count = static_cast<GLsizei>(d.count);
    const GLenum indexType = d.wideIndices ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    const std::size_t indexSize = d.wideIndices ? 4 : 2;
    switch (d.source) {
        case Source::Buffers:
            // The base is 0 and the start goes into the draw call, so draws from different parts
            // of a buffer share one vertex array.
            SetupVertexInput(StreamBuffer()->GlName(), 0, streams_[0].stride);
            glDrawArrays(primitive, static_cast<GLint>(d.start), count);
            break;
        case Source::IndexedBuffers:
            if (dialect.baseVertexDraws) {
                // The base vertex goes into the draw call, so one layout serves every base. In the
                // other branch each base is a layout of its own: base 100 with a stride of 32
                // starts at byte 3200.
                SetupVertexInput(StreamBuffer()->GlName(), 0, streams_[0].stride);
                // Must follow SetupVertexInput: the index binding is stored in the vertex array
                // bound there.
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, IndexBuffer()->GlName());
                glDrawElementsBaseVertex(primitive, count, indexType,
                                         reinterpret_cast<const void*>(d.start * indexSize),
                                         static_cast<GLint>(baseVertexIndex_));
            } else {
                // The attribute pointers start at the base vertex instead: the same vertices.
                SetupVertexInput(StreamBuffer()->GlName(),
                                 static_cast<std::size_t>(baseVertexIndex_) * streams_[0].stride, streams_[0].stride);
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, IndexBuffer()->GlName());
                glDrawElements(primitive, count, indexType, reinterpret_cast<const void*>(d.start * indexSize));
            }
            break;
        case Source::Memory: {
            gl_.BindVertexArray(vao_);
            const std::size_t at = StreamUpload(streamVertices_, streamVertexHead_, kStreamVertexBytes, d.vertices,
                                                static_cast<std::size_t>(d.count) * d.stride, GL_ARRAY_BUFFER);
            // The upload's offset becomes the base of the layout, so the draw itself starts at
            // vertex 0.
            SetupVertexInput(streamVertices_, at, d.stride);
            glDrawArrays(primitive, 0, count);
            break;
        }
        case Source::IndexedMemory: {
            gl_.BindVertexArray(vao_);
            // Vertices minIndex .. minIndex + vertexCount - 1 are the ones the indices may name.
            const std::size_t vertexBytes = static_cast<std::size_t>(d.minIndex + d.vertexCount) * d.stride;
            // Vertices before minIndex are uploaded too, so the indices need no adjusting:
            // minIndex 10 with 20 vertices sends 30.
            const std::size_t at = StreamUpload(streamVertices_, streamVertexHead_, kStreamVertexBytes, d.vertices,
                                                vertexBytes, GL_ARRAY_BUFFER);
            SetupVertexInput(streamVertices_, at, d.stride);
            // Uploaded after the layout is in place, so the index buffer is bound into the vertex
            // array the draw uses.
            const std::size_t indexAt =
                StreamUpload(streamIndices_, streamIndexHead_, kStreamIndexBytes, d.indices,
                             static_cast<std::size_t>(d.count) * indexSize, GL_ELEMENT_ARRAY_BUFFER);
            glDrawElements(primitive, count, indexType, reinterpret_cast<const void*>(indexAt));
            break;
        }
    }
    D3D8GL_CHECK("a draw");
    return D3D_OK;
}

namespace {

// Element i of a draw: the vertex it names, before any base vertex.
struct Elements {
    const std::uint8_t* indices = nullptr;  // null: vertices first, first + 1, ...
    bool wide = false;
    // Used only without indices. For indexed draws the caller moves the index pointer to the first
    // element instead.
    UINT first = 0;
    std::uint32_t operator[](UINT i) const {
        if (!indices) return first + i;
        if (wide) {
            std::uint32_t v;
            // Copied by memcpy because a caller's index memory need not be aligned for direct
            // reads.
            std::memcpy(&v, indices + std::size_t(i) * 4, 4);
            return v;
        }
        std::uint16_t v;
        std::memcpy(&v, indices + std::size_t(i) * 2, 2);
        return v;
    }
};

}  // namespace

// Points as instances of a four-corner strip (GenerateProgram): each point's attributes advance
// once per instance, so an indexed draw first gathers its points in index order.
HRESULT GlDevice::DrawPointsAsQuads(const d3d8front::DrawCall& d) {
    using Source = d3d8front::DrawCall::Source;
    gl_.BindVertexArray(vao_);
    const bool memory = d.source == Source::Memory || d.source == Source::IndexedMemory;
    const UINT stride = memory ? d.stride : streams_[0].stride;
    switch (d.source) {
        case Source::Buffers:
            // Per-instance attributes start at instance 0, so the first point is put into the base
            // offset: start 10 with a stride of 32 begins at byte 320.
            SetupVertexInput(StreamBuffer()->GlName(), static_cast<std::size_t>(d.start) * stride, stride, true);
            break;
        case Source::Memory: {
            const std::size_t at = StreamUpload(streamVertices_, streamVertexHead_, kStreamVertexBytes, d.vertices,
                                                static_cast<std::size_t>(d.count) * stride, GL_ARRAY_BUFFER);
            SetupVertexInput(streamVertices_, at, stride, true);
            break;
        }
        case Source::IndexedBuffers:
        case Source::IndexedMemory: {
            // Gathering reads the buffers' CPU-side copies, so nothing has to be fetched back from
            // GL.
            const std::uint8_t* vertices;
            std::size_t available;
            Elements elements;
            elements.wide = d.wideIndices;
            if (d.source == Source::IndexedBuffers) {
                const std::size_t skip = static_cast<std::size_t>(baseVertexIndex_) * stride;
                const std::size_t length = StreamBuffer()->Length();
                // The min keeps the pointer inside the buffer even if the base vertex lies past
                // its end; available is then 0.
                vertices = StreamBuffer()->Memory() + std::min(skip, length);
                // Whole vertices left after the base. A length of 320 bytes with a stride of 32
                // and base vertex 4 skips 128 bytes and leaves 6.
                available = stride > 0 && skip < length ? (length - skip) / stride : 0;
                elements.indices =
                    IndexBuffer()->Memory() + static_cast<std::size_t>(d.start) * (d.wideIndices ? 4 : 2);
            } else {
                vertices = static_cast<const std::uint8_t*>(d.vertices);
                // Indices count from the start of the caller's array, so the vertices before
                // minIndex belong to the total.
                available = static_cast<std::size_t>(d.minIndex) + d.vertexCount;
                elements.indices = static_cast<const std::uint8_t*>(d.indices);
            }
            // An index past the vertices reads as a zero vertex, as robust GL reads one.
            gathered_.assign(static_cast<std::size_t>(d.count) * stride, 0);
            for (UINT i = 0; i < d.count; ++i) {
                const std::uint32_t e = elements[i];
                if (e < available)
                    std::memcpy(&gathered_[std::size_t(i) * stride], vertices + std::size_t(e) * stride, stride);
            }
            const std::size_t at = StreamUpload(streamVertices_, streamVertexHead_, kStreamVertexBytes,
                                                gathered_.data(), gathered_.size(), GL_ARRAY_BUFFER);
            SetupVertexInput(streamVertices_, at, stride, true);
            break;
        }
    }
    // Four corners for each instance, and one instance for each point.
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(d.count));
    D3D8GL_CHECK("a draw of points");
    return D3D_OK;
}

// Flat shading where GL takes the last vertex's colours. Triangles become a list whose every
// triangle names, last, the vertex the device takes them from (the first of each; the second of
// a fan's), rotated so its winding stays. A line reversed would rasterise its ends differently,
// so each line is copied out instead, its second vertex given the first one's colours.
HRESULT GlDevice::DrawFlatRebuilt(const d3d8front::DrawCall& d) {
    using Source = d3d8front::DrawCall::Source;
    gl_.BindVertexArray(vao_);
    const bool memory = d.source == Source::Memory || d.source == Source::IndexedMemory;
    const UINT stride = memory ? d.stride : streams_[0].stride;
    Elements e;
    e.wide = d.wideIndices;
    // Lines are copied and drawn without indices. Triangles further down keep their vertices and
    // only get a new index list.
    if (d.type == D3DPT_LINELIST || d.type == D3DPT_LINESTRIP) {
        const std::uint8_t* vertices = nullptr;
        std::size_t available = 0;
        switch (d.source) {
            case Source::Buffers:
            case Source::IndexedBuffers: {
                const std::size_t skip =
                    d.source == Source::Buffers ? 0 : static_cast<std::size_t>(baseVertexIndex_) * stride;
                const std::size_t length = StreamBuffer()->Length();
                vertices = StreamBuffer()->Memory() + std::min(skip, length);
                available = stride > 0 && skip < length ? (length - skip) / stride : 0;
                if (d.source == Source::Buffers)
                    e.first = d.start;
                else
                    e.indices = IndexBuffer()->Memory() + static_cast<std::size_t>(d.start) * (d.wideIndices ? 4 : 2);
                break;
            }
            case Source::Memory:
            case Source::IndexedMemory:
                vertices = static_cast<const std::uint8_t*>(d.vertices);
                // Unindexed memory holds exactly the vertices drawn. Indexed memory reaches up to
                // the last vertex the indices may name.
                available = d.source == Source::Memory ? d.count : static_cast<std::size_t>(d.minIndex) + d.vertexCount;
                if (d.source == Source::IndexedMemory) e.indices = static_cast<const std::uint8_t*>(d.indices);
                break;
        }
        const D3DFvfLayout layout = D3DFvfLayoutOf(vertexShader_);
        // Six vertices make 3 lines as a list and 5 lines as a strip.
        const UINT lines = d.type == D3DPT_LINELIST ? d.count / 2 : d.count - 1;
        gathered_.assign(static_cast<std::size_t>(lines) * 2 * stride, 0);
        for (UINT l = 0; l < lines; ++l) {
            const UINT first = d.type == D3DPT_LINELIST ? 2 * l : l;
            std::uint8_t* out = &gathered_[std::size_t(l) * 2 * stride];
            for (UINT k = 0; k < 2; ++k) {
                const std::uint32_t v = e[first + k];
                // An index past the available vertices leaves the zeros from assign in place.
                if (v < available) std::memcpy(out + k * stride, vertices + std::size_t(v) * stride, stride);
            }
            for (const int offset : {layout.diffuse, layout.specular}) {
                // Both ends now have the same colours, so it no longer matters which one GL takes
                // them from. Position and texture coordinates of the second vertex stay its own.
                if (offset >= 0) std::memcpy(out + stride + offset, out + offset, 4);
            }
        }
        if (lines > 0) {
            const std::size_t at = StreamUpload(streamVertices_, streamVertexHead_, kStreamVertexBytes,
                                                gathered_.data(), gathered_.size(), GL_ARRAY_BUFFER);
            SetupVertexInput(streamVertices_, at, stride);
            // A strip is drawn as separate lines too, since an inner vertex needs one colour as
            // the end of a line and another as the start of the next.
            glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(lines * 2));
        }
        D3D8GL_CHECK("a flat-shaded draw of lines");
        return D3D_OK;
    }
    switch (d.source) {
        case Source::Buffers:
            SetupVertexInput(StreamBuffer()->GlName(), 0, stride);
            // The layout starts at vertex 0, so the draw's start goes into the generated indices.
            e.first = d.start;
            break;
        case Source::IndexedBuffers:
            // The base vertex is part of the layout here, so the rebuilt indices stay relative to
            // it, like the original ones.
            SetupVertexInput(StreamBuffer()->GlName(), static_cast<std::size_t>(baseVertexIndex_) * stride, stride);
            e.indices = IndexBuffer()->Memory() + static_cast<std::size_t>(d.start) * (d.wideIndices ? 4 : 2);
            break;
        case Source::Memory:
        case Source::IndexedMemory: {
            const UINT vertexCount = d.source == Source::Memory ? d.count : d.minIndex + d.vertexCount;
            const std::size_t at = StreamUpload(streamVertices_, streamVertexHead_, kStreamVertexBytes, d.vertices,
                                                static_cast<std::size_t>(vertexCount) * stride, GL_ARRAY_BUFFER);
            SetupVertexInput(streamVertices_, at, stride);
            if (d.source == Source::IndexedMemory) e.indices = static_cast<const std::uint8_t*>(d.indices);
            break;
        }
    }
    // 32-bit whatever the width of the original indices, so the start of a large buffer cannot
    // overflow them. A strip of 5 vertices gives 3 triangles and 9 indices.
    std::vector<std::uint32_t> list;
    const UINT n = d.count;
    switch (d.type) {
        case D3DPT_TRIANGLELIST:
            // Triangle 0, 1, 2 becomes 1, 2, 0. Vertices left over at the end are dropped: 7
            // vertices give two triangles.
            for (UINT t = 0; t + 2 < n; t += 3) list.insert(list.end(), {e[t + 1], e[t + 2], e[t]});
            break;
        case D3DPT_TRIANGLESTRIP:
            // Odd triangles of a strip run t + 1, t, t + 2 to keep the strip's winding.
            for (UINT t = 0; t + 2 < n; ++t) {
                // Triangle 0 becomes 1, 2, 0. Triangle 1, which runs 2, 1, 3, becomes 3, 2, 1: the
                // same cycle, now ending on vertex 1.
                if (t % 2 == 0)
                    list.insert(list.end(), {e[t + 1], e[t + 2], e[t]});
                else
                    list.insert(list.end(), {e[t + 2], e[t + 1], e[t]});
            }
            break;
        case D3DPT_TRIANGLEFAN:
            // The first fan triangle 0, 1, 2 becomes 2, 0, 1, which ends on its second vertex and
            // keeps the cycle.
            for (UINT t = 0; t + 2 < n; ++t) list.insert(list.end(), {e[t + 2], e[0], e[t + 1]});
            break;
        default: break;  // lines above; points never come here
    }
    if (!list.empty()) {
        // Comes after SetupVertexInput, which may have bound the vertex buffer's own array; the
        // index buffer has to be bound into that one.
        const std::size_t at = StreamUpload(streamIndices_, streamIndexHead_, kStreamIndexBytes, list.data(),
                                            list.size() * sizeof list[0], GL_ELEMENT_ARRAY_BUFFER);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(list.size()), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(at));
    }
    D3D8GL_CHECK("a flat-shaded draw");
    return D3D_OK;
}

}  // namespace d3d8gl
