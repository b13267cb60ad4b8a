/*
 * Supplies the device API's vocabulary: result codes, plain records passed between caller and
 * device, and the numbers that select formats, states and operations. The few functions are
 * constexpr helpers that pack or offset numbers, and they hold no state. State numbers index
 * tables directly, so the two STATE_COUNT constants must stay above the highest state. Some
 * constants are bits to be or'd, others are consecutive codes inside a field, and mixing the two
 * up gives a different valid value rather than an error.
 */
#pragma once
// Values and records of the Direct3D 8 device API, with the numbers the original platform
// documents: the engine passes them straight through, so a device reads exactly these.
//
// Enumerations are unscoped with a DWORD underlying type, as the platform's are 32-bit: the
// engine mixes them with DWORDs freely (SetRenderState takes a DWORD for every value), and any
// DWORD converts back to the enumeration without loss (a "pass any value through" rule of the
// engine relies on that).
#include "platform/win32/WinTypes.h"

// ---------------------------------------------------------------------------------------------
// Results. Device errors are 0x88760000 | code.

inline constexpr HRESULT D3D_OK = 0;

// ORs the code into the low 16 bits, so it must stay below 0x10000 or it would alter the 0x8876
// part. D3DERR_DEVICELOST is 2152 = 0x868, giving 0x88760868; the set top bit is what marks an
// HRESULT as a failure.
constexpr HRESULT MakeD3DError(DWORD code) { return static_cast<HRESULT>(0x88760000u | code); }

inline constexpr HRESULT D3DERR_WRONGTEXTUREFORMAT = MakeD3DError(2072);
inline constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = MakeD3DError(380);
inline constexpr HRESULT D3DERR_NOTFOUND = MakeD3DError(2150);
inline constexpr HRESULT D3DERR_MOREDATA = MakeD3DError(2151);
// The two loss codes ask for different reactions: DEVICELOST means wait, as a reset cannot succeed
// yet, while DEVICENOTRESET means the device can now be reset.
inline constexpr HRESULT D3DERR_DEVICELOST = MakeD3DError(2152);
inline constexpr HRESULT D3DERR_DEVICENOTRESET = MakeD3DError(2153);
inline constexpr HRESULT D3DERR_NOTAVAILABLE = MakeD3DError(2154);
inline constexpr HRESULT D3DERR_INVALIDDEVICE = MakeD3DError(2155);
inline constexpr HRESULT D3DERR_INVALIDCALL = MakeD3DError(2156);
inline constexpr HRESULT D3DERR_DRIVERINVALIDCALL = MakeD3DError(2157);

// ---------------------------------------------------------------------------------------------
// Colours: D3DCOLOR is 0xAARRGGBB; in memory (little-endian) the bytes are B, G, R, A.

using D3DCOLOR = DWORD;

// Each channel is cut to 8 bits, so an oversized value wraps instead of spilling into its
// neighbour: 256 becomes 0. (0x80, 0x10, 0x20, 0x30) gives 0x80102030.
constexpr D3DCOLOR D3DCOLOR_ARGB(DWORD a, DWORD r, DWORD g, DWORD b) {
    return ((a & 0xFFu) << 24) | ((r & 0xFFu) << 16) | ((g & 0xFFu) << 8) | (b & 0xFFu);
}
// Differs in argument order alone; the packed result still has alpha on top.
constexpr D3DCOLOR D3DCOLOR_RGBA(DWORD r, DWORD g, DWORD b, DWORD a) { return D3DCOLOR_ARGB(a, r, g, b); }
constexpr D3DCOLOR D3DCOLOR_XRGB(DWORD r, DWORD g, DWORD b) { return D3DCOLOR_ARGB(0xFF, r, g, b); }

// ---------------------------------------------------------------------------------------------
// Records. Field order and types as the platform lays them out.

struct D3DCOLORVALUE {
    // Alpha comes last here but sits in the top byte of a D3DCOLOR, so converting between them
    // needs a reorder as well as a scale by 255.
    float r, g, b, a;
};

struct D3DVECTOR {
    float x, y, z;
};

// Row-major; row vectors (v' = v * M), translation in _41, _42, _43.
struct D3DMATRIX {
    // Two views of the same 16 floats: m[row][column] counts from 0, the named fields from 1, so
    // m[3][0] is _41.
    union {
        struct {
            float _11, _12, _13, _14;
            float _21, _22, _23, _24;
            float _31, _32, _33, _34;
            float _41, _42, _43, _44;
        };
        float m[4][4];
    };
};

struct D3DRECT {
    // Two corners, not a corner and a size as in D3DVIEWPORT8.
    LONG x1, y1, x2, y2;
};

struct D3DVIEWPORT8 {
    DWORD X, Y, Width, Height;
    float MinZ, MaxZ;
};

// The clip codes of the vertices drawn: D3DCS_* bits, or'd and and'ed.
struct D3DCLIPSTATUS8 {
    // A union of 0 means no vertex lies outside any plane, so nothing needs clipping. A nonzero
    // intersection means every vertex lies outside one same plane, so nothing is visible.
    DWORD ClipUnion;
    DWORD ClipIntersection;
};

enum D3DLIGHTTYPE : DWORD {
    // Numbering starts at 1, so a zero-filled D3DLIGHT8 has no valid type.
    D3DLIGHT_POINT = 1,
    D3DLIGHT_SPOT = 2,
    D3DLIGHT_DIRECTIONAL = 3,
};

// Theta and Phi are the full inner and outer cone angles in radians.
struct D3DLIGHT8 {
    D3DLIGHTTYPE Type;
    // The order is Diffuse, Specular, Ambient, while D3DMATERIAL8 has Ambient second; copying the
    // colours across as one block would swap two of them.
    D3DCOLORVALUE Diffuse, Specular, Ambient;
    D3DVECTOR Position, Direction;
    float Range, Falloff;
    // Intensity at distance d is divided by a0 + a1 * d + a2 * d * d. With 1, 0.5, 0 a light at
    // distance 2 is halved; with all three at zero the divisor is zero.
    float Attenuation0, Attenuation1, Attenuation2;
    float Theta, Phi;
};

struct D3DMATERIAL8 {
    D3DCOLORVALUE Diffuse, Ambient, Specular, Emissive;
    float Power;
};

// pBits points at the first byte of the locked area; rows are Pitch bytes apart.
struct D3DLOCKED_RECT {
    // Step between rows by Pitch, not by width times pixel size, since rows may be padded: 100
    // pixels of 16 bits take 200 bytes, but the pitch may be 256. In DXT formats a row is a row of
    // 4x4 blocks.
    INT Pitch;
    void* pBits;
};

// ---------------------------------------------------------------------------------------------
// Formats. Channels are named from the most significant bit down.

constexpr DWORD MakeFourCC(char a, char b, char c, char d) {
    // The first letter lands in the lowest byte, so the code reads in order in little-endian
    // memory: DXT1 is 0x31545844. Going through BYTE first keeps a negative char from
    // sign-extending over the higher bytes.
    return static_cast<DWORD>(static_cast<BYTE>(a)) | (static_cast<DWORD>(static_cast<BYTE>(b)) << 8) |
           (static_cast<DWORD>(static_cast<BYTE>(c)) << 16) | (static_cast<DWORD>(static_cast<BYTE>(d)) << 24);
}

// Plain formats have small numbers but the DXT ones are four-character codes, so a table indexed
// directly by format cannot cover both.
enum D3DFORMAT : DWORD {
    D3DFMT_UNKNOWN = 0,
    D3DFMT_R8G8B8 = 20,
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_R5G6B5 = 23,
    D3DFMT_X1R5G5B5 = 24,
    D3DFMT_A1R5G5B5 = 25,
    D3DFMT_A4R4G4B4 = 26,
    D3DFMT_R3G3B2 = 27,
    D3DFMT_A8 = 28,
    D3DFMT_X4R4G4B4 = 30,
    D3DFMT_A8P8 = 40,
    D3DFMT_P8 = 41,
    D3DFMT_L8 = 50,
    D3DFMT_A8L8 = 51,
    // In the depth formats D counts depth bits, S stencil bits and X unused ones. D15S1, D24S8 and
    // D24X4S4 are those with a stencil, of 1, 8 and 4 bits.
    D3DFMT_D16_LOCKABLE = 70,
    D3DFMT_D32 = 71,
    D3DFMT_D15S1 = 73,
    D3DFMT_D24S8 = 75,
    D3DFMT_D24X8 = 77,
    D3DFMT_D24X4S4 = 79,
    D3DFMT_D16 = 80,
    D3DFMT_VERTEXDATA = 100,
    D3DFMT_INDEX16 = 101,
    D3DFMT_INDEX32 = 102,
    // DXT1 takes 8 bytes for a 4x4 block and the others 16, so a 64x64 level is 16 * 16 * 8 = 2048
    // bytes in DXT1 and 4096 in DXT5. DXT2 and DXT4 are DXT3 and DXT5 with colour already
    // multiplied by alpha.
    D3DFMT_DXT1 = MakeFourCC('D', 'X', 'T', '1'),
    D3DFMT_DXT2 = MakeFourCC('D', 'X', 'T', '2'),
    D3DFMT_DXT3 = MakeFourCC('D', 'X', 'T', '3'),
    D3DFMT_DXT4 = MakeFourCC('D', 'X', 'T', '4'),
    D3DFMT_DXT5 = MakeFourCC('D', 'X', 'T', '5'),
};

struct D3DDISPLAYMODE {
    UINT Width, Height;
    UINT RefreshRate;  // hertz; 0 = the adapter's default
    D3DFORMAT Format;
};

// Counts the terminating zero, so a string holds at most 511 characters.
inline constexpr UINT MAX_DEVICE_IDENTIFIER_STRING = 512;

struct D3DADAPTER_IDENTIFIER8 {
    char Driver[MAX_DEVICE_IDENTIFIER_STRING];
    char Description[MAX_DEVICE_IDENTIFIER_STRING];
    LARGE_INTEGER DriverVersion;
    DWORD VendorId, DeviceId, SubSysId, Revision;
    GUID DeviceIdentifier;
    DWORD WHQLLevel;
};

// ---------------------------------------------------------------------------------------------
// Devices, adapters, presentation.

inline constexpr UINT D3D_SDK_VERSION = 220;  // 8.1
inline constexpr UINT D3DADAPTER_DEFAULT = 0;
inline constexpr DWORD D3DENUM_NO_WHQL_LEVEL = 2;  // GetAdapterIdentifier: skip the WHQL lookup

enum D3DDEVTYPE : DWORD {
    D3DDEVTYPE_HAL = 1,
    D3DDEVTYPE_REF = 2,
    D3DDEVTYPE_SW = 3,
};

// CreateDevice behaviour flags.
inline constexpr DWORD D3DCREATE_FPU_PRESERVE = 0x2;
inline constexpr DWORD D3DCREATE_MULTITHREADED = 0x4;
// Goes together with hardware vertex processing, and gives up reading back much of the device's
// state through its Get calls.
inline constexpr DWORD D3DCREATE_PUREDEVICE = 0x10;
// Software, hardware and mixed vertex processing exclude one another: a device is created with
// exactly one of the three bits.
inline constexpr DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
inline constexpr DWORD D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;
inline constexpr DWORD D3DCREATE_MIXED_VERTEXPROCESSING = 0x80;
inline constexpr DWORD D3DCREATE_DISABLE_DRIVER_MANAGEMENT = 0x100;

// NONE, or the sample count itself (2..16).
enum D3DMULTISAMPLE_TYPE : DWORD {
    // There is no value 1, so code that needs a sample count must turn NONE into 1 itself.
    D3DMULTISAMPLE_NONE = 0,
    D3DMULTISAMPLE_2_SAMPLES = 2,
    D3DMULTISAMPLE_3_SAMPLES = 3,
    D3DMULTISAMPLE_4_SAMPLES = 4,
    D3DMULTISAMPLE_5_SAMPLES = 5,
    D3DMULTISAMPLE_6_SAMPLES = 6,
    D3DMULTISAMPLE_7_SAMPLES = 7,
    D3DMULTISAMPLE_8_SAMPLES = 8,
    D3DMULTISAMPLE_9_SAMPLES = 9,
    D3DMULTISAMPLE_10_SAMPLES = 10,
    D3DMULTISAMPLE_11_SAMPLES = 11,
    D3DMULTISAMPLE_12_SAMPLES = 12,
    D3DMULTISAMPLE_13_SAMPLES = 13,
    D3DMULTISAMPLE_14_SAMPLES = 14,
    D3DMULTISAMPLE_15_SAMPLES = 15,
    D3DMULTISAMPLE_16_SAMPLES = 16,
};

enum D3DSWAPEFFECT : DWORD {
    // A zeroed D3DPRESENT_PARAMETERS has no valid swap effect, as these start at 1. Multisampling
    // requires DISCARD, and the two COPY effects work with a single back buffer.
    D3DSWAPEFFECT_DISCARD = 1,
    D3DSWAPEFFECT_FLIP = 2,
    D3DSWAPEFFECT_COPY = 3,
    D3DSWAPEFFECT_COPY_VSYNC = 4,
};

// The intervals are bits, not counts, so that a set of supported ones fits in one mask: THREE is
// 4, and TWO with FOUR is 2 | 8 = 10.
inline constexpr UINT D3DPRESENT_INTERVAL_DEFAULT = 0;
inline constexpr UINT D3DPRESENT_INTERVAL_ONE = 1;
inline constexpr UINT D3DPRESENT_INTERVAL_TWO = 2;
inline constexpr UINT D3DPRESENT_INTERVAL_THREE = 4;
inline constexpr UINT D3DPRESENT_INTERVAL_FOUR = 8;
inline constexpr UINT D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u;
inline constexpr UINT D3DPRESENT_RATE_DEFAULT = 0;
inline constexpr UINT D3DPRESENT_RATE_UNLIMITED = 0x7FFFFFFF;
inline constexpr DWORD D3DPRESENTFLAG_LOCKABLE_BACKBUFFER = 1;
inline constexpr UINT D3DPRESENT_BACK_BUFFERS_MAX = 3;

// CreateDevice may lower BackBufferCount in the caller's record when it refuses the count.
struct D3DPRESENT_PARAMETERS {
    UINT BackBufferWidth, BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    UINT BackBufferCount;  // 0 means 1
    D3DMULTISAMPLE_TYPE MultiSampleType;
    D3DSWAPEFFECT SwapEffect;
    HWND hDeviceWindow;
    BOOL Windowed;
    BOOL EnableAutoDepthStencil;
    // Has a meaning only when EnableAutoDepthStencil is true.
    D3DFORMAT AutoDepthStencilFormat;
    DWORD Flags;
    UINT FullScreen_RefreshRateInHz;       // 0 when windowed
    UINT FullScreen_PresentationInterval;  // 0 when windowed
};

enum D3DBACKBUFFER_TYPE : DWORD {
    D3DBACKBUFFER_TYPE_MONO = 0,
    D3DBACKBUFFER_TYPE_LEFT = 1,
    D3DBACKBUFFER_TYPE_RIGHT = 2,
};

// Opaque; Present's dirty region is always null here.
struct RGNDATA;

// ---------------------------------------------------------------------------------------------
// Resources.

enum D3DRESOURCETYPE : DWORD {
    D3DRTYPE_SURFACE = 1,
    D3DRTYPE_VOLUME = 2,
    D3DRTYPE_TEXTURE = 3,
    D3DRTYPE_VOLUMETEXTURE = 4,
    D3DRTYPE_CUBETEXTURE = 5,
    D3DRTYPE_VERTEXBUFFER = 6,
    D3DRTYPE_INDEXBUFFER = 7,
};

enum D3DPOOL : DWORD {
    // DEFAULT resources must be released before a device reset and created again after it; MANAGED
    // ones are restored from a system memory copy. SCRATCH resources cannot be bound to the
    // device.
    D3DPOOL_DEFAULT = 0,
    D3DPOOL_MANAGED = 1,
    D3DPOOL_SYSTEMMEM = 2,
    D3DPOOL_SCRATCH = 3,
};

inline constexpr DWORD D3DUSAGE_RENDERTARGET = 0x1;
inline constexpr DWORD D3DUSAGE_DEPTHSTENCIL = 0x2;
inline constexpr DWORD D3DUSAGE_WRITEONLY = 0x8;
inline constexpr DWORD D3DUSAGE_SOFTWAREPROCESSING = 0x10;
inline constexpr DWORD D3DUSAGE_DONOTCLIP = 0x20;
inline constexpr DWORD D3DUSAGE_POINTS = 0x40;
inline constexpr DWORD D3DUSAGE_RTPATCHES = 0x80;
inline constexpr DWORD D3DUSAGE_NPATCHES = 0x100;
// Required for the DISCARD and NOOVERWRITE locks, and not allowed with D3DPOOL_MANAGED.
inline constexpr DWORD D3DUSAGE_DYNAMIC = 0x200;

inline constexpr DWORD D3DLOCK_READONLY = 0x10;
inline constexpr DWORD D3DLOCK_NOSYSLOCK = 0x800;
// NOOVERWRITE is the caller's promise not to touch data of draws already issued, so the lock need
// not wait for them; DISCARD gives up the whole contents instead. A streaming buffer appends with
// the first and switches to the second when it is full.
inline constexpr DWORD D3DLOCK_NOOVERWRITE = 0x1000;
inline constexpr DWORD D3DLOCK_DISCARD = 0x2000;
inline constexpr DWORD D3DLOCK_NO_DIRTY_UPDATE = 0x8000;

struct D3DSURFACE_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    UINT Size;  // bytes
    D3DMULTISAMPLE_TYPE MultiSampleType;
    UINT Width, Height;
};

struct D3DVERTEXBUFFER_DESC {
    D3DFORMAT Format;  // D3DFMT_VERTEXDATA
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    UINT Size;  // bytes
    DWORD FVF;
};

struct D3DINDEXBUFFER_DESC {
    D3DFORMAT Format;  // D3DFMT_INDEX16 or D3DFMT_INDEX32
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    UINT Size;  // bytes
};

// Bits to be or'd: 7 clears colour, depth and stencil together.
inline constexpr DWORD D3DCLEAR_TARGET = 1;
inline constexpr DWORD D3DCLEAR_ZBUFFER = 2;
inline constexpr DWORD D3DCLEAR_STENCIL = 4;

// ---------------------------------------------------------------------------------------------
// Render states. Where a state holds a float, the DWORD carries the float's bit pattern.

enum D3DRENDERSTATETYPE : DWORD {
    // The numbers have gaps, so a table indexed by state has slots that match no state.
    D3DRS_ZENABLE = 7,
    D3DRS_FILLMODE = 8,
    D3DRS_SHADEMODE = 9,
    D3DRS_LINEPATTERN = 10,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_ALPHATESTENABLE = 15,
    D3DRS_LASTPIXEL = 16,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ZFUNC = 23,
    // An integer from 0 to 255; the shaders get it divided by 255, so 128 becomes about 0.502.
    D3DRS_ALPHAREF = 24,
    D3DRS_ALPHAFUNC = 25,
    D3DRS_DITHERENABLE = 26,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_FOGENABLE = 28,
    D3DRS_SPECULARENABLE = 29,
    D3DRS_ZVISIBLE = 30,
    D3DRS_FOGCOLOR = 34,
    D3DRS_FOGTABLEMODE = 35,
    // One of the float states: 1.0f is passed as 0x3F800000. The integer 1 would be read as a
    // float that is almost zero.
    D3DRS_FOGSTART = 36,
    D3DRS_FOGEND = 37,
    D3DRS_FOGDENSITY = 38,
    D3DRS_EDGEANTIALIAS = 40,
    D3DRS_ZBIAS = 47,
    D3DRS_RANGEFOGENABLE = 48,
    D3DRS_STENCILENABLE = 52,
    D3DRS_STENCILFAIL = 53,
    D3DRS_STENCILZFAIL = 54,
    D3DRS_STENCILPASS = 55,
    D3DRS_STENCILFUNC = 56,
    D3DRS_STENCILREF = 57,
    D3DRS_STENCILMASK = 58,
    D3DRS_STENCILWRITEMASK = 59,
    D3DRS_TEXTUREFACTOR = 60,
    // The eight are consecutive, so coordinate set n has its state at D3DRS_WRAP0 + n.
    D3DRS_WRAP0 = 128,
    D3DRS_WRAP1 = 129,
    D3DRS_WRAP2 = 130,
    D3DRS_WRAP3 = 131,
    D3DRS_WRAP4 = 132,
    D3DRS_WRAP5 = 133,
    D3DRS_WRAP6 = 134,
    D3DRS_WRAP7 = 135,
    D3DRS_CLIPPING = 136,
    D3DRS_LIGHTING = 137,
    D3DRS_AMBIENT = 139,
    D3DRS_FOGVERTEXMODE = 140,
    D3DRS_COLORVERTEX = 141,
    D3DRS_LOCALVIEWER = 142,
    D3DRS_NORMALIZENORMALS = 143,
    D3DRS_DIFFUSEMATERIALSOURCE = 145,
    D3DRS_SPECULARMATERIALSOURCE = 146,
    D3DRS_AMBIENTMATERIALSOURCE = 147,
    D3DRS_EMISSIVEMATERIALSOURCE = 148,
    D3DRS_VERTEXBLEND = 151,
    // A bit mask, not a switch: bit n enables user clip plane n.
    D3DRS_CLIPPLANEENABLE = 152,
    D3DRS_SOFTWAREVERTEXPROCESSING = 153,
    D3DRS_POINTSIZE = 154,
    D3DRS_POINTSIZE_MIN = 155,
    D3DRS_POINTSPRITEENABLE = 156,
    D3DRS_POINTSCALEENABLE = 157,
    D3DRS_POINTSCALE_A = 158,
    D3DRS_POINTSCALE_B = 159,
    D3DRS_POINTSCALE_C = 160,
    D3DRS_MULTISAMPLEANTIALIAS = 161,
    D3DRS_MULTISAMPLEMASK = 162,
    D3DRS_PATCHEDGESTYLE = 163,
    D3DRS_PATCHSEGMENTS = 164,
    D3DRS_DEBUGMONITORTOKEN = 165,
    D3DRS_POINTSIZE_MAX = 166,
    D3DRS_INDEXEDVERTEXBLENDENABLE = 167,
    // Takes the D3DCOLORWRITEENABLE_* bits: 15 writes every channel, 0 leaves the colour target
    // untouched.
    D3DRS_COLORWRITEENABLE = 168,
    D3DRS_TWEENFACTOR = 170,
    D3DRS_BLENDOP = 171,
    D3DRS_POSITIONORDER = 172,
    // The highest state: one added above it needs a larger D3DRS_STATE_COUNT, or tables would be
    // indexed past their end.
    D3DRS_NORMALORDER = 173,
};

// One past the highest render state; devices size their state tables by it.
inline constexpr DWORD D3DRS_STATE_COUNT = 174;

enum D3DZBUFFERTYPE : DWORD {
    D3DZB_FALSE = 0,
    D3DZB_TRUE = 1,
    // Makes D3DRS_ZENABLE a three-way value: a test for depth buffering must compare with FALSE,
    // not with TRUE.
    D3DZB_USEW = 2,
};

enum D3DFILLMODE : DWORD {
    D3DFILL_POINT = 1,
    D3DFILL_WIREFRAME = 2,
    D3DFILL_SOLID = 3,
};

enum D3DSHADEMODE : DWORD {
    // Direct3D takes the flat colour from a triangle's first vertex, while OpenGL's default is the
    // last one.
    D3DSHADE_FLAT = 1,
    D3DSHADE_GOURAUD = 2,
    D3DSHADE_PHONG = 3,
};

enum D3DBLEND : DWORD {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
    // The colour factor is the smaller of source alpha and 1 - destination alpha.
    D3DBLEND_SRCALPHASAT = 11,
    // The two BOTH values are meant for the source factor and set the destination factor too,
    // overriding D3DRS_DESTBLEND: BOTHSRCALPHA acts as SRCALPHA with INVSRCALPHA.
    D3DBLEND_BOTHSRCALPHA = 12,
    D3DBLEND_BOTHINVSRCALPHA = 13,
};

enum D3DBLENDOP : DWORD {
    D3DBLENDOP_ADD = 1,
    // SUBTRACT is source minus destination and REVSUBTRACT the reverse. MIN and MAX ignore the
    // blend factors.
    D3DBLENDOP_SUBTRACT = 2,
    D3DBLENDOP_REVSUBTRACT = 3,
    D3DBLENDOP_MIN = 4,
    D3DBLENDOP_MAX = 5,
};

// CCW (the default) culls triangles that are counter-clockwise on screen.
enum D3DCULL : DWORD {
    // The name tells which winding is thrown away, not which one is the front: CW keeps the
    // counter-clockwise triangles.
    D3DCULL_NONE = 1,
    D3DCULL_CW = 2,
    D3DCULL_CCW = 3,
};

enum D3DCMPFUNC : DWORD {
    // The new value is the left operand: LESS passes when it is below the stored one. Minus 1,
    // each code is a mask of less (1), equal (2) and greater (4): NOTEQUAL is 6 - 1 = 5 = 1 | 4.
    D3DCMP_NEVER = 1,
    D3DCMP_LESS = 2,
    D3DCMP_EQUAL = 3,
    D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6,
    D3DCMP_GREATEREQUAL = 7,
    D3DCMP_ALWAYS = 8,
};

enum D3DSTENCILOP : DWORD {
    D3DSTENCILOP_KEEP = 1,
    D3DSTENCILOP_ZERO = 2,
    D3DSTENCILOP_REPLACE = 3,
    // The SAT pair clamps while INCR and DECR wrap: in an 8-bit stencil 255 stays 255 with INCRSAT
    // but becomes 0 with INCR.
    D3DSTENCILOP_INCRSAT = 4,
    D3DSTENCILOP_DECRSAT = 5,
    D3DSTENCILOP_INVERT = 6,
    D3DSTENCILOP_INCR = 7,
    D3DSTENCILOP_DECR = 8,
};

enum D3DFOGMODE : DWORD {
    // The factor is the share of the unfogged colour that remains. LINEAR gives (end - d) / (end -
    // start): from 10 to 30, a distance of 20 gives 0.5. EXP and EXP2 use the density and ignore
    // start and end.
    D3DFOG_NONE = 0,
    D3DFOG_EXP = 1,
    D3DFOG_EXP2 = 2,
    D3DFOG_LINEAR = 3,
};

enum D3DMATERIALCOLORSOURCE : DWORD {
    D3DMCS_MATERIAL = 0,
    D3DMCS_COLOR1 = 1,  // vertex diffuse
    D3DMCS_COLOR2 = 2,  // vertex specular
};

enum D3DVERTEXBLENDFLAGS : DWORD {
    D3DVBF_DISABLE = 0,
    // The count is of weights stored in the vertex; one more matrix takes part, with the remainder
    // as its weight. Two weights 0.5 and 0.3 leave 0.2 for the third matrix.
    D3DVBF_1WEIGHTS = 1,
    D3DVBF_2WEIGHTS = 2,
    D3DVBF_3WEIGHTS = 3,
    D3DVBF_TWEENING = 255,
    // One matrix at full weight, useful with indexed blending. It has its own number because 0
    // already means that blending is off.
    D3DVBF_0WEIGHTS = 256,
};

inline constexpr DWORD D3DCOLORWRITEENABLE_RED = 1;
inline constexpr DWORD D3DCOLORWRITEENABLE_GREEN = 2;
inline constexpr DWORD D3DCOLORWRITEENABLE_BLUE = 4;
inline constexpr DWORD D3DCOLORWRITEENABLE_ALPHA = 8;

// ---------------------------------------------------------------------------------------------
// Texture stages. In this API the sampler states (address, filters, LOD) sit on the stage.

enum D3DSTATEBLOCKTYPE : DWORD {
    D3DSBT_ALL = 1,
    D3DSBT_PIXELSTATE = 2,
    D3DSBT_VERTEXSTATE = 3,
};

inline constexpr DWORD D3DTSS_STAGE_COUNT = 8;  // stages 0..7

enum D3DTEXTURESTAGESTATETYPE : DWORD {
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    D3DTSS_BUMPENVMAT00 = 7,
    D3DTSS_BUMPENVMAT01 = 8,
    D3DTSS_BUMPENVMAT10 = 9,
    D3DTSS_BUMPENVMAT11 = 10,
    D3DTSS_TEXCOORDINDEX = 11,
    // U and V are neighbours but W is 25, so ADDRESSU + 2 is not W: it is 15, the border colour.
    D3DTSS_ADDRESSU = 13,
    D3DTSS_ADDRESSV = 14,
    D3DTSS_BORDERCOLOR = 15,
    D3DTSS_MAGFILTER = 16,
    D3DTSS_MINFILTER = 17,
    D3DTSS_MIPFILTER = 18,
    D3DTSS_MIPMAPLODBIAS = 19,
    D3DTSS_MAXMIPLEVEL = 20,
    D3DTSS_MAXANISOTROPY = 21,
    D3DTSS_BUMPENVLSCALE = 22,
    D3DTSS_BUMPENVLOFFSET = 23,
    D3DTSS_TEXTURETRANSFORMFLAGS = 24,
    D3DTSS_ADDRESSW = 25,
    // The third argument, read by the MULTIPLYADD and LERP operations.
    D3DTSS_COLORARG0 = 26,
    D3DTSS_ALPHAARG0 = 27,
    D3DTSS_RESULTARG = 28,
};

// One past the highest stage state.
inline constexpr DWORD D3DTSS_STATE_COUNT = 29;

enum D3DTEXTUREOP : DWORD {
    // As a colour operation it ends the cascade: this stage and those after it do nothing,
    // whatever they are set to.
    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1 = 2,
    D3DTOP_SELECTARG2 = 3,
    D3DTOP_MODULATE = 4,
    D3DTOP_MODULATE2X = 5,
    D3DTOP_MODULATE4X = 6,
    D3DTOP_ADD = 7,
    // Computes arg1 + arg2 - 0.5, so an argument of 0.5 changes nothing.
    D3DTOP_ADDSIGNED = 8,
    D3DTOP_ADDSIGNED2X = 9,
    D3DTOP_SUBTRACT = 10,
    // Computes arg1 + arg2 - arg1 * arg2: two halves give 0.75.
    D3DTOP_ADDSMOOTH = 11,
    D3DTOP_BLENDDIFFUSEALPHA = 12,
    D3DTOP_BLENDTEXTUREALPHA = 13,
    D3DTOP_BLENDFACTORALPHA = 14,
    D3DTOP_BLENDTEXTUREALPHAPM = 15,
    D3DTOP_BLENDCURRENTALPHA = 16,
    D3DTOP_PREMODULATE = 17,
    D3DTOP_MODULATEALPHA_ADDCOLOR = 18,
    D3DTOP_MODULATECOLOR_ADDALPHA = 19,
    D3DTOP_MODULATEINVALPHA_ADDCOLOR = 20,
    D3DTOP_MODULATEINVCOLOR_ADDALPHA = 21,
    D3DTOP_BUMPENVMAP = 22,
    D3DTOP_BUMPENVMAPLUMINANCE = 23,
    D3DTOP_DOTPRODUCT3 = 24,
    // MULTIPLYADD is arg0 + arg1 * arg2. LERP is arg0 * arg1 + (1 - arg0) * arg2, so arg0 is the
    // share of arg1.
    D3DTOP_MULTIPLYADD = 25,
    D3DTOP_LERP = 26,
};

// Texture arguments: a source in the low four bits, optionally with modifiers.
inline constexpr DWORD D3DTA_SELECTMASK = 0x0F;
inline constexpr DWORD D3DTA_DIFFUSE = 0;
inline constexpr DWORD D3DTA_CURRENT = 1;
inline constexpr DWORD D3DTA_TEXTURE = 2;
inline constexpr DWORD D3DTA_TFACTOR = 3;
inline constexpr DWORD D3DTA_SPECULAR = 4;
inline constexpr DWORD D3DTA_TEMP = 5;
// Modifiers sit above the select mask: 0x12 is one minus the texture, and 0x32 is one minus the
// texture's alpha copied to all channels.
inline constexpr DWORD D3DTA_COMPLEMENT = 0x10;
inline constexpr DWORD D3DTA_ALPHAREPLICATE = 0x20;

// OR'd into D3DTSS_TEXCOORDINDEX; the low 16 bits stay the coordinate set.
inline constexpr DWORD D3DTSS_TCI_PASSTHRU = 0x00000;
// Codes, not independent bits: normal or'd with position equals the reflection code 0x30000.
// Compare the whole upper half: 0x20001 is the camera-space position with set index 1.
inline constexpr DWORD D3DTSS_TCI_CAMERASPACENORMAL = 0x10000;
inline constexpr DWORD D3DTSS_TCI_CAMERASPACEPOSITION = 0x20000;
inline constexpr DWORD D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR = 0x30000;

enum D3DTEXTURETRANSFORMFLAGS : DWORD {
    D3DTTFF_DISABLE = 0,
    D3DTTFF_COUNT1 = 1,
    D3DTTFF_COUNT2 = 2,
    D3DTTFF_COUNT3 = 3,
    D3DTTFF_COUNT4 = 4,
    // A bit added to a count: COUNT3 | PROJECTED is 259 and divides by the third coordinate.
    D3DTTFF_PROJECTED = 256,
};

enum D3DTEXTUREFILTERTYPE : DWORD {
    // As the mip filter, NONE turns mipmapping off.
    D3DTEXF_NONE = 0,
    D3DTEXF_POINT = 1,
    D3DTEXF_LINEAR = 2,
    D3DTEXF_ANISOTROPIC = 3,
    D3DTEXF_FLATCUBIC = 4,
    D3DTEXF_GAUSSIANCUBIC = 5,
};

enum D3DTEXTUREADDRESS : DWORD {
    D3DTADDRESS_WRAP = 1,
    D3DTADDRESS_MIRROR = 2,
    D3DTADDRESS_CLAMP = 3,
    D3DTADDRESS_BORDER = 4,
    D3DTADDRESS_MIRRORONCE = 5,
};

// ---------------------------------------------------------------------------------------------
// Transforms. World matrix n is slot 256 + n (n < 256); texture matrix n is TEXTURE0 + n.

enum D3DTRANSFORMSTATETYPE : DWORD {
    D3DTS_VIEW = 2,
    D3DTS_PROJECTION = 3,
    D3DTS_TEXTURE0 = 16,
    D3DTS_TEXTURE1 = 17,
    D3DTS_TEXTURE2 = 18,
    D3DTS_TEXTURE3 = 19,
    D3DTS_TEXTURE4 = 20,
    D3DTS_TEXTURE5 = 21,
    D3DTS_TEXTURE6 = 22,
    D3DTS_TEXTURE7 = 23,
    D3DTS_WORLD = 256,
    D3DTS_WORLD1 = 257,
    D3DTS_WORLD2 = 258,
    D3DTS_WORLD3 = 259,
};

// The cast is needed because a DWORD does not convert to the enumeration by itself. The index is
// not checked: 2 gives 258, the same slot as D3DTS_WORLD2, and 256 would give 512, beyond the
// world slots.
constexpr D3DTRANSFORMSTATETYPE D3DTS_WORLDMATRIX(DWORD index) {
    return static_cast<D3DTRANSFORMSTATETYPE>(256 + index);
}
// Stages 0 to 7 have slots; stage 3 gives 19.
constexpr D3DTRANSFORMSTATETYPE D3DTS_TEXTURE(DWORD stage) {
    return static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + stage);
}

// ---------------------------------------------------------------------------------------------
// Drawing.

enum D3DPRIMITIVETYPE : DWORD {
    // Draw calls count primitives, not vertices: n triangles take 3 * n vertices as a list but n +
    // 2 as a strip or fan, so 10 need 30 or 12.
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};

// Flexible vertex format codes (a vertex shader handle with the lowest bit clear).
// Element order in memory: position, blend weights, blend indices (LASTBETA_UBYTE4), normal,
// point size, diffuse, specular, texture coordinate sets.
inline constexpr DWORD D3DFVF_RESERVED0 = 0x001;
// The position is a code in a field, so mask first and compare: XYZB1 (0x006) contains the bits of
// both XYZ and XYZRHW, and testing single bits would misread it.
inline constexpr DWORD D3DFVF_POSITION_MASK = 0x00E;
inline constexpr DWORD D3DFVF_XYZ = 0x002;
// Already in screen space, with 1/w as the fourth float, so such vertices skip transform and
// lighting.
inline constexpr DWORD D3DFVF_XYZRHW = 0x004;
inline constexpr DWORD D3DFVF_XYZB1 = 0x006;
inline constexpr DWORD D3DFVF_XYZB2 = 0x008;
inline constexpr DWORD D3DFVF_XYZB3 = 0x00A;
inline constexpr DWORD D3DFVF_XYZB4 = 0x00C;
inline constexpr DWORD D3DFVF_XYZB5 = 0x00E;
inline constexpr DWORD D3DFVF_NORMAL = 0x010;
inline constexpr DWORD D3DFVF_PSIZE = 0x020;
inline constexpr DWORD D3DFVF_DIFFUSE = 0x040;
inline constexpr DWORD D3DFVF_SPECULAR = 0x080;
// A count, not flags: shift right by 8 after masking. XYZ | DIFFUSE | TEX1 is 0x142, with one set;
// at two floats for the set a vertex is 12 + 4 + 8 = 24 bytes.
inline constexpr DWORD D3DFVF_TEXCOUNT_MASK = 0xF00;
inline constexpr DWORD D3DFVF_TEXCOUNT_SHIFT = 8;
inline constexpr DWORD D3DFVF_TEX0 = 0x000;
inline constexpr DWORD D3DFVF_TEX1 = 0x100;
inline constexpr DWORD D3DFVF_TEX2 = 0x200;
inline constexpr DWORD D3DFVF_TEX3 = 0x300;
inline constexpr DWORD D3DFVF_TEX4 = 0x400;
inline constexpr DWORD D3DFVF_TEX5 = 0x500;
inline constexpr DWORD D3DFVF_TEX6 = 0x600;
inline constexpr DWORD D3DFVF_TEX7 = 0x700;
inline constexpr DWORD D3DFVF_TEX8 = 0x800;
// Turns the last blend weight into four index bytes: XYZB4 with it holds three float weights and
// one packed DWORD.
inline constexpr DWORD D3DFVF_LASTBETA_UBYTE4 = 0x1000;

// Size code of texture coordinate set `set` (bits 16 + 2 * set): 2 floats is code 0.
inline constexpr DWORD D3DFVF_TEXTUREFORMAT1 = 3;
// Being 0, two floats is what a set gets when no size is given.
inline constexpr DWORD D3DFVF_TEXTUREFORMAT2 = 0;
inline constexpr DWORD D3DFVF_TEXTUREFORMAT3 = 1;
inline constexpr DWORD D3DFVF_TEXTUREFORMAT4 = 2;
// For set 1 this is 3 << 18 = 0xC0000. The set must be at most 7, whose shift is 30; set 8 would
// shift a 32-bit value by 32, which the language leaves undefined.
constexpr DWORD D3DFVF_TEXCOORDSIZE1(DWORD set) { return D3DFVF_TEXTUREFORMAT1 << (set * 2 + 16); }
constexpr DWORD D3DFVF_TEXCOORDSIZE2(DWORD set) { return D3DFVF_TEXTUREFORMAT2 << (set * 2 + 16); }
constexpr DWORD D3DFVF_TEXCOORDSIZE3(DWORD set) { return D3DFVF_TEXTUREFORMAT3 << (set * 2 + 16); }
constexpr DWORD D3DFVF_TEXCOORDSIZE4(DWORD set) { return D3DFVF_TEXTUREFORMAT4 << (set * 2 + 16); }
