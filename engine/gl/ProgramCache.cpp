/*
 * Saves linked programs to files and brings them back, each file guarded by a key and a checksum.
 * Store asks GL for the binary, EncodeProgramBinary puts a header before it, and the file is
 * written under the program's name. Load goes the other way: DecodeProgramBinary turns down a file
 * that does not fit, and GL has the last word through the link status. Both build the key from the
 * driver's strings and the sources, so a change in either turns the old file into a miss. The
 * folder is shared by the whole process and has to be set before either does anything.
 */
#include "engine/gl/ProgramCache.h"

#include <cstring>
#include <string>
#include <string_view>

#include "engine/platform/Storage.h"

namespace engine::gl {

namespace {

constexpr char MAGIC[4] = {'P', 'P', 'G', 'B'};
// DecodeProgramBinary refuses other numbers, so a change to the header's layout needs a new one
// here.
constexpr std::uint32_t FORMAT_VERSION = 1;
// magic, version, key, driver format, length, checksum
constexpr std::size_t HEADER_BYTES = 4 + 4 + 8 + 4 + 4 + 8;

// FNV-1a: a key and a checksum, not a defence against anyone writing the folder on purpose
// (who could as well replace the game).
struct Hash {
  std::uint64_t value = 14695981039346656037ull;
  void Add(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) value = (value ^ bytes[i]) * 1099511628211ull;
  }
  void Add(std::string_view text) {
    // The length first, so that pieces cut elsewhere never hash alike.
    const std::uint64_t size = text.size();
    // Without it "ab", "c" and "a", "bc" would feed the same bytes and give one key.
    Add(&size, sizeof size);
    Add(text.data(), text.size());
  }
};

// Copies the value in the machine's own byte order; the caller makes sure that offset plus its
// size lies inside the file.
template <typename T>
void Put(std::vector<unsigned char>& file, std::size_t offset, T value) {
  std::memcpy(file.data() + offset, &value, sizeof(T));
}

template <typename T>
T Get(std::span<const unsigned char> file, std::size_t offset) {
  T value;
  std::memcpy(&value, file.data() + offset, sizeof(T));
  return value;
}

std::filesystem::path& CacheFolder() {
  static std::filesystem::path folder;
  return folder;
}

std::string DriverName() {
  auto text = [](GLenum name) {
    // GL may answer null, from which a std::string must not be made.
    const GLubyte* value = glGetString(name);
    return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
  };
  return text(GL_VENDOR) + '\n' + text(GL_RENDERER) + '\n' + text(GL_VERSION) + '\n' +
         text(GL_SHADING_LANGUAGE_VERSION);
}

bool DriverHasBinaries() {
  // Asked first, as the calls of a missing extension would not return.
  const bool offered =
      epoxy_is_desktop_gl()
          ? epoxy_gl_version() >= 41 || epoxy_has_gl_extension("GL_ARB_get_program_binary")
          : epoxy_gl_version() >= 30;
  if (!offered) return false;
  // A driver can offer the calls and still list no format, and then there is nothing to store or
  // load.
  GLint formats = 0;
  glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
  return formats > 0;
}

// The name alone picks the file, so two programs under one name would keep overwriting each
// other's binary.
std::filesystem::path FileOf(std::string_view name) {
  return CacheFolder() / (std::string(name) + ".program");
}

}  // namespace

std::uint64_t ProgramKey(std::string_view driver, const ProgramSources& sources) {
  Hash hash;
  hash.Add(driver);
  for (auto stage : {sources.vertex, sources.fragment}) {
    // The count marks where a stage ends, so a piece moved from the vertex to the fragment stage
    // changes the key.
    const std::uint64_t pieces = stage.size();
    hash.Add(&pieces, sizeof pieces);
    for (std::string_view piece : stage) hash.Add(piece);
  }
  return hash.value;
}

std::vector<unsigned char> EncodeProgramBinary(std::uint64_t key, const ProgramBinary& binary) {
  Hash checksum;
  checksum.Add(binary.bytes.data(), binary.bytes.size());
  std::vector<unsigned char> file(HEADER_BYTES + binary.bytes.size());
  std::memcpy(file.data(), MAGIC, sizeof MAGIC);
  Put(file, 4, FORMAT_VERSION);
  Put(file, 8, key);
  Put(file, 16, static_cast<std::uint32_t>(binary.format));
  Put(file, 20, static_cast<std::uint32_t>(binary.bytes.size()));
  Put(file, 24, checksum.value);
  if (!binary.bytes.empty()) {
    std::memcpy(file.data() + HEADER_BYTES, binary.bytes.data(), binary.bytes.size());
  }
  return file;
}

std::optional<ProgramBinary> DecodeProgramBinary(std::span<const unsigned char> file,
                                                 std::uint64_t key) {
  // The size is tested first, because the reads below go to fixed offsets up to byte 32.
  if (file.size() < HEADER_BYTES || std::memcmp(file.data(), MAGIC, sizeof MAGIC) != 0) {
    return std::nullopt;
  }
  if (Get<std::uint32_t>(file, 4) != FORMAT_VERSION || Get<std::uint64_t>(file, 8) != key) {
    return std::nullopt;
  }
  const auto length = Get<std::uint32_t>(file, 20);
  // The size must match exactly: a length of 100 needs a file of 132 bytes, so one cut short or
  // with a tail is a miss.
  if (length == 0 || file.size() != HEADER_BYTES + length) return std::nullopt;
  ProgramBinary binary;
  binary.format = Get<std::uint32_t>(file, 16);
  binary.bytes.assign(file.begin() + HEADER_BYTES, file.end());
  Hash checksum;
  checksum.Add(binary.bytes.data(), binary.bytes.size());
  if (checksum.value != Get<std::uint64_t>(file, 24)) return std::nullopt;
  return binary;
}

namespace ProgramCache {

void SetFolder(std::filesystem::path folder) {
  CacheFolder() = std::move(folder);
}

const std::filesystem::path& Folder() {
  return CacheFolder();
}

GLuint Load(std::string_view name, const ProgramSources& sources) {
  if (CacheFolder().empty()) return 0;
  const Storage::ReadResult read = Storage::ReadWholeFile(FileOf(name));
  if (!read.bytes) return 0;
  if (!DriverHasBinaries()) return 0;
  const std::span<const unsigned char> file(
      reinterpret_cast<const unsigned char*>(read.bytes->data()), read.bytes->size());
  std::optional<ProgramBinary> binary =
      DecodeProgramBinary(file, ProgramKey(DriverName(), sources));
  if (!binary) return 0;
  GLuint program = glCreateProgram();
  glProgramBinary(program, binary->format, binary->bytes.data(),
                  static_cast<GLsizei>(binary->bytes.size()));
  // glProgramBinary returns nothing; a refused binary shows only in the link status.
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    // A driver that changed without changing its name: compiled again, and stored anew.
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

void Store(std::string_view name, const ProgramSources& sources, GLuint program) {
  if (CacheFolder().empty() || !program || !DriverHasBinaries()) return;
  GLint length = 0;
  glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
  if (length <= 0) return;
  ProgramBinary binary;
  binary.bytes.resize(static_cast<std::size_t>(length));
  GLsizei written = 0;
  glGetProgramBinary(program, length, &written, &binary.format, binary.bytes.data());
  if (written <= 0) return;
  // The driver may write less than it announced; the cut keeps unused bytes out of the stored
  // length and the checksum.
  binary.bytes.resize(static_cast<std::size_t>(written));
  const std::vector<unsigned char> file =
      EncodeProgramBinary(ProgramKey(DriverName(), sources), binary);

  // Replaced whole, so that a game starting at the same time reads the old file or the new
  // one, never half of one; quietly, as a file not written only costs one compile.
  (void)Storage::TryWriteWholeFile(
      FileOf(name), std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
}

}  // namespace ProgramCache

}  // namespace engine::gl
