#include "platform/d3d8/gl/ShaderGenerator.h"

#include <sstream>

namespace d3d8gl {
namespace {

// Texture operations and arguments by their documented numbers; the key holds raw values.
enum : int {
    TOP_DISABLE = 1,
    TOP_SELECTARG1,
    TOP_SELECTARG2,
    TOP_MODULATE,
    TOP_MODULATE2X,
    TOP_MODULATE4X,
    TOP_ADD,
    TOP_ADDSIGNED,
    TOP_ADDSIGNED2X,
    TOP_SUBTRACT,
    TOP_ADDSMOOTH,
    TOP_BLENDDIFFUSEALPHA,
    TOP_BLENDTEXTUREALPHA,
    TOP_BLENDFACTORALPHA,
    TOP_BLENDTEXTUREALPHAPM,
    TOP_BLENDCURRENTALPHA,
    TOP_PREMODULATE,
    TOP_MODULATEALPHA_ADDCOLOR,
    TOP_MODULATECOLOR_ADDALPHA,
    TOP_MODULATEINVALPHA_ADDCOLOR,
    TOP_MODULATEINVCOLOR_ADDALPHA,
    TOP_BUMPENVMAP,
    TOP_BUMPENVMAPLUMINANCE,
    TOP_DOTPRODUCT3,
    TOP_MULTIPLYADD,
    TOP_LERP,
};
enum : int { TA_DIFFUSE = 0, TA_CURRENT, TA_TEXTURE, TA_TFACTOR, TA_SPECULAR, TA_TEMP };
// These two are flag bits above the low four that hold the argument itself, so 0x33 is the texture
// factor with its alpha replicated and then complemented.
enum : int { TA_COMPLEMENT = 0x10, TA_ALPHAREPLICATE = 0x20 };
enum : int { LIGHT_POINT = 1, LIGHT_SPOT = 2, LIGHT_DIRECTIONAL = 3 };

const char* kBlock = R"(struct Light {
    vec4 diffuse; vec4 specular; vec4 ambient; vec4 position; vec4 direction;
    vec4 attenuation; vec4 spot;
};
layout(std140) uniform FixedFunction {
    mat4 worldViewProjection;
    mat4 worldView;
    mat4 normalMatrix;
    mat4 textureMatrix[8];
    vec4 materialDiffuse;
    vec4 materialAmbient;
    vec4 materialSpecular;
    vec4 materialEmissive;
    vec4 globalAmbient;
    vec4 textureFactor;
    vec4 params;
    vec4 pointSize;
    vec4 pointScale;
    vec4 viewport;
    Light lights[8];
    vec4 stageCoords[8];
};
)";

std::string Header(const GlDialect& dialect, bool separate = false) {
    if (!dialect.es) {
        return separate ? "#version 330 core\n#extension GL_ARB_separate_shader_objects : require\n"
                        : "#version 330 core\n";
    }
    return "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;\n";
}

std::string Source(ColorSource source, const char* material) {
    switch (source) {
        case ColorSource::VertexDiffuse: return "inDiffuse";
        case ColorSource::VertexSpecular: return "inSpecular";
        case ColorSource::Material: break;
    }
    return material;
}

// The vertex coordinate set widened to four components the way the device does: the first
// missing component is 1, the rest 0 (so a 2-D (u, v) reads as (u, v, 1, 0) and a texture
// matrix's third row carries the translation).
std::string WidenedSet(const FixedFunctionKey& key, int set) {
    const std::string name = "inTexCoord" + std::to_string(set);
    switch (key.texCoordSize[set]) {
        case 1: return "vec4(" + name + ".x, 1.0, 0.0, 0.0)";
        case 2: return "vec4(" + name + ".xy, 1.0, 0.0)";
        case 3: return "vec4(" + name + ".xyz, 1.0)";
        case 4: return name;
        default: return "vec4(0.0)";
    }
}

// A stage's varyings in a program of its own meet the other stage's by location, not by name.
std::string At(bool separate, int location) {
    return separate ? "layout(location = " + std::to_string(location) + ") " : std::string();
}
enum : int { kVaryingDiffuse = 0, kVaryingSpecular = 1, kVaryingTexCoord0 = 2 };

// A vertex stage of its own gives at least two stages their coordinates, so that one- and
// two-stage draws share it; a fragment stage reads only those it has.
int SeparateCoordOutputs(const FixedFunctionKey& key) { return key.stageCount > 2 ? key.stageCount : 2; }

std::string GenerateVertex(const FixedFunctionKey& key, const GlDialect& dialect, bool clipControl,
                           bool separate = false) {
    std::ostringstream s;
    s << Header(dialect, separate) << kBlock;
    if (separate) s << "out gl_PerVertex { vec4 gl_Position; };\n";
    s << "layout(location = 0) in vec4 inPosition;\n";
    if (key.hasNormal) s << "layout(location = 1) in vec3 inNormal;\n";
    // Without BGRA attributes the colour's bytes B, G, R, A arrive as x, y, z, w.
    const char* colorSuffix = dialect.bgra ? "" : "Bgra";
    if (key.hasDiffuse) s << "layout(location = 2) in vec4 inDiffuse" << colorSuffix << ";\n";
    if (key.hasSpecular) s << "layout(location = 3) in vec4 inSpecular" << colorSuffix << ";\n";
    if (key.hasPointSize) s << "layout(location = 4) in float inPointSize;\n";
    for (int i = 0; i < kMaxTexCoordSets; ++i) {
        if (key.texCoordSize[i] != 0) s << "layout(location = " << 5 + i << ") in vec4 inTexCoord" << i << ";\n";
    }
    const char* interp = key.flatShading ? "flat " : "";
    s << At(separate, kVaryingDiffuse) << interp << "out vec4 vDiffuse;\n"
      << At(separate, kVaryingSpecular) << interp << "out vec4 vSpecular;\n";
    const int coordOutputs = separate ? SeparateCoordOutputs(key) : key.stageCount;
    for (int i = 0; i < coordOutputs; ++i)
        s << At(separate, kVaryingTexCoord0 + i) << "out vec4 vTexCoord" << i << ";\n";
    const bool quadPoints = key.points && !dialect.geometryShaders;
    if (key.points) s << (quadPoints ? "out vec2 vSpriteCoord;\n" : "out float vPointSize;\n");

    s << "void main() {\n";
    if (!dialect.bgra) {
        if (key.hasDiffuse) s << "    vec4 inDiffuse = inDiffuseBgra.zyxw;\n";
        if (key.hasSpecular) s << "    vec4 inSpecular = inSpecularBgra.zyxw;\n";
    }
    if (key.pretransformed) {
        // Screen pixels with the device's pixel centres on integers: GL's sit half a pixel on
        // (less 1/64, as for transformed vertices).
        s << "    float w = inPosition.w != 0.0 ? 1.0 / inPosition.w : 1.0;\n"
             "    vec2 ndc = vec2((inPosition.x - viewport.z + 0.4921875) * 2.0 * viewport.x - 1.0,\n"
             "                    1.0 - (inPosition.y - viewport.w + 0.4921875) * 2.0 * viewport.y);\n"
             "    gl_Position = vec4(ndc * w, "
          << (dialect.depthClamp ? "inPosition.z" : "clamp(inPosition.z, 0.0, 1.0)")
          << " * w, w);\n"
             "    vec3 eye = vec3(0.0);\n";
        // Without GL's depth clamp, z kept within 0..1 per vertex: the vertex is never clipped
        // by depth, as the device does not clip pre-transformed vertices.
    } else {
        s << "    vec4 position = vec4(inPosition.xyz, 1.0);\n"
             "    vec3 eye = (worldView * position).xyz;\n"
             "    gl_Position = worldViewProjection * position;\n"
             // Half a pixel right and down, less 1/64: an edge then never runs exactly through a
             // pixel centre, and GL covers the pixels the device's top-left rule covers.
             "    gl_Position.xy += vec2(viewport.x, -viewport.y) * (0.984375 * gl_Position.w);\n";
    }
    if (!clipControl) {
        // Without clip control: the device's 0..w depth becomes GL's -w..w, and y is flipped so
        // that row 0 of every framebuffer is the top of the picture, as with clip control.
        s << "    gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;\n"
             "    gl_Position.y = -gl_Position.y;\n";
    }
    const bool wantsNormal = key.hasNormal && !key.pretransformed;
    if (wantsNormal) {
        s << "    vec3 normal = mat3(normalMatrix) * inNormal;\n";
        if (key.normalizeNormals) s << "    normal = normalize(normal);\n";
    } else {
        s << "    vec3 normal = vec3(0.0);\n";
    }

    if (key.lighting && !key.pretransformed) {
        const std::string md = Source(key.diffuseSource, "materialDiffuse");
        const std::string ma = Source(key.ambientSource, "materialAmbient");
        const std::string ms = Source(key.specularSource, "materialSpecular");
        const std::string me = Source(key.emissiveSource, "materialEmissive");
        s << "    vec3 ambientSum = vec3(0.0), diffuseSum = vec3(0.0), specularSum = vec3(0.0);\n";
        // A vertex stage of its own takes the specular switches from the block (params.z, .w),
        // so that draws with and without highlights share it; when off, the sum stays zero.
        const bool specular = separate || key.specularEnable;
        if (specular && wantsNormal) {
            if (separate)
                s << "    vec3 toViewer = params.w != 0.0 ? -normalize(eye) : vec3(0.0, 0.0, -1.0);\n";
            else
                s << "    vec3 toViewer = " << (key.localViewer ? "-normalize(eye)" : "vec3(0.0, 0.0, -1.0)") << ";\n";
        }
        for (int i = 0; i < key.lightCount; ++i) {
            const std::string l = "lights[" + std::to_string(i) + "]";
            s << "    {\n        float factor = 1.0;\n        vec3 toLight;\n";
            if (key.lightType[i] == LIGHT_DIRECTIONAL) {
                s << "        toLight = -" << l << ".direction.xyz;\n        {\n";
            } else {
                s << "        vec3 offset = " << l << ".position.xyz - eye;\n"
                  << "        float dist = length(offset);\n"
                  << "        toLight = offset / dist;\n"
                  << "        factor = 1.0 / (" << l << ".attenuation.x + " << l << ".attenuation.y * dist + " << l
                  << ".attenuation.z * dist * dist);\n";
                if (key.lightType[i] == LIGHT_SPOT) {
                    s << "        float rho = dot(-toLight, " << l << ".direction.xyz);\n"
                      << "        if (rho <= " << l << ".spot.y) factor = 0.0;\n"
                      << "        else if (rho <= " << l << ".spot.x) factor *= pow((rho - " << l << ".spot.y) / (" << l
                      << ".spot.x - " << l << ".spot.y), " << l << ".spot.z);\n";
                }
                // Beyond its range a light adds nothing at all, its ambient part included.
                s << "        if (dist <= " << l << ".attenuation.w) {\n";
            }
            s << "        ambientSum += " << l << ".ambient.rgb * factor;\n";
            if (wantsNormal) {
                s << "        float nDotL = dot(normal, toLight);\n"
                  << "        diffuseSum += " << l << ".diffuse.rgb * max(nDotL, 0.0) * factor;\n";
                if (specular) {
                    s << (separate ? "        if (params.z != 0.0 && nDotL > 0.0) {\n" : "        if (nDotL > 0.0) {\n")
                      << "            float nDotH = dot(normal, normalize(toLight + toViewer));\n"
                      << "            if (nDotH > 0.0) specularSum += " << l
                      << ".specular.rgb * pow(nDotH, params.x) * factor;\n"
                      << "        }\n";
                }
            }
            s << "        }\n    }\n";
        }
        s << "    vec3 lit = " << me << ".rgb + " << ma << ".rgb * globalAmbient.rgb + " << ma << ".rgb * ambientSum + "
          << md << ".rgb * diffuseSum;\n"
          << "    vDiffuse = clamp(vec4(lit, " << md << ".a), 0.0, 1.0);\n"
          << "    vSpecular = clamp(vec4(" << ms << ".rgb * specularSum, 0.0), 0.0, 1.0);\n";
    } else {
        s << "    vDiffuse = " << (key.hasDiffuse ? "inDiffuse" : "vec4(1.0)") << ";\n";
        s << "    vSpecular = " << (key.hasSpecular ? "inSpecular" : "vec4(0.0)") << ";\n";
    }

    if (separate) {
        // Each stage's source (x: set 0..7, 8 normal, 9 position, 10 reflection) and transform
        // count (y) come from the block; choosing among ready values keeps them exact.
        s << "    vec4 candidates[11];\n";
        for (int set = 0; set < kMaxTexCoordSets; ++set)
            s << "    candidates[" << set << "] = " << WidenedSet(key, set) << ";\n";
        s << "    candidates[8] = vec4(normal, 1.0);\n"
             "    candidates[9] = vec4(eye, 1.0);\n"
             "    candidates[10] = vec4(reflect(normalize(eye), normal), 1.0);\n";
        for (int i = 0; i < coordOutputs; ++i) {
            const std::string out = "vTexCoord" + std::to_string(i), at = "stageCoords[" + std::to_string(i) + "]";
            s << "    {\n        vec4 c = vec4(0.0);\n"
                 "        for (int k = 0; k < 11; ++k) if (float(k) == "
              << at << ".x) c = candidates[k];\n"
              << "        " << out << " = " << at << ".y >= 2.0 ? textureMatrix[" << i << "] * c : c;\n"
              << "        if (" << at << ".y == 2.0) " << out << ".zw = vec2(0.0);\n"
              << "        if (" << at << ".y == 3.0) " << out << ".w = 0.0;\n    }\n";
        }
    }
    for (int i = 0; i < (separate ? 0 : key.stageCount); ++i) {
        const StageKey& st = key.stages[i];
        const std::string out = "vTexCoord" + std::to_string(i);
        std::string in;
        switch (st.coordSource) {
            case CoordSource::Vertex: in = WidenedSet(key, st.coordSet); break;
            case CoordSource::CameraNormal: in = "vec4(normal, 1.0)"; break;
            case CoordSource::CameraPosition: in = "vec4(eye, 1.0)"; break;
            case CoordSource::CameraReflection: in = "vec4(reflect(normalize(eye), normal), 1.0)"; break;
        }
        if (st.transformCount >= 2) {
            s << "    " << out << " = textureMatrix[" << i << "] * " << in << ";\n";
            if (st.transformCount == 2) s << "    " << out << ".zw = vec2(0.0);\n";
            if (st.transformCount == 3) s << "    " << out << ".w = 0.0;\n";
        } else {
            s << "    " << out << " = " << in << ";\n";
        }
    }

    if (key.points) {
        s << "    float size = " << (key.hasPointSize ? "inPointSize" : "pointSize.x") << ";\n";
        if (key.pointScale && !key.pretransformed) {
            s << "    float eyeDistance = length(eye);\n"
                 "    size = pointSize.w * size * sqrt(1.0 / (pointScale.x + pointScale.y * eyeDistance + "
                 "pointScale.z * eyeDistance * eyeDistance));\n";
        }
        if (!quadPoints) {
            s << "    vPointSize = clamp(size, pointSize.y, pointSize.z);\n";
        } else {
            // Corner 0 is the top left, 1 the bottom left, 2 the top right, 3 the bottom right,
            // the order the geometry shader emits them in; the same arithmetic places them.
            s << "    vec2 extent = clamp(size, pointSize.y, pointSize.z) * viewport.xy;\n"
                 "    vSpriteCoord = vec2(float(gl_VertexID >> 1), float(gl_VertexID & 1));\n"
                 "    vec2 offset = vec2(vSpriteCoord.x * 2.0 - 1.0, "
              << (clipControl ? "1.0 - 2.0 * vSpriteCoord.y" : "2.0 * vSpriteCoord.y - 1.0")
              << ") * extent;\n"
                 "    gl_Position = gl_Position + vec4(offset * gl_Position.w, 0.0, 0.0);\n";
        }
    }
    s << "}\n";
    return s.str();
}

std::string Argument(int arg) {
    std::string base;
    switch (arg & 0x0F) {
        case TA_DIFFUSE: base = "diffuse"; break;
        case TA_CURRENT: base = "current"; break;
        case TA_TEXTURE: base = "tex"; break;
        case TA_TFACTOR: base = "textureFactor"; break;
        case TA_SPECULAR: base = "specular"; break;
        case TA_TEMP: base = "temp"; break;
        default: base = "vec4(0.0)"; break;
    }
    if (arg & TA_ALPHAREPLICATE) base = base + ".aaaa";
    if (arg & TA_COMPLEMENT) base = "(1.0 - " + base + ")";
    return base;
}

// One combiner: `c` selects the components (".rgb" or ".a"); a0..a2 are vec4 expressions.
std::string Operation(int op, const std::string& a0, const std::string& a1, const std::string& a2, const char* c) {
    const std::string x1 = a1 + c, x2 = a2 + c, x0 = a0 + c;
    auto blend = [&](const std::string& alpha) { return x1 + " * " + alpha + " + " + x2 + " * (1.0 - " + alpha + ")"; };
    const bool color = c[1] == 'r';
    switch (op) {
        case TOP_SELECTARG1: return x1;
        case TOP_SELECTARG2: return x2;
        case TOP_MODULATE: return x1 + " * " + x2;
        case TOP_MODULATE2X: return x1 + " * " + x2 + " * 2.0";
        case TOP_MODULATE4X: return x1 + " * " + x2 + " * 4.0";
        case TOP_ADD: return x1 + " + " + x2;
        case TOP_ADDSIGNED: return x1 + " + " + x2 + " - 0.5";
        case TOP_ADDSIGNED2X: return "(" + x1 + " + " + x2 + " - 0.5) * 2.0";
        case TOP_SUBTRACT: return x1 + " - " + x2;
        case TOP_ADDSMOOTH: return x1 + " + " + x2 + " - " + x1 + " * " + x2;
        case TOP_BLENDDIFFUSEALPHA: return blend("diffuse.a");
        case TOP_BLENDTEXTUREALPHA: return blend("tex.a");
        case TOP_BLENDFACTORALPHA: return blend("textureFactor.a");
        case TOP_BLENDCURRENTALPHA: return blend("current.a");
        case TOP_BLENDTEXTUREALPHAPM: return x1 + " + " + x2 + " * (1.0 - tex.a)";
        case TOP_MODULATEALPHA_ADDCOLOR: return color ? x1 + " + " + a1 + ".a * " + x2 : x1;
        case TOP_MODULATECOLOR_ADDALPHA: return color ? x1 + " * " + x2 + " + " + a1 + ".a" : x1;
        case TOP_MODULATEINVALPHA_ADDCOLOR: return color ? "(1.0 - " + a1 + ".a) * " + x2 + " + " + x1 : x1;
        case TOP_MODULATEINVCOLOR_ADDALPHA: return color ? "(1.0 - " + x1 + ") * " + x2 + " + " + a1 + ".a" : x1;
        case TOP_DOTPRODUCT3: {
            const std::string dot = "4.0 * dot(" + a1 + ".rgb - 0.5, " + a2 + ".rgb - 0.5)";
            return color ? "vec3(" + dot + ")" : dot;
        }
        case TOP_MULTIPLYADD: return x0 + " + " + x1 + " * " + x2;
        case TOP_LERP: return x0 + " * " + x1 + " + (1.0 - " + x0 + ") * " + x2;
        default:
            // PREMODULATE and the bump-mapping operations need data this device does not have;
            // the device reports them once and the stage passes its first argument through.
            return x1;
    }
}

std::string GenerateFragment(const FixedFunctionKey& key, const GlDialect& dialect, bool separate = false) {
    std::ostringstream s;
    s << Header(dialect, separate) << kBlock;
    bool anyTextured = false;
    for (int i = 0; i < key.stageCount; ++i) anyTextured = anyTextured || key.stages[i].textured;
    const bool shaderBias = anyTextured && !dialect.samplerLodBias;
    if (shaderBias) s << "layout(std140) uniform Stages {\n    vec4 lodBias[8];\n};\n";
    const char* interp = key.flatShading ? "flat " : "";
    s << At(separate, kVaryingDiffuse) << interp << "in vec4 vDiffuse;\n"
      << At(separate, kVaryingSpecular) << interp << "in vec4 vSpecular;\n";
    for (int i = 0; i < key.stageCount; ++i) {
        s << At(separate, kVaryingTexCoord0 + i) << "in vec4 vTexCoord" << i << ";\n";
        if (key.stages[i].textured) s << "uniform sampler2D uTexture" << i << ";\n";
    }
    if (key.pointSprite) s << "in vec2 vSpriteCoord;\n";
    s << "out vec4 fragColor;\n";
    s << "void main() {\n"
         "    vec4 diffuse = vDiffuse;\n"
         "    vec4 specular = vSpecular;\n"
         "    vec4 current = diffuse;\n"
         "    vec4 temp = vec4(0.0);\n";
    for (int i = 0; i < key.stageCount; ++i) {
        const StageKey& st = key.stages[i];
        s << "    {\n";
        if (st.textured) {
            std::string coord;
            if (key.pointSprite) {
                // Sprite corners: u left to right, v top to bottom.
                coord = "vSpriteCoord";
            } else {
                const std::string t = "vTexCoord" + std::to_string(i);
                coord = st.projected && st.transformCount >= 2
                            ? t + ".xy / " + t + "[" + std::to_string(st.transformCount - 1) + "]"
                            : t + ".xy";
            }
            s << "        vec4 tex = texture(uTexture" << i << ", " << coord;
            if (shaderBias) s << ", lodBias[" << i << "].x";
            s << ");\n";
        } else {
            // Alpha arguments and implicit reads of a stage without a texture see zero.
            s << "        vec4 tex = vec4(0.0);\n";
        }
        const std::string c0 = Argument(st.colorArg0), c1 = Argument(st.colorArg1), c2 = Argument(st.colorArg2);
        const std::string al0 = Argument(st.alphaArg0), al1 = Argument(st.alphaArg1), al2 = Argument(st.alphaArg2);
        s << "        vec3 rgb = clamp(" << Operation(st.colorOp, c0, c1, c2, ".rgb") << ", 0.0, 1.0);\n";
        if (st.alphaOp == TOP_DISABLE) {
            s << "        float alpha = current.a;\n";
        } else {
            s << "        float alpha = clamp(" << Operation(st.alphaOp, al0, al1, al2, ".a") << ", 0.0, 1.0);\n";
        }
        const bool last = i + 1 == key.stageCount;
        s << "        " << (st.resultToTemp && !last ? "temp" : "current") << " = vec4(rgb, alpha);\n";
        s << "    }\n";
    }
    if (key.specularEnable) s << "    current.rgb = clamp(current.rgb + specular.rgb, 0.0, 1.0);\n";
    if (key.alphaFunc != 0) {
        static const char* const kCompare[] = {"", "false", "<", "==", "<=", ">", "!=", ">=", "true"};
        const int f = key.alphaFunc <= 8 ? key.alphaFunc : 8;
        if (f == 1) {
            s << "    discard;\n";
        } else if (f != 8) {
            // The reference is an integer 0..255 compared with the alpha on the same scale.
            s << "    if (!(floor(current.a * 255.0 + 0.5) " << kCompare[f] << " params.y * 255.0)) discard;\n";
        }
    }
    s << "    fragColor = current;\n}\n";
    return s.str();
}

// Expands each point into a square of the point's size in pixels around its centre.
std::string GenerateGeometry(const FixedFunctionKey& key, const GlDialect& dialect, bool clipControl) {
    std::ostringstream s;
    s << Header(dialect) << kBlock;
    s << "layout(points) in;\nlayout(triangle_strip, max_vertices = 4) out;\n";
    const char* interp = key.flatShading ? "flat " : "";
    s << interp << "in vec4 vsDiffuse[];\n" << interp << "in vec4 vsSpecular[];\n";
    s << "in float vsPointSize[];\n";
    s << interp << "out vec4 vDiffuse;\n" << interp << "out vec4 vSpecular;\n";
    for (int i = 0; i < key.stageCount; ++i) {
        s << "in vec4 vsTexCoord" << i << "[];\nout vec4 vTexCoord" << i << ";\n";
    }
    s << "out vec2 vSpriteCoord;\n";
    s << "void corner(vec2 offset, vec2 coord) {\n"
         "    gl_Position = gl_in[0].gl_Position + vec4(offset * gl_in[0].gl_Position.w, 0.0, 0.0);\n"
         "    vDiffuse = vsDiffuse[0];\n"
         "    vSpecular = vsSpecular[0];\n";
    for (int i = 0; i < key.stageCount; ++i) s << "    vTexCoord" << i << " = vsTexCoord" << i << "[0];\n";
    s << "    vSpriteCoord = coord;\n"
         "    EmitVertex();\n"
         "}\n";
    // Half the size in clip units: a pixel is 2 / width of normalised x. The picture's top is
    // +y, unless the vertex shader already flipped y (no clip control).
    s << "void main() {\n"
         "    vec2 extent = vsPointSize[0] * viewport.xy;\n"
         "    float up = "
      << (clipControl ? "1.0" : "-1.0")
      << ";\n"
         "    corner(vec2(-extent.x, up * extent.y), vec2(0.0, 0.0));\n"
         "    corner(vec2(-extent.x, -up * extent.y), vec2(0.0, 1.0));\n"
         "    corner(vec2(extent.x, up * extent.y), vec2(1.0, 0.0));\n"
         "    corner(vec2(extent.x, -up * extent.y), vec2(1.0, 1.0));\n"
         "    EndPrimitive();\n"
         "}\n";
    return s.str();
}

// The vertex shader's outputs feed the geometry shader under names of their own.
std::string RenameOutputs(std::string vertex) {
    // The names are matched as plain text: "vTexCoord" covers each numbered varying, but another
    // identifier containing one of these strings would be renamed as well.
    for (const char* name : {"vDiffuse", "vSpecular", "vTexCoord", "vPointSize"}) {
        const std::string from = name, to = std::string("vs") + (name + 1);
        // The search resumes after the inserted name; "vsDiffuse" does not contain "vDiffuse", so
        // nothing is renamed twice.
        for (std::size_t at = vertex.find(from); at != std::string::npos; at = vertex.find(from, at + to.size())) {
            vertex.replace(at, from.size(), to);
        }
    }
    return vertex;
}

}  // namespace

GeneratedProgram GenerateProgram(const FixedFunctionKey& key, const GlDialect& dialect, bool clipControl) {
    if (key.points && dialect.geometryShaders) {
        return {RenameOutputs(GenerateVertex(key, dialect, clipControl)), GenerateGeometry(key, dialect, clipControl),
                GenerateFragment(key, dialect)};
    }
    return {GenerateVertex(key, dialect, clipControl), std::string(), GenerateFragment(key, dialect)};
}

bool SeparableStages(const FixedFunctionKey& key) { return key.points == 0 && key.lightCount > 0; }

GeneratedProgram GenerateSeparateStages(const FixedFunctionKey& key, const GlDialect& dialect, bool clipControl) {
    return {GenerateVertex(key, dialect, clipControl, true), std::string(), GenerateFragment(key, dialect, true)};
}

}  // namespace d3d8gl
