/*
 * Turns one pair of shader sources into a GL program for either desktop GL or OpenGL ES. The
 * program cache is asked first; on a miss both stages are compiled and linked, and the result is
 * stored. A failure deletes the GL objects made so far and returns 0.
 */
#include "engine/gl/ui/UiShader.h"

#include <epoxy/gl.h>

#include <string>

#include "engine/gl/ProgramCache.h"
#include "engine/platform/Log.h"

namespace engine::gl {

namespace {

std::string_view Header() {
  return ContextIsEs() ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";
}

GLuint Compile(GLenum kind, std::string_view source, std::string_view name) {
  // glShaderSource is given no lengths, so it needs the terminating zero that a string_view does
  // not promise.
  const std::string full = std::string(Header()) + std::string(source);
  const char* text = full.c_str();
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char message[1024] = {};
    glGetShaderInfoLog(shader, sizeof message, nullptr, message);
    Log::Error(std::string(name) + (kind == GL_VERTEX_SHADER ? " vertex" : " fragment") +
               " shader does not compile: " + message);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

bool ContextIsEs() {
  return !epoxy_is_desktop_gl();
}

unsigned CompileProgram(std::string_view vertexSource, std::string_view fragmentSource,
                        std::string_view name) {
  // The header is among the pieces given to the cache, so ES and desktop contexts look up
  // different text.
  const std::string_view vertexPieces[] = {Header(), vertexSource};
  const std::string_view fragmentPieces[] = {Header(), fragmentSource};
  const ProgramSources sources{vertexPieces, fragmentPieces};
  if (GLuint cached = ProgramCache::Load(name, sources)) return cached;
  const GLuint vertex = Compile(GL_VERTEX_SHADER, vertexSource, name);
  // Compiled even when the vertex stage failed, so one run logs the errors of both.
  const GLuint fragment = Compile(GL_FRAGMENT_SHADER, fragmentSource, name);
  if (!vertex || !fragment) {
    if (vertex) glDeleteShader(vertex);
    if (fragment) glDeleteShader(fragment);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  // This only marks the shaders for deletion: GL keeps them while they are attached to the
  // program.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char message[1024] = {};
    glGetProgramInfoLog(program, sizeof message, nullptr, message);
    Log::Error(std::string(name) + " shader does not link: " + message);
    glDeleteProgram(program);
    return 0;
  }
  ProgramCache::Store(name, sources, program);
  return program;
}

}  // namespace engine::gl
