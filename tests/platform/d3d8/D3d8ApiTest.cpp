// The records must have the platform's layouts (the engine copies and compares them whole),
// and the values the ones the original platform documents.
#include <gtest/gtest.h>

#include <cstddef>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/d3d8format.h"
#include "platform/d3d8/d3d8front.h"
#include "platform/d3d8/d3d8states.h"

// Checked when compiling, so a changed field stops the build before anything can copy a record
// with the wrong size.
static_assert(sizeof(D3DCOLORVALUE) == 16);
static_assert(sizeof(D3DVECTOR) == 12);
static_assert(sizeof(D3DMATRIX) == 64);
// Four colours of 16 bytes and one float for the power: 4 * 16 + 4 = 68.
static_assert(sizeof(D3DMATERIAL8) == 68);
static_assert(sizeof(D3DLIGHT8) == 104);
// The type takes 4 bytes and the three colours 48, which puts Position at 52; its 12 bytes lead to
// Direction at 64. Equal total sizes would not reveal two swapped fields, so offsets are checked
// as well.
static_assert(offsetof(D3DLIGHT8, Position) == 52 && offsetof(D3DLIGHT8, Direction) == 64);
static_assert(offsetof(D3DLIGHT8, Range) == 76 && offsetof(D3DLIGHT8, Theta) == 96 && offsetof(D3DLIGHT8, Phi) == 100);
static_assert(sizeof(D3DVERTEXBUFFER_DESC) == 24 && sizeof(D3DINDEXBUFFER_DESC) == 20);
static_assert(sizeof(D3DSURFACE_DESC) == 32 && sizeof(D3DDISPLAYMODE) == 16 && sizeof(D3DVIEWPORT8) == 24);
// Two text fields of 512 bytes each come before it.
static_assert(offsetof(D3DADAPTER_IDENTIFIER8, DriverVersion) == 1024);

// An error code has the top bit set, then a facility, then a code in the low 16 bits: 0x8876086C
// is facility 0x876 with code 0x86C. E_OUTOFMEMORY is a general system code and carries facility 7
// instead.
TEST(D3d8Api, ErrorCodesCarryTheDeviceFacility) {
    struct Case {
        const char* name;
        HRESULT value;
        DWORD expected;
    };
    const Case cases[] = {
        {"INVALIDCALL", D3DERR_INVALIDCALL, 0x8876086Cu},
        {"NOTAVAILABLE", D3DERR_NOTAVAILABLE, 0x8876086Au},
        {"OUTOFVIDEOMEMORY", D3DERR_OUTOFVIDEOMEMORY, 0x8876017Cu},
        {"DEVICELOST", D3DERR_DEVICELOST, 0x88760868u},
        {"NOTFOUND", D3DERR_NOTFOUND, 0x88760866u},
        {"WRONGTEXTUREFORMAT", D3DERR_WRONGTEXTUREFORMAT, 0x88760818u},
        {"E_OUTOFMEMORY", E_OUTOFMEMORY, 0x8007000Eu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // HRESULT is signed, so the failure codes are negative; the cast allows comparison with
        // the unsigned literals.
        EXPECT_EQ(static_cast<DWORD>(c.value), c.expected);
        EXPECT_TRUE(FAILED(c.value));
    }
}

TEST(D3d8Api, DerivedValues) {
    EXPECT_EQ(D3DTS_WORLDMATRIX(0), D3DTS_WORLD);
    // World matrices are numbered from 256, so index 255 is 511; texture matrices start at 16, so
    // stage 7 is 23.
    EXPECT_EQ(static_cast<DWORD>(D3DTS_WORLDMATRIX(255)), 511u);
    EXPECT_EQ(static_cast<DWORD>(D3DTS_TEXTURE(7)), 23u);
    // Four characters packed with the first in the lowest byte: 'D' is 0x44 and '1' is 0x31.
    EXPECT_EQ(static_cast<DWORD>(D3DFMT_DXT1), 0x31545844u);
    EXPECT_EQ(D3DCOLOR_ARGB(0x12, 0x34, 0x56, 0x78), 0x12345678u);
    EXPECT_EQ(D3DCOLOR_XRGB(1, 2, 3), 0xFF010203u);
    // The size of a coordinate set takes two bits from bit 16 upwards, so set 1 starts at bit 18.
    EXPECT_EQ(D3DFVF_TEXCOORDSIZE3(1), 0x00040000u);
}

// Offsets and strides are in bytes and follow from the order position, normal, diffuse, texture
// sets; -1 marks an absent field. In the last row position and normal take 24 bytes, the 3-float
// set 12 and the default 2-float set 8, giving 44.
TEST(D3d8Api, FvfLayouts) {
    struct Case {
        const char* name;
        DWORD fvf;
        int stride;
        int normal;
        int diffuse;
        int tex0;
    };
    const Case cases[] = {
        {"engine vertex 0x1458", 0x1458, 68, 20, 32, 36},
        {"XYZ|DIFFUSE|TEX1", D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, 24, -1, 12, 16},
        {"XYZRHW|DIFFUSE", D3DFVF_XYZRHW | D3DFVF_DIFFUSE, 20, -1, 16, -1},
        {"XYZ|NORMAL|TEX2 with a 3-float set 0", D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE3(0), 44,
         12, -1, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const D3DFvfLayout layout = D3DFvfLayoutOf(c.fvf);
        EXPECT_EQ(layout.stride, c.stride);
        EXPECT_EQ(layout.normal, c.normal);
        EXPECT_EQ(layout.diffuse, c.diffuse);
        EXPECT_EQ(layout.texCoord[0], c.tex0);
    }
}

// The state tables every device and the rehearsal read: one row per state, at its own value,
// and the defaults a new device gets are the rows' values.
TEST(D3d8Api, StateTablesHoldEachStateOnceAndGiveTheDefaults) {
    using namespace d3d8front;
    for (const RenderStateInfo& row : kRenderStates) {
        SCOPED_TRACE(row.name);
        // Compares addresses, so the loop must use references. If two rows had the same state, the
        // lookup could return only one of them and the other would fail here.
        EXPECT_EQ(RenderStateInfoOf(row.state), &row) << "one row per state";
        // A state OpenGL has no counterpart for must feed nothing, and the value it is drawn with
        // must be the table's default.
        if (row.glUnsupported) {
            EXPECT_EQ(row.gl, GlFeeds::Nothing);
            EXPECT_EQ(row.glDraws, row.first) << "a new device draws what it starts with";
        }
    }
    for (const StageStateInfo& row : kStageStates) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(StageStateInfoOf(row.type), &row);
    }
    // Gaps in the numbering and the first value past the end give null, so callers have to check
    // the lookup before using a row.
    EXPECT_EQ(RenderStateInfoOf(0), nullptr);
    EXPECT_EQ(RenderStateInfoOf(11), nullptr) << "not a state of this API's generation";
    EXPECT_EQ(RenderStateInfoOf(D3DRS_STATE_COUNT), nullptr);
    EXPECT_EQ(StageStateInfoOf(12), nullptr);

    // Two defaults are not fixed: depth testing follows EnableAutoDepthStencil and the largest
    // point size follows the device's caps.
    D3DPRESENT_PARAMETERS pp{};
    pp.EnableAutoDepthStencil = TRUE;
    D3DCAPS8 caps{};
    caps.MaxPointSize = 64.0f;
    DWORD states[D3DRS_STATE_COUNT];
    DefaultRenderStates(states, pp, caps);
    struct Case {
        D3DRENDERSTATETYPE state;
        DWORD value;
    };
    // Float states are stored as their bit pattern in a DWORD: 64.0 is 0x42800000, not 64.
    const Case cases[] = {
        {D3DRS_ZENABLE, D3DZB_TRUE},
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_POINTSIZE_MAX, FloatBits(64.0f)},
        {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
        {D3DRS_MULTISAMPLEANTIALIAS, TRUE},
        {D3DRS_COLORWRITEENABLE, 0xF},
        {D3DRS_WRAP0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(states[c.state], c.value) << RenderStateInfoOf(c.state)->name;
    // Refills the same array, so the second call must overwrite the earlier D3DZB_TRUE rather than
    // leave it.
    pp.EnableAutoDepthStencil = FALSE;
    DefaultRenderStates(states, pp, caps);
    EXPECT_EQ(states[D3DRS_ZENABLE], static_cast<DWORD>(D3DZB_FALSE));

    // Stage 0 starts by modulating and stage 3 starts switched off, while each stage reads the
    // coordinate set of its own number. Testing a stage other than 0 shows that the stage argument
    // is used.
    DWORD stage0[D3DTSS_STATE_COUNT], stage3[D3DTSS_STATE_COUNT];
    DefaultStageStates(0, stage0);
    DefaultStageStates(3, stage3);
    EXPECT_EQ(stage0[D3DTSS_COLOROP], static_cast<DWORD>(D3DTOP_MODULATE));
    EXPECT_EQ(stage3[D3DTSS_COLOROP], static_cast<DWORD>(D3DTOP_DISABLE));
    EXPECT_EQ(stage3[D3DTSS_TEXCOORDINDEX], 3u);
    EXPECT_EQ(stage3[D3DTSS_MAXANISOTROPY], 1u);
}
