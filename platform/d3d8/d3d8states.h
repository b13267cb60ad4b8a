#pragma once
// Every render state and texture stage state of the device, once: its name, the value a new
// device starts with, and what the OpenGL device does with it. The defaults, the OpenGL
// device's groups of derived state, the recorder's names and the start-up rehearsal's save list
// all read these tables. Not part of the original API.
#include "platform/d3d8/d3d8types.h"

#include <array>
#include <bit>

namespace d3d8front {

// The part of the OpenGL device's derived state a state feeds (GlDevice.h's dirty groups).
enum class GlFeeds : unsigned char {
    Nothing,  // stored and read back, not drawn with
    Program,  // the fixed-function program
    Block,    // the uniform block: colours, references, point sizes
    Raster,   // depth, blending, culling, stencil, write masks
    Sampler,  // filtering and addressing of the stage
};

// Where a state's first value comes from.
enum class FirstValue : unsigned char {
    Table,             // `first` (for stage states: stage 0's; `others` for the other stages)
    AutoDepthStencil,  // D3DZB_TRUE exactly when the device made its own depth-stencil surface
    MaxPointSize,      // the device's largest point size (caps), as a float
    StageNumber,       // the stage's own number
};

// Which state blocks of a half of the pipeline (D3DSBT_PIXELSTATE, D3DSBT_VERTEXSTATE) hold a
// state; D3DSBT_ALL holds every state.
enum StateHalves : unsigned char {
    kNeitherHalf = 0,
    kPixelHalf = 1,
    kVertexHalf = 2,
    kPixelAndVertex = kPixelHalf | kVertexHalf,
};

struct RenderStateInfo {
    D3DRENDERSTATETYPE state;
    const char* name;  // without the D3DRS_ prefix
    DWORD first;       // the documented default; 0 where none is documented
    StateHalves halves;
    GlFeeds gl;
    // Set for a state the OpenGL device draws only at one value (`glDraws`): what it reports,
    // once, when the state is set to another.
    const char* glUnsupported = nullptr;
    DWORD glDraws = 0;
    FirstValue from = FirstValue::Table;
};

inline constexpr DWORD StateFloat(float value) { return std::bit_cast<DWORD>(value); }

// In the order of their values; the numbers in between name no state.
inline constexpr RenderStateInfo kRenderStates[] = {
    {D3DRS_ZENABLE, "ZENABLE", D3DZB_TRUE, kPixelHalf, GlFeeds::Raster, nullptr, 0, FirstValue::AutoDepthStencil},
    {D3DRS_FILLMODE, "FILLMODE", D3DFILL_SOLID, kPixelHalf, GlFeeds::Nothing, "point and wireframe fill modes",
     D3DFILL_SOLID},
    {D3DRS_SHADEMODE, "SHADEMODE", D3DSHADE_GOURAUD, kPixelHalf, GlFeeds::Program},
    {D3DRS_LINEPATTERN, "LINEPATTERN", 0, kPixelHalf, GlFeeds::Nothing},
    {D3DRS_ZWRITEENABLE, "ZWRITEENABLE", TRUE, kPixelHalf, GlFeeds::Raster},
    {D3DRS_ALPHATESTENABLE, "ALPHATESTENABLE", FALSE, kPixelHalf, GlFeeds::Program},
    {D3DRS_LASTPIXEL, "LASTPIXEL", TRUE, kPixelHalf, GlFeeds::Nothing},
    {D3DRS_SRCBLEND, "SRCBLEND", D3DBLEND_ONE, kPixelHalf, GlFeeds::Raster},
    {D3DRS_DESTBLEND, "DESTBLEND", D3DBLEND_ZERO, kPixelHalf, GlFeeds::Raster},
    {D3DRS_CULLMODE, "CULLMODE", D3DCULL_CCW, kVertexHalf, GlFeeds::Raster},
    {D3DRS_ZFUNC, "ZFUNC", D3DCMP_LESSEQUAL, kPixelHalf, GlFeeds::Raster},
    {D3DRS_ALPHAREF, "ALPHAREF", 0, kPixelHalf, GlFeeds::Block},
    {D3DRS_ALPHAFUNC, "ALPHAFUNC", D3DCMP_ALWAYS, kPixelHalf, GlFeeds::Program},
    {D3DRS_DITHERENABLE, "DITHERENABLE", FALSE, kPixelHalf, GlFeeds::Nothing},
    {D3DRS_ALPHABLENDENABLE, "ALPHABLENDENABLE", FALSE, kPixelHalf, GlFeeds::Raster},
    {D3DRS_FOGENABLE, "FOGENABLE", FALSE, kVertexHalf, GlFeeds::Nothing, "fog", FALSE},
    {D3DRS_SPECULARENABLE, "SPECULARENABLE", FALSE, kVertexHalf, GlFeeds::Program},
    {D3DRS_ZVISIBLE, "ZVISIBLE", 0, kPixelHalf, GlFeeds::Nothing},
    {D3DRS_FOGCOLOR, "FOGCOLOR", 0, kVertexHalf, GlFeeds::Nothing},
    {D3DRS_FOGTABLEMODE, "FOGTABLEMODE", D3DFOG_NONE, kVertexHalf, GlFeeds::Nothing},
    {D3DRS_FOGSTART, "FOGSTART", StateFloat(0.0f), kPixelAndVertex, GlFeeds::Nothing},
    {D3DRS_FOGEND, "FOGEND", StateFloat(1.0f), kPixelAndVertex, GlFeeds::Nothing},
    {D3DRS_FOGDENSITY, "FOGDENSITY", StateFloat(1.0f), kPixelAndVertex, GlFeeds::Nothing},
    {D3DRS_EDGEANTIALIAS, "EDGEANTIALIAS", 0, kPixelHalf, GlFeeds::Nothing},
    {D3DRS_ZBIAS, "ZBIAS", 0, kPixelHalf, GlFeeds::Nothing},
    {D3DRS_RANGEFOGENABLE, "RANGEFOGENABLE", 0, kVertexHalf, GlFeeds::Nothing},
    {D3DRS_STENCILENABLE, "STENCILENABLE", FALSE, kPixelHalf, GlFeeds::Raster},
    {D3DRS_STENCILFAIL, "STENCILFAIL", D3DSTENCILOP_KEEP, kPixelHalf, GlFeeds::Raster},
    {D3DRS_STENCILZFAIL, "STENCILZFAIL", D3DSTENCILOP_KEEP, kPixelHalf, GlFeeds::Raster},
    {D3DRS_STENCILPASS, "STENCILPASS", D3DSTENCILOP_KEEP, kPixelHalf, GlFeeds::Raster},
    {D3DRS_STENCILFUNC, "STENCILFUNC", D3DCMP_ALWAYS, kPixelHalf, GlFeeds::Raster},
    {D3DRS_STENCILREF, "STENCILREF", 0, kPixelHalf, GlFeeds::Raster},
    {D3DRS_STENCILMASK, "STENCILMASK", 0xFFFFFFFFu, kPixelHalf, GlFeeds::Raster},
    {D3DRS_STENCILWRITEMASK, "STENCILWRITEMASK", 0xFFFFFFFFu, kPixelHalf, GlFeeds::Raster},
    {D3DRS_TEXTUREFACTOR, "TEXTUREFACTOR", 0xFFFFFFFFu, kPixelHalf, GlFeeds::Block},
    {D3DRS_WRAP0, "WRAP0", 0, kPixelHalf, GlFeeds::Nothing},
    {D3DRS_WRAP1, "WRAP1", 0, kPixelHalf, GlFeeds::Nothing},
    {D3DRS_WRAP2, "WRAP2", 0, kPixelHalf, GlFeeds::Nothing},
    {D3DRS_WRAP3, "WRAP3", 0, kPixelHalf, GlFeeds::Nothing},
    {D3DRS_WRAP4, "WRAP4", 0, kPixelHalf, GlFeeds::Nothing},
    {D3DRS_WRAP5, "WRAP5", 0, kPixelHalf, GlFeeds::Nothing},
    {D3DRS_WRAP6, "WRAP6", 0, kPixelHalf, GlFeeds::Nothing},
    {D3DRS_WRAP7, "WRAP7", 0, kPixelHalf, GlFeeds::Nothing},
    {D3DRS_CLIPPING, "CLIPPING", TRUE, kVertexHalf, GlFeeds::Nothing},
    {D3DRS_LIGHTING, "LIGHTING", TRUE, kVertexHalf, GlFeeds::Program},
    {D3DRS_AMBIENT, "AMBIENT", 0, kVertexHalf, GlFeeds::Block},
    {D3DRS_FOGVERTEXMODE, "FOGVERTEXMODE", D3DFOG_NONE, kVertexHalf, GlFeeds::Nothing},
    {D3DRS_COLORVERTEX, "COLORVERTEX", TRUE, kVertexHalf, GlFeeds::Program},
    {D3DRS_LOCALVIEWER, "LOCALVIEWER", TRUE, kVertexHalf, GlFeeds::Program},
    {D3DRS_NORMALIZENORMALS, "NORMALIZENORMALS", FALSE, kVertexHalf, GlFeeds::Program},
    {D3DRS_DIFFUSEMATERIALSOURCE, "DIFFUSEMATERIALSOURCE", D3DMCS_COLOR1, kVertexHalf, GlFeeds::Program},
    {D3DRS_SPECULARMATERIALSOURCE, "SPECULARMATERIALSOURCE", D3DMCS_COLOR2, kVertexHalf, GlFeeds::Program},
    {D3DRS_AMBIENTMATERIALSOURCE, "AMBIENTMATERIALSOURCE", D3DMCS_MATERIAL, kVertexHalf, GlFeeds::Program},
    {D3DRS_EMISSIVEMATERIALSOURCE, "EMISSIVEMATERIALSOURCE", D3DMCS_MATERIAL, kVertexHalf, GlFeeds::Program},
    {D3DRS_VERTEXBLEND, "VERTEXBLEND", D3DVBF_DISABLE, kVertexHalf, GlFeeds::Nothing, "vertex blending",
     D3DVBF_DISABLE},
    {D3DRS_CLIPPLANEENABLE, "CLIPPLANEENABLE", 0, kVertexHalf, GlFeeds::Nothing},
    {D3DRS_SOFTWAREVERTEXPROCESSING, "SOFTWAREVERTEXPROCESSING", 0, kVertexHalf, GlFeeds::Nothing},
    {D3DRS_POINTSIZE, "POINTSIZE", StateFloat(1.0f), kVertexHalf, GlFeeds::Block},
    // 0 in this API's generation; the next one raised it to 1.
    {D3DRS_POINTSIZE_MIN, "POINTSIZE_MIN", StateFloat(0.0f), kVertexHalf, GlFeeds::Block},
    {D3DRS_POINTSPRITEENABLE, "POINTSPRITEENABLE", FALSE, kVertexHalf, GlFeeds::Program},
    {D3DRS_POINTSCALEENABLE, "POINTSCALEENABLE", FALSE, kVertexHalf, GlFeeds::Program},
    {D3DRS_POINTSCALE_A, "POINTSCALE_A", StateFloat(1.0f), kVertexHalf, GlFeeds::Block},
    {D3DRS_POINTSCALE_B, "POINTSCALE_B", StateFloat(0.0f), kVertexHalf, GlFeeds::Block},
    {D3DRS_POINTSCALE_C, "POINTSCALE_C", StateFloat(0.0f), kVertexHalf, GlFeeds::Block},
    {D3DRS_MULTISAMPLEANTIALIAS, "MULTISAMPLEANTIALIAS", TRUE, kVertexHalf, GlFeeds::Raster},
    {D3DRS_MULTISAMPLEMASK, "MULTISAMPLEMASK", 0xFFFFFFFFu, kVertexHalf, GlFeeds::Nothing},
    {D3DRS_PATCHEDGESTYLE, "PATCHEDGESTYLE", 0, kVertexHalf, GlFeeds::Nothing},
    {D3DRS_PATCHSEGMENTS, "PATCHSEGMENTS", StateFloat(1.0f), kVertexHalf, GlFeeds::Nothing},
    {D3DRS_DEBUGMONITORTOKEN, "DEBUGMONITORTOKEN", 0, kNeitherHalf, GlFeeds::Nothing},
    {D3DRS_POINTSIZE_MAX, "POINTSIZE_MAX", 0, kVertexHalf, GlFeeds::Block, nullptr, 0, FirstValue::MaxPointSize},
    {D3DRS_INDEXEDVERTEXBLENDENABLE, "INDEXEDVERTEXBLENDENABLE", FALSE, kVertexHalf, GlFeeds::Nothing},
    {D3DRS_COLORWRITEENABLE, "COLORWRITEENABLE", 0xF, kPixelHalf, GlFeeds::Raster},
    {D3DRS_TWEENFACTOR, "TWEENFACTOR", 0, kVertexHalf, GlFeeds::Nothing},
    {D3DRS_BLENDOP, "BLENDOP", D3DBLENDOP_ADD, kPixelHalf, GlFeeds::Raster},
    {D3DRS_POSITIONORDER, "POSITIONORDER", 0, kVertexHalf, GlFeeds::Nothing},
    {D3DRS_NORMALORDER, "NORMALORDER", 0, kVertexHalf, GlFeeds::Nothing},
};

struct StageStateInfo {
    D3DTEXTURESTAGESTATETYPE type;
    const char* name;  // without the D3DTSS_ prefix
    DWORD first;       // stage 0's default
    DWORD others;      // the other stages'
    StateHalves halves;
    GlFeeds gl;
    FirstValue from = FirstValue::Table;
};

// In the order of their values (12 names no state in this API's generation).
inline constexpr StageStateInfo kStageStates[] = {
    {D3DTSS_COLOROP, "COLOROP", D3DTOP_MODULATE, D3DTOP_DISABLE, kPixelHalf, GlFeeds::Program},
    {D3DTSS_COLORARG1, "COLORARG1", D3DTA_TEXTURE, D3DTA_TEXTURE, kPixelHalf, GlFeeds::Program},
    {D3DTSS_COLORARG2, "COLORARG2", D3DTA_CURRENT, D3DTA_CURRENT, kPixelHalf, GlFeeds::Program},
    {D3DTSS_ALPHAOP, "ALPHAOP", D3DTOP_SELECTARG1, D3DTOP_DISABLE, kPixelHalf, GlFeeds::Program},
    {D3DTSS_ALPHAARG1, "ALPHAARG1", D3DTA_TEXTURE, D3DTA_TEXTURE, kPixelHalf, GlFeeds::Program},
    {D3DTSS_ALPHAARG2, "ALPHAARG2", D3DTA_CURRENT, D3DTA_CURRENT, kPixelHalf, GlFeeds::Program},
    // Bump mapping is not drawn.
    {D3DTSS_BUMPENVMAT00, "BUMPENVMAT00", 0, 0, kPixelHalf, GlFeeds::Nothing},
    {D3DTSS_BUMPENVMAT01, "BUMPENVMAT01", 0, 0, kPixelHalf, GlFeeds::Nothing},
    {D3DTSS_BUMPENVMAT10, "BUMPENVMAT10", 0, 0, kPixelHalf, GlFeeds::Nothing},
    {D3DTSS_BUMPENVMAT11, "BUMPENVMAT11", 0, 0, kPixelHalf, GlFeeds::Nothing},
    {D3DTSS_TEXCOORDINDEX, "TEXCOORDINDEX", 0, 0, kPixelAndVertex, GlFeeds::Program, FirstValue::StageNumber},
    {D3DTSS_ADDRESSU, "ADDRESSU", D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, kPixelHalf, GlFeeds::Sampler},
    {D3DTSS_ADDRESSV, "ADDRESSV", D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, kPixelHalf, GlFeeds::Sampler},
    {D3DTSS_BORDERCOLOR, "BORDERCOLOR", 0, 0, kPixelHalf, GlFeeds::Sampler},
    {D3DTSS_MAGFILTER, "MAGFILTER", D3DTEXF_POINT, D3DTEXF_POINT, kPixelHalf, GlFeeds::Sampler},
    {D3DTSS_MINFILTER, "MINFILTER", D3DTEXF_POINT, D3DTEXF_POINT, kPixelHalf, GlFeeds::Sampler},
    {D3DTSS_MIPFILTER, "MIPFILTER", D3DTEXF_NONE, D3DTEXF_NONE, kPixelHalf, GlFeeds::Sampler},
    {D3DTSS_MIPMAPLODBIAS, "MIPMAPLODBIAS", 0, 0, kPixelHalf, GlFeeds::Sampler},
    {D3DTSS_MAXMIPLEVEL, "MAXMIPLEVEL", 0, 0, kPixelHalf, GlFeeds::Sampler},
    {D3DTSS_MAXANISOTROPY, "MAXANISOTROPY", 1, 1, kPixelHalf, GlFeeds::Sampler},
    {D3DTSS_BUMPENVLSCALE, "BUMPENVLSCALE", 0, 0, kPixelHalf, GlFeeds::Nothing},
    {D3DTSS_BUMPENVLOFFSET, "BUMPENVLOFFSET", 0, 0, kPixelHalf, GlFeeds::Nothing},
    {D3DTSS_TEXTURETRANSFORMFLAGS, "TEXTURETRANSFORMFLAGS", D3DTTFF_DISABLE, D3DTTFF_DISABLE, kPixelAndVertex,
     GlFeeds::Program},
    {D3DTSS_ADDRESSW, "ADDRESSW", D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, kPixelHalf, GlFeeds::Sampler},
    {D3DTSS_COLORARG0, "COLORARG0", D3DTA_CURRENT, D3DTA_CURRENT, kPixelHalf, GlFeeds::Program},
    {D3DTSS_ALPHAARG0, "ALPHAARG0", D3DTA_CURRENT, D3DTA_CURRENT, kPixelHalf, GlFeeds::Program},
    {D3DTSS_RESULTARG, "RESULTARG", D3DTA_CURRENT, D3DTA_CURRENT, kPixelHalf, GlFeeds::Program},
};

// The tables by value: the row of a state, or null for a number that names none.
namespace detail {
template <class Info, std::size_t N, class Key>
constexpr std::array<const Info*, N> IndexByValue(const auto& table, Key Info::*key) {
    std::array<const Info*, N> index{};
    for (const Info& row : table) index[row.*key] = &row;
    return index;
}
inline constexpr auto kRenderStateIndex =
    IndexByValue<RenderStateInfo, D3DRS_STATE_COUNT>(kRenderStates, &RenderStateInfo::state);
inline constexpr auto kStageStateIndex =
    IndexByValue<StageStateInfo, D3DTSS_STATE_COUNT>(kStageStates, &StageStateInfo::type);
}  // namespace detail

constexpr const RenderStateInfo* RenderStateInfoOf(DWORD state) {
    return state < D3DRS_STATE_COUNT ? detail::kRenderStateIndex[state] : nullptr;
}
constexpr const StageStateInfo* StageStateInfoOf(DWORD type) {
    return type < D3DTSS_STATE_COUNT ? detail::kStageStateIndex[type] : nullptr;
}

}  // namespace d3d8front
