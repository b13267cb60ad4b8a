#include "platform/d3d8/gl/ProgramCache.h"

#include "platform/d3d8/gl/GlApi.h"
#include "platform/d3d8/gl/ShaderGenerator.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace d3d8gl {
namespace {

GLuint Compile(GLenum type, const std::string& source) {
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
        std::fprintf(stderr, "d3d8 gl: %s shader failed to compile:\n%s\n--- source ---\n%s\n",
                     type == GL_VERTEX_SHADER     ? "vertex"
                     : type == GL_GEOMETRY_SHADER ? "geometry"
                                                  : "fragment",
                     log, text);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

ProgramCache::~ProgramCache() {
    for (auto& entry : programs_) {
        if (entry.second != 0) glDeleteProgram(entry.second);
    }
}

unsigned ProgramCache::Get(const FixedFunctionKey& key) {
    auto found = programs_.find(key);
    if (found != programs_.end()) return found->second;
    const unsigned program = Build(key);
    // A failed build is cached as 0 too, so a broken combination is reported once, not per draw.
    programs_.emplace(key, program);
    return program;
}

unsigned ProgramCache::Build(const FixedFunctionKey& key) {
    const auto start = std::chrono::steady_clock::now();
    const GeneratedProgram source = GenerateProgram(key, dialect_, clipControl_);
    GLuint vertex = Compile(GL_VERTEX_SHADER, source.vertex);
    GLuint fragment = Compile(GL_FRAGMENT_SHADER, source.fragment);
    GLuint geometry = source.geometry.empty() ? 0 : Compile(GL_GEOMETRY_SHADER, source.geometry);
    GLuint program = 0;
    if (vertex != 0 && fragment != 0 && (source.geometry.empty() || geometry != 0)) {
        program = glCreateProgram();
        glAttachShader(program, vertex);
        if (geometry != 0) glAttachShader(program, geometry);
        glAttachShader(program, fragment);
        glLinkProgram(program);
        GLint ok = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (ok != GL_TRUE) {
            char log[2048] = {};
            glGetProgramInfoLog(program, sizeof log - 1, nullptr, log);
            std::fprintf(stderr, "d3d8 gl: program failed to link:\n%s\n", log);
            glDeleteProgram(program);
            program = 0;
        } else {
            const GLuint block = glGetUniformBlockIndex(program, "FixedFunction");
            if (block != GL_INVALID_INDEX) glUniformBlockBinding(program, block, 0);
            const GLuint stages = glGetUniformBlockIndex(program, "Stages");
            if (stages != GL_INVALID_INDEX) glUniformBlockBinding(program, stages, kStageBlockBinding);
            glUseProgram(program);
            for (int i = 0; i < kMaxStages; ++i) {
                const std::string name = "uTexture" + std::to_string(i);
                const GLint location = glGetUniformLocation(program, name.c_str());
                if (location >= 0) glUniform1i(location, i);
            }
            // The device tracks the bound program; leave none bound so its shadow stays true.
            glUseProgram(0);
        }
    }
    if (vertex != 0) glDeleteShader(vertex);
    if (fragment != 0) glDeleteShader(fragment);
    if (geometry != 0) glDeleteShader(geometry);
    ReportGlError("building a fixed-function program");
    ++compiles_;
    compileMs_ += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return program;
}

}  // namespace d3d8gl
