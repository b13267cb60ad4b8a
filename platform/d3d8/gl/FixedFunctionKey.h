#pragma once
// Everything about the fixed-function state that changes the generated shader code, and
// nothing else: values that only change numbers (matrices, colours, light parameters) travel
// in the uniform block instead, so that a scene needs few programs. Fields that cannot matter
// for a draw are left zero by whoever fills the key, so equal pictures share one program.
//
// The key is plain bytes without padding; it is compared and hashed as memory.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace d3d8gl {

inline constexpr int kMaxStages = 8;
inline constexpr int kMaxLights = 8;
inline constexpr int kMaxTexCoordSets = 8;

// Where a material colour comes from once COLORVERTEX and the vertex format are taken into account.
enum class ColorSource : std::uint8_t { Material = 0, VertexDiffuse = 1, VertexSpecular = 2 };

// How a stage gets its texture coordinates (TEXCOORDINDEX's upper word).
enum class CoordSource : std::uint8_t { Vertex = 0, CameraNormal = 1, CameraPosition = 2, CameraReflection = 3 };

struct StageKey {
    // D3DTEXTUREOP values and D3DTA_* arguments (selector plus the COMPLEMENT and
    // ALPHAREPLICATE bits), as the stage states hold them.
    std::uint8_t colorOp, colorArg0, colorArg1, colorArg2;
    std::uint8_t alphaOp, alphaArg0, alphaArg1, alphaArg2;
    std::uint8_t resultToTemp;  // RESULTARG == TEMP (the last stage always writes CURRENT)
    std::uint8_t textured;      // a texture is bound and the stage samples it
    CoordSource coordSource;
    std::uint8_t coordSet;        // vertex coordinate set for CoordSource::Vertex
    std::uint8_t transformCount;  // 0 = no texture matrix, 2..4 = COUNTn
    std::uint8_t projected;       // D3DTTFF_PROJECTED
};

struct FixedFunctionKey {
    // Vertex format.
    std::uint8_t pretransformed;  // XYZRHW: screen coordinates, no transform, no lighting
    std::uint8_t hasNormal, hasDiffuse, hasSpecular, hasPointSize;
    std::uint8_t texCoordSize[kMaxTexCoordSets];  // components of each vertex coordinate set; 0 = absent

    // Lighting (all zero when LIGHTING is off).
    std::uint8_t lighting, normalizeNormals, localViewer;
    std::uint8_t lightCount;             // enabled lights, packed to the front
    std::uint8_t lightType[kMaxLights];  // D3DLIGHTTYPE of each packed light
    ColorSource diffuseSource, ambientSource, specularSource, emissiveSource;

    std::uint8_t specularEnable;  // SPECULARENABLE: compute the specular sum and add it after the stages
    std::uint8_t flatShading;     // SHADEMODE FLAT: first vertex's colours for the whole triangle

    // Points (all zero for other primitives).
    std::uint8_t points, pointScale, pointSprite;

    std::uint8_t alphaFunc;  // D3DCMPFUNC of the alpha test; 0 = no test

    std::uint8_t stageCount;  // stages before the first DISABLE (or the first that cannot run)
    StageKey stages[kMaxStages];

    bool operator==(const FixedFunctionKey& other) const { return std::memcmp(this, &other, sizeof *this) == 0; }
};

static_assert(sizeof(StageKey) == 14, "StageKey must be padding-free bytes");
static_assert(std::is_trivially_copyable_v<FixedFunctionKey>);

struct FixedFunctionKeyHash {
    std::size_t operator()(const FixedFunctionKey& key) const {
        // FNV-1a over the bytes: keys are small and the cache is looked up once per state change.
        const auto* p = reinterpret_cast<const unsigned char*>(&key);
        std::uint64_t h = 1469598103934665603ull;
        for (std::size_t i = 0; i < sizeof key; ++i) h = (h ^ p[i]) * 1099511628211ull;
        return static_cast<std::size_t>(h);
    }
};

}  // namespace d3d8gl
