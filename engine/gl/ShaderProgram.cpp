/*
 * Turns pairs of GLSL sources into linked OpenGL programs, taking a cached program where there is
 * one. BuildFromFiles looks both names up in the built-in table and hands the sources to Build,
 * which tries ProgramCache first and otherwise compiles, links and stores the result. A failure on
 * either path is logged and leaves the object with no program, so valid() is false and Uniform
 * gives -1. The calls reach GL directly, so a context must be current, also when a program that
 * was built is destroyed.
 */
#include "engine/gl/ShaderProgram.h"

#include <cstring>
#include <string>

#include "engine/gl/ProgramCache.h"
#include "engine/platform/Log.h"

namespace engine::gl {

extern const ShaderFile SHADER_FILES[];
extern const int SHADER_FILE_COUNT;

namespace {

// GL counts the terminating null in the length, so 1 or less means an empty log. For the log "abc"
// the length is 4 and written comes back as 3, which the resize then cuts to.
std::string InfoLog(GLuint object, bool isProgram) {
  GLint length = 0;
  if (isProgram) {
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  } else {
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  }
  if (length <= 1) return "(the driver gave no log)";
  std::string log(static_cast<std::size_t>(length), '\0');
  GLsizei written = 0;
  if (isProgram) {
    glGetProgramInfoLog(object, length, &written, log.data());
  } else {
    glGetShaderInfoLog(object, length, &written, log.data());
  }
  log.resize(static_cast<std::size_t>(written));
  while (!log.empty() && (log.back() == '\n' || log.back() == '\0')) log.pop_back();
  return log;
}

GLuint Compile(GLenum stage, std::string_view name, std::string_view source, GlslDialect dialect) {
  const std::string_view prefix = VersionPrefix(dialect);
  // The prefix goes first because GLSL wants the #version line before any other code. Explicit
  // lengths let the views be passed without a terminating null.
  const GLchar* parts[] = {prefix.data(), source.data()};
  const GLint lengths[] = {static_cast<GLint>(prefix.size()), static_cast<GLint>(source.size())};
  GLuint shader = glCreateShader(stage);
  glShaderSource(shader, 2, parts, lengths);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    Log::Error("shader " + std::string(name) + " did not compile:\n" + InfoLog(shader, false));
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

std::string_view VersionPrefix(GlslDialect dialect) {
  return dialect == GlslDialect::GlslEs300 ? "#version 300 es\nprecision highp float;\n"
                                           : "#version 330 core\n";
}

GlslDialect CurrentDialect() {
  return epoxy_is_desktop_gl() ? GlslDialect::Glsl330 : GlslDialect::GlslEs300;
}

const char* FindShaderSource(std::string_view name) {
  for (int i = 0; i < SHADER_FILE_COUNT; ++i) {
    if (name == SHADER_FILES[i].name) return SHADER_FILES[i].source;
  }
  return nullptr;
}

ShaderProgram::~ShaderProgram() {
  Release();
}

void ShaderProgram::Release() {
  if (program_) glDeleteProgram(program_);
  // Zero marks the object empty, so a second Release does not delete the same name again.
  program_ = 0;
}

bool ShaderProgram::Build(std::string_view name, std::string_view vertexName,
                          std::string_view vertexSource, std::string_view fragmentName,
                          std::string_view fragmentSource, GlslDialect dialect) {
  // The old program goes first, so a failed rebuild leaves none rather than a stale one.
  Release();
  const std::string_view prefix = VersionPrefix(dialect);
  const std::string_view vertexPieces[] = {prefix, vertexSource};
  const std::string_view fragmentPieces[] = {prefix, fragmentSource};
  // The prefix is among the pieces, so the cache is given the dialect along with the source.
  const ProgramSources sources{vertexPieces, fragmentPieces};
  if (GLuint cached = ProgramCache::Load(name, sources)) {
    program_ = cached;
    return true;
  }
  // Both stages are compiled before either is checked, so one run logs the errors of both.
  GLuint vertex = Compile(GL_VERTEX_SHADER, vertexName, vertexSource, dialect);
  GLuint fragment = Compile(GL_FRAGMENT_SHADER, fragmentName, fragmentSource, dialect);
  if (!vertex || !fragment) {
    if (vertex) glDeleteShader(vertex);
    if (fragment) glDeleteShader(fragment);
    Log::Error("shader program " + std::string(name) + " is not built: nothing is drawn with it");
    return false;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  // GL only flags an attached shader for deletion; it is freed once the program lets go of it.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    Log::Error("shader program " + std::string(name) + " (" + std::string(vertexName) + ", " +
               std::string(fragmentName) + ") did not link:\n" + InfoLog(program, true));
    glDeleteProgram(program);
    return false;
  }
  program_ = program;
  // Reached only after a successful link, so a broken program is not stored.
  ProgramCache::Store(name, sources, program);
  return true;
}

bool ShaderProgram::BuildFromFiles(std::string_view name, std::string_view vertexFile,
                                   std::string_view fragmentFile, GlslDialect dialect) {
  const char* vertex = FindShaderSource(vertexFile);
  const char* fragment = FindShaderSource(fragmentFile);
  if (!vertex || !fragment) {
    Log::Error("shader program " + std::string(name) + ": no shader file named " +
               std::string(vertex ? fragmentFile : vertexFile));
    // Build is not reached here, so the previous program has to be dropped explicitly.
    Release();
    return false;
  }
  return Build(name, vertexFile, vertex, fragmentFile, fragment, dialect);
}

GLint ShaderProgram::Uniform(const char* name) const {
  return program_ ? glGetUniformLocation(program_, name) : -1;
}

}  // namespace engine::gl
