#pragma once

#include <string_view>

namespace engine::gl {

// Compiles and links a program from sources written for both GLSL 330 and GLSL ES 300 (no
// version line: the one the current context speaks is put in front). 0, with the compiler's
// message logged, when it fails. Needs a current context.
unsigned CompileProgram(std::string_view vertexSource, std::string_view fragmentSource,
                        std::string_view name);

// Whether the current context is OpenGL ES.
bool ContextIsEs();

}  // namespace engine::gl
