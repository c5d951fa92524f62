// The programs' binary cache: its file is used only whole and only for what it was written for,
// and a program from the cache draws as the one it stands for.

#include "engine/gl/ProgramCache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "GlHarness.h"
#include "engine/gl/ShaderProgram.h"

namespace {

namespace fs = std::filesystem;
using engine::gl::DecodeProgramBinary;
using engine::gl::EncodeProgramBinary;
using engine::gl::ProgramBinary;
using engine::gl::ProgramKey;
using engine::gl::ProgramSources;

// Neither stage has a #version line. The tests that work out keys themselves put it in front as a
// piece of its own.
constexpr std::string_view VERTEX = "void main() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }\n";
constexpr std::string_view FRAGMENT =
    "uniform vec4 uTint;\nout vec4 color;\nvoid main() { color = uTint; }\n";
// The same program, but for the name of its uniform.
constexpr std::string_view OTHER_FRAGMENT =
    "uniform vec4 uShade;\nout vec4 color;\nvoid main() { color = uShade; }\n";

TEST(ProgramBinaryFile, IsReadBackOnlyWholeAndForItsOwnKey) {
  const ProgramBinary binary{.format = 0x8741, .bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9}};
  const std::vector<unsigned char> file = EncodeProgramBinary(42, binary);

  std::optional<ProgramBinary> back = DecodeProgramBinary(file, 42);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->format, binary.format);
  EXPECT_EQ(back->bytes, binary.bytes);

  // The key stays 42 unless a case gives its own, so the first case changes the key alone and the
  // others change only the bytes.
  struct Case {
    const char* what;
    std::function<void(std::vector<unsigned char>&)> spoil;
    std::uint64_t key = 42;
  };
  // The edits rely on the file's layout: the magic starts at byte 0, the version is at byte 4, and
  // the driver's bytes come last, which is why back() and pop_back() reach them. An XOR with a
  // nonzero value changes the byte whatever it held.
  const Case cases[] = {
      {"written for another key", [](auto&) {}, 43},
      {"empty", [](auto& f) { f.clear(); }},
      {"cut in the header", [](auto& f) { f.resize(10); }},
      {"cut in the driver's bytes", [](auto& f) { f.pop_back(); }},
      {"with bytes after its end", [](auto& f) { f.push_back(0); }},
      {"a driver's byte changed", [](auto& f) { f.back() ^= 0x10; }},
      {"another file's magic", [](auto& f) { f[0] = 'X'; }},
      {"another version of the format", [](auto& f) { f[4] ^= 1; }},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy, so the damage does not add up and a failure points at
    // one cause.
    std::vector<unsigned char> spoilt = file;
    c.spoil(spoilt);
    EXPECT_FALSE(DecodeProgramBinary(spoilt, c.key)) << c.what;
  }
}

TEST(ProgramBinaryFile, KeysTellSourcesAndDriversApart) {
  const std::string_view prefix = "#version 330 core\n";
  const std::string_view vertex[] = {prefix, VERTEX};
  const std::string_view fragment[] = {prefix, FRAGMENT};
  const std::string_view other[] = {prefix, OTHER_FRAGMENT};
  // The same text cut elsewhere between the version line and the file.
  const std::string joined = std::string(prefix) + std::string(FRAGMENT);
  // A view into joined, which has to live as long as the keys are being computed.
  const std::string_view whole[] = {joined};
  const std::uint64_t key = ProgramKey("Mesa llvmpipe 22.3", {vertex, fragment});
  EXPECT_EQ(key, ProgramKey("Mesa llvmpipe 22.3", {vertex, fragment}));
  EXPECT_NE(key, ProgramKey("Mesa llvmpipe 23.0", {vertex, fragment})) << "another driver";
  EXPECT_NE(key, ProgramKey("Mesa llvmpipe 22.3", {vertex, other})) << "another fragment shader";
  EXPECT_NE(key, ProgramKey("Mesa llvmpipe 22.3", {fragment, vertex})) << "the stages swapped";
  // Joined together, the pieces give the same text as before, so this holds only if the key takes
  // in where each piece ends.
  EXPECT_NE(key, ProgramKey("Mesa llvmpipe 22.3", {vertex, whole})) << "pieces cut elsewhere";
}

// Points the cache's process-wide folder at one of the test's own, named after the process id so
// that parallel runs do not share files.
class ProgramCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gltest::GlContext& context = gltest::GlContext::Shared();
    // A skip here leaves folder_ empty; TearDown still runs and has to cope with that.
    if (!context.ok()) GTEST_SKIP() << context.reason();
    folder_ = fs::temp_directory_path() / ("pianopath-programs-" + std::to_string(::getpid()));
    // An earlier process with the same id may have left files that would pass for this test's own.
    fs::remove_all(folder_);
    engine::gl::ProgramCache::SetFolder(folder_);
  }
  void TearDown() override {
    // The setting outlives the fixture, so it is cleared before the folder goes; otherwise later
    // tests would go on using this path.
    engine::gl::ProgramCache::SetFolder({});
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // A program from the fragment shader given, through the cache as the renderers build theirs.
  static bool Build(engine::gl::ShaderProgram& program, std::string_view fragment) {
    // The name "test" decides the file's name, which File() repeats. All programs built here share
    // that one file, whatever their fragment shader.
    return program.Build("test", "test.vert", VERTEX, "test.frag", fragment,
                         engine::gl::CurrentDialect());
  }
  // The program's colour where it draws: one point at the centre of a 1 × 1 target.
  static engine::Color DrawTint(const engine::gl::ShaderProgram& program, const char* uniform) {
    gltest::OffscreenTarget target(1, 1, 0);
    target.Bind();
    glViewport(0, 0, 1, 1);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // A core profile draws nothing without a bound vertex array, even though this vertex shader
    // reads no attributes.
    GLuint vertices = 0;
    glGenVertexArrays(1, &vertices);
    glBindVertexArray(vertices);
    glUseProgram(program.id());
    // glUniform4f sets the program in use, so glUseProgram comes first. In eight bits the colour
    // is 51, 102 and 153 exactly, and the tests allow one step of 1/255 for rounding.
    glUniform4f(program.Uniform(uniform), 0.2f, 0.4f, 0.6f, 1.0f);
    glDrawArrays(GL_POINTS, 0, 1);
    glUseProgram(0);
    glDeleteVertexArrays(1, &vertices);
    return target.Read().At(0, 0);
  }
  fs::path File() const { return folder_ / "test.program"; }

  fs::path folder_;
};

TEST_F(ProgramCacheTest, ASecondBuildLinksTheStoredBinaryAndDrawsTheSame) {
  engine::gl::ShaderProgram first;
  ASSERT_TRUE(Build(first, FRAGMENT));
  ASSERT_TRUE(fs::is_regular_file(File())) << "stored for the next start";
  const std::string_view prefix = engine::gl::VersionPrefix(engine::gl::CurrentDialect());
  const std::string_view vertex[] = {prefix, VERTEX};
  const std::string_view fragment[] = {prefix, FRAGMENT};
  // Asks the cache directly, since Build() would succeed from source as well and hide a binary
  // that was never usable. The pieces have to be cut as Build() cuts them, or the key differs.
  const GLuint cached = engine::gl::ProgramCache::Load("test", {vertex, fragment});
  EXPECT_NE(cached, 0u) << "the stored binary links";
  // Load() hands over a bare GL program, which the caller deletes.
  if (cached) glDeleteProgram(cached);

  engine::gl::ShaderProgram second;
  ASSERT_TRUE(Build(second, FRAGMENT));
  const engine::Color drawn = DrawTint(second, "uTint");
  EXPECT_NEAR(drawn.r, 0.2f, 1.0f / 255);
  EXPECT_NEAR(drawn.g, 0.4f, 1.0f / 255);
  EXPECT_NEAR(drawn.b, 0.6f, 1.0f / 255);
}

TEST_F(ProgramCacheTest, ChangedSourcesOrASpoiltFileAreCompiledAgain) {
  engine::gl::ShaderProgram stored;
  ASSERT_TRUE(Build(stored, FRAGMENT));

  // A stale binary would have uTint and no uShade.
  engine::gl::ShaderProgram changed;
  // Same name, so the same file: only the key tells the cache that the stored binary belongs to
  // another source.
  ASSERT_TRUE(Build(changed, OTHER_FRAGMENT));
  EXPECT_GE(changed.Uniform("uShade"), 0) << "built from the new source";
  // GL gives -1 as the location of a uniform the program does not have.
  EXPECT_LT(changed.Uniform("uTint"), 0);

  // Now the file holds the new program's binary: spoil one of the driver's bytes.
  std::vector<char> bytes;
  {
    // The inner scope closes the file before it is opened again for writing.
    std::ifstream in(File(), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_FALSE(bytes.empty());
  bytes.back() ^= 0x5a;
  // The temporary stream is closed at the end of the statement, so the bytes are on file before
  // the next build reads them.
  std::ofstream(File(), std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  engine::gl::ShaderProgram again;
  ASSERT_TRUE(Build(again, OTHER_FRAGMENT)) << "from source, over the spoilt file";
  const engine::Color drawn = DrawTint(again, "uShade");
  EXPECT_NEAR(drawn.g, 0.4f, 1.0f / 255);
}

TEST_F(ProgramCacheTest, WithoutAFolderNothingIsWritten) {
  engine::gl::ProgramCache::SetFolder({});
  engine::gl::ShaderProgram program;
  ASSERT_TRUE(Build(program, FRAGMENT));
  // SetUp removed the folder, so it can exist here only if something made it during the test.
  EXPECT_FALSE(fs::exists(folder_));
}

}  // namespace
