/*
 * Turns fixed-function keys into linked GL programs and keeps them until the cache is destroyed.
 * Get answers from the map and calls Build on a miss; Build either joins two shared stage programs
 * into a pipeline or links one program of its own. Both ways run through Compile and Link, which
 * print the log and return 0 on failure, and those zeros are stored like any other result.
 * Building and destroying both call GL, so the context that owns the objects has to be current.
 */
#include "platform/d3d8/gl/ProgramCache.h"

#include "platform/d3d8/gl/GlApi.h"
#include "platform/d3d8/gl/ShaderGenerator.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace d3d8gl {
namespace {

// The info log of a shader or program whose `status` is not GL_TRUE; empty when it is.
template <auto GetParameter, auto GetInfoLog>
std::string FailureLog(GLuint object, GLenum status) {
    // Starts as a failure, so a query that writes nothing is not taken for success.
    GLint ok = GL_FALSE;
    GetParameter(object, status, &ok);
    if (ok == GL_TRUE) return {};
    char log[2048] = {};
    GetInfoLog(object, sizeof log - 1, nullptr, log);
    // Callers read an empty string as success, so a failure without a log still needs some text.
    return log[0] != 0 ? log : "(no log)";
}

GLuint Compile(GLenum type, const std::string& source) {
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    const std::string log = FailureLog<glGetShaderiv, glGetShaderInfoLog>(shader, GL_COMPILE_STATUS);
    if (!log.empty()) {
        std::fprintf(stderr, "d3d8 gl: %s shader failed to compile:\n%s\n--- source ---\n%s\n",
                     type == GL_VERTEX_SHADER     ? "vertex"
                     : type == GL_GEOMETRY_SHADER ? "geometry"
                                                  : "fragment",
                     log.c_str(), text);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Links the attached stages; 0 (reported) if that fails. Gives the program its block bindings
// and each sampler its texture unit.
GLuint Link(GLuint program) {
    glLinkProgram(program);
    const std::string log = FailureLog<glGetProgramiv, glGetProgramInfoLog>(program, GL_LINK_STATUS);
    if (!log.empty()) {
        std::fprintf(stderr, "d3d8 gl: program failed to link:\n%s\n", log.c_str());
        glDeleteProgram(program);
        return 0;
    }
    // A program that does not use a block reports GL_INVALID_INDEX for it, and no binding is set.
    const GLuint block = glGetUniformBlockIndex(program, "FixedFunction");
    if (block != GL_INVALID_INDEX) glUniformBlockBinding(program, block, 0);
    const GLuint stages = glGetUniformBlockIndex(program, "Stages");
    if (stages != GL_INVALID_INDEX) glUniformBlockBinding(program, stages, kStageBlockBinding);
    // glUniform1i writes to the program in use, so it is bound before the samplers are set:
    // uTexture2 gets unit 2, and a sampler the program lacks has location -1 and is skipped.
    glUseProgram(program);
    for (int i = 0; i < kMaxStages; ++i) {
        const std::string name = "uTexture" + std::to_string(i);
        const GLint location = glGetUniformLocation(program, name.c_str());
        if (location >= 0) glUniform1i(location, i);
    }
    // The device tracks the bound program; leave none bound so its shadow stays true.
    glUseProgram(0);
    return program;
}

}  // namespace

ProgramCache::~ProgramCache() {
    for (auto& entry : programs_) {
        if (entry.second.pipeline != 0) glDeleteProgramPipelines(1, &entry.second.pipeline);
        if (entry.second.program != 0) glDeleteProgram(entry.second.program);
    }
    // Several pipelines can share one stage program, so these are deleted from their own maps,
    // once each, and not through the entries above.
    for (auto* stages : {&vertexStages_, &fragmentStages_}) {
        for (auto& entry : *stages) {
            if (entry.second != 0) glDeleteProgram(entry.second);
        }
    }
}

ProgramHandle ProgramCache::Get(const FixedFunctionKey& key) {
    auto found = programs_.find(key);
    if (found != programs_.end()) return found->second;
    const ProgramHandle program = Build(key);
    // A failed build is cached too, so a broken combination is reported once, not per draw.
    programs_.emplace(key, program);
    return program;
}

// Looks a stage up by its whole source text and builds it on a miss. A failure is stored as 0, so
// the same text is not compiled again for another key.
unsigned ProgramCache::Stage(std::unordered_map<std::string, unsigned>& stages, unsigned type,
                             const std::string& source) {
    auto found = stages.find(source);
    if (found != stages.end()) return found->second;
    GLuint program = 0;
    if (type == GL_VERTEX_SHADER) ++vertexCompiles_;
    if (GLuint shader = Compile(type, source)) {
        program = glCreateProgram();
        // Takes effect at the next link, so it must come before Link; a pipeline accepts only
        // programs linked as separable.
        glProgramParameteri(program, GL_PROGRAM_SEPARABLE, GL_TRUE);
        glAttachShader(program, shader);
        program = Link(program);
        // While the program is alive this only marks the shader, which goes when the program does.
        glDeleteShader(shader);
    }
    stages.emplace(source, program);
    return program;
}

ProgramHandle ProgramCache::Build(const FixedFunctionKey& key) {
    const auto start = std::chrono::steady_clock::now();
    ProgramHandle handle;
    if (separateStages_ && SeparableStages(key)) {
        const GeneratedProgram source = GenerateSeparateStages(key, dialect_, clipControl_);
        const GLuint vertex = Stage(vertexStages_, GL_VERTEX_SHADER, source.vertex);
        const GLuint fragment = Stage(fragmentStages_, GL_FRAGMENT_SHADER, source.fragment);
        // If one stage failed the handle stays empty, but the other remains in its map for later
        // keys.
        if (vertex != 0 && fragment != 0) {
            glGenProgramPipelines(1, &handle.pipeline);
            glUseProgramStages(handle.pipeline, GL_VERTEX_SHADER_BIT, vertex);
            glUseProgramStages(handle.pipeline, GL_FRAGMENT_SHADER_BIT, fragment);
        }
    } else {
        const GeneratedProgram source = GenerateProgram(key, dialect_, clipControl_);
        GLuint vertex = Compile(GL_VERTEX_SHADER, source.vertex);
        ++vertexCompiles_;
        GLuint fragment = Compile(GL_FRAGMENT_SHADER, source.fragment);
        // A 0 here means either no geometry stage or a failed one; the test below tells them apart
        // by whether the source is empty.
        GLuint geometry = source.geometry.empty() ? 0 : Compile(GL_GEOMETRY_SHADER, source.geometry);
        if (vertex != 0 && fragment != 0 && (source.geometry.empty() || geometry != 0)) {
            GLuint program = glCreateProgram();
            glAttachShader(program, vertex);
            if (geometry != 0) glAttachShader(program, geometry);
            glAttachShader(program, fragment);
            handle.program = Link(program);
        }
        if (vertex != 0) glDeleteShader(vertex);
        if (fragment != 0) glDeleteShader(fragment);
        if (geometry != 0) glDeleteShader(geometry);
    }
    ReportGlError("building a fixed-function program");
    // Counts builds, not shader compiles: a key whose two stages were both found in the maps still
    // adds one, and so does a failed build. The time includes generating the source.
    ++compiles_;
    compileMs_ += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return handle;
}

}  // namespace d3d8gl
