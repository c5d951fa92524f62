#pragma once

#include <epoxy/gl.h>

#include <string>
#include <string_view>

namespace engine::gl {

// The two GLSL dialects our shaders are written for: the sources carry no version line and
// the loader puts the dialect's prefix in front.
enum class GlslDialect { Glsl330, GlslEs300 };

// "#version 330 core\n", or "#version 300 es\n" with a default float precision.
std::string_view VersionPrefix(GlslDialect dialect);
// The dialect of the current context: GLSL ES 300 on an OpenGL ES context, else 330.
GlslDialect CurrentDialect();

// A shader file built into the library (engine/gl/shaders), by its file name.
struct ShaderFile {
  const char* name;
  const char* source;
};
// Null for a name that is not there.
const char* FindShaderSource(std::string_view name);

// A linked program. Build logs what went wrong, with the shader's name and the driver's own
// log, and leaves the program empty, so that the caller can decide to draw nothing.
class ShaderProgram {
 public:
  ShaderProgram() = default;
  ~ShaderProgram();
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;

  // `name` names the program in messages; the sources are without their version line.
  bool Build(std::string_view name, std::string_view vertexName, std::string_view vertexSource,
             std::string_view fragmentName, std::string_view fragmentSource, GlslDialect dialect);
  // From the built-in files of those names.
  bool BuildFromFiles(std::string_view name, std::string_view vertexFile,
                      std::string_view fragmentFile, GlslDialect dialect);

  bool valid() const { return program_ != 0; }
  GLuint id() const { return program_; }
  // -1 for a uniform the program does not have (or that the driver optimised away).
  GLint Uniform(const char* name) const;

 private:
  void Release();
  GLuint program_ = 0;
};

}  // namespace engine::gl
