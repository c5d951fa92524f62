#pragma once

// Linked programs kept as the driver's own binaries (glGetProgramBinary), so that a later start
// links them without running the GLSL compiler: on Mesa's software renderer the compiler's
// first use alone is about a tenth of a windowed start-up's own work. A cached binary is used
// only for the very sources it was built from, by the very driver (vendor, renderer, version
// strings) that built it, whole (a checksum over it); anything else, or a binary the driver
// refuses, is a miss and the program is compiled from its sources as always, then stored again.
// Off until a folder is set: tests and tools compile every time and write nothing.

#include <epoxy/gl.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace engine::gl {

// What a program is built from: each stage's text as it goes to the compiler, in pieces (the
// version line, then the file).
struct ProgramSources {
  std::span<const std::string_view> vertex;
  std::span<const std::string_view> fragment;
};

// The file format, apart from GL: a header (magic, key, format, length, checksum) and the
// driver's bytes.
struct ProgramBinary {
  GLenum format = 0;
  std::vector<unsigned char> bytes;
};
std::uint64_t ProgramKey(std::string_view driver, const ProgramSources& sources);
std::vector<unsigned char> EncodeProgramBinary(std::uint64_t key, const ProgramBinary& binary);
// Nothing unless the file is whole and was written for this key.
std::optional<ProgramBinary> DecodeProgramBinary(std::span<const unsigned char> file,
                                                 std::uint64_t key);

namespace ProgramCache {
// Where the binaries go; empty (the default) turns the cache off.
void SetFolder(std::filesystem::path folder);
const std::filesystem::path& Folder();

// A program linked from the binary stored for `name` and these sources, or 0 (a miss). Needs
// a current context.
GLuint Load(std::string_view name, const ProgramSources& sources);
// Keeps a program just linked from these sources for the next start; failures are silent (the
// next start compiles again).
void Store(std::string_view name, const ProgramSources& sources, GLuint program);
}  // namespace ProgramCache

}  // namespace engine::gl
