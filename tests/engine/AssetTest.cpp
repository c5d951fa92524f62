/*
 * Checks how JSON text becomes live engine objects, and what is reported when it cannot. The
 * fixture registers the sample component and settings types by name, then tests feed text through
 * AddAsset, or write real files to a temporary folder and read them through a second
 * AssetDatabase. Results are checked twice over: on the objects themselves and on the error list
 * the database gathers. That list grows until it is cleared, so tests that look at several assets
 * in turn call ClearErrors between them where older errors would confuse the check.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <new>

#include "engine/assets/JsonWriting.h"
#include "engine/assets/Prefab.h"
#include "engine/assets/ScriptableObject.h"
#include "engine/math/Format.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "support/EngineFixture.h"
#include "support/TempDir.h"

using engine::AssetError;
using engine::GameObject;
using engine::Prefab;
using testing::HasSubstr;

namespace sample {

// The values double as positions in the EnumNames array, so the two must keep the same order:
// "Grumpy" is at position 2 and reads as Mood::Grumpy.
enum class Mood : int { Calm, Cheerful, Grumpy };
// The unnamed parameter only picks the overload for this enum. The order here also shows in the
// error text, which a test expects as "Calm, Cheerful, Grumpy".
constexpr auto EnumNames(Mood) { return std::array<std::string_view, 3>{"Calm", "Cheerful", "Grumpy"}; }

// An element type for a list field: a plain struct whose VisitFields is not virtual, in contrast
// to the components. The default weight of 1 is what an entry without that key must end up with.
struct Entry {
  std::string label;
  int weight = 1;
  void VisitFields(engine::FieldVisitor& v) {
    v.Field("label", label);
    v.Field("weight", weight);
  }
};

// Carries one field for each kind of value the reader handles: enum, float, int, colour, list of
// structs and asset reference. The defaults are part of the tests, since a missing or bad value
// has to leave them in place.
class Sample : public engine::Behaviour {
 public:
  Mood mood = Mood::Calm;
  float speed = 1.5f;
  int count = 0;
  engine::Color tint = engine::Color::white();
  std::vector<Entry> entries;
  engine::Ref<engine::Material> material;

  // The strings are the JSON keys. A key in the file that matches none of them, such as "sped", is
  // reported as an unknown field.
  void VisitFields(engine::FieldVisitor& v) override {
    v.Field("mood", mood);
    v.Field("speed", speed);
    v.Field("count", count);
    v.Field("tint", tint);
    v.Field("entries", entries);
    v.Field("material", material);
  }
};

class SampleSettings : public engine::ScriptableObject {
 public:
  int every = 3;
  // References to whole templates, which lets the same type serve the null-entry test and the
  // deferred loading test.
  std::vector<engine::Ref<Prefab>> levels;
  void VisitFields(engine::FieldVisitor& v) override {
    v.Field("every", every);
    v.Field("levels", levels);
  }
};

// Fails the way a component fails when its data asks for more memory than there is.
class Hungry : public engine::Behaviour {
 public:
  int ask = 0;  // 1: a size past what a vector can hold; 2: memory runs out
  void VisitFields(engine::FieldVisitor& v) override { v.Field("ask", ask); }
  // The two values fail with different exception types: a vector of the largest size_t exceeds
  // max_size and throws std::length_error, while 2 throws std::bad_alloc directly. The default of
  // 0 does nothing, so a file without "ask" loads normally.
  void OnAfterDeserialize() override {
    if (ask == 1) std::vector<char>(std::numeric_limits<std::size_t>::max());
    if (ask == 2) throw std::bad_alloc();
  }
};

}  // namespace sample

namespace {

class AssetTest : public testsupport::EngineFixture {
 protected:
  // Runs before each test while the registry is global, so registering the same name again has to
  // be harmless.
  void SetUp() override {
    engine::TypeRegistry::Global().Register<sample::Sample>("Sample");
    engine::TypeRegistry::Global().Register<sample::SampleSettings>("SampleSettings");
    engine::TypeRegistry::Global().Register<sample::Hungry>("Hungry");
    // Added up front because several tests refer to this material by its path.
    AddAsset("materials/red.mat.json", R"({"type": "Material",
      "colors": [{"name": "_Color", "value": "#FF0000"}]})");
  }

  // Turns the current errors into text, both for failure messages and for matchers. It is a
  // snapshot, so it has to be called again after another load.
  std::vector<std::string> Errors() {
    std::vector<std::string> out;
    for (const AssetError& e : assets_.errors()) out.push_back(e.ToString());
    return out;
  }
};

TEST_F(AssetTest, ReadsFieldsOfEveryKind) {
  // The cast is unchecked but keeps a null pointer null, so the assertion below still catches a
  // failed load.
  auto* prefab = static_cast<Prefab*>(AddAsset("prefabs/s.prefab.json", R"({"type": "Prefab",
    "root": {"name": "S", "layer": "UI", "components": [{"type": "Sample", "enabled": false,
      "mood": "Grumpy", "speed": 2, "count": -4, "tint": [0, 0.5, 1],
      "entries": [{"label": "a"}, {"label": "b", "weight": 5}],
      "material": "materials/red.mat.json"}]}})"));
  ASSERT_NE(prefab, nullptr);
  EXPECT_TRUE(Errors().empty()) << testing::PrintToString(Errors());
  auto* s = prefab->root()->GetComponent<sample::Sample>();
  // The layer is given by name in the file and stored as a number: "UI" becomes 5.
  EXPECT_EQ(prefab->root()->layer, 5);
  EXPECT_FALSE(s->enabled());
  EXPECT_EQ(s->mood, sample::Mood::Grumpy);
  // The file says 2 without a decimal point, and a float field accepts it.
  EXPECT_FLOAT_EQ(s->speed, 2);
  EXPECT_EQ(s->count, -4);
  // Three components are enough for a colour; the alpha left out becomes 1.
  EXPECT_EQ(s->tint, (engine::Color{0, 0.5f, 1, 1}));
  ASSERT_EQ(s->entries.size(), 2u);
  EXPECT_EQ(s->entries[0].weight, 1) << "a missing key keeps the default";
  EXPECT_EQ(s->entries[1].weight, 5);
  ASSERT_TRUE(s->material);
  EXPECT_EQ(s->material->color(), engine::Color::red());
}

// Puts one faulty field at a time into an otherwise good prefab and expects an error that points
// at the exact spot, while the rest of the prefab still loads.
TEST_F(AssetTest, BadFieldsAreReportedWithFilePathAndExpectation) {
  struct Case {
    const char* fields;
    const char* jsonPath;
    const char* expectation;
  };
  // Each row holds the field text, the JSON path to be blamed and part of the message. The path
  // goes as deep as the fault: a misspelt key inside a list element gives /entries/0/lable, not
  // just /entries. The value 3000000000 is whole but above the 32-bit limit of 2147483647, so it
  // needs its own wording.
  const Case cases[] = {
      {R"("mood": "Sleepy")", "/root/components/0/mood", "expected one of Calm, Cheerful, Grumpy"},
      {R"("count": 1.5)", "/root/components/0/count", "expected a whole number"},
      {R"("count": 3000000000)", "/root/components/0/count", "expected a whole number (32-bit)"},
      {R"("speed": "fast")", "/root/components/0/speed", "expected a number, got \"fast\""},
      {R"("tint": "#GG0000")", "/root/components/0/tint", "expected a colour"},
      {R"("entries": {"label": "x"})", "/root/components/0/entries", "expected an array"},
      {R"("entries": [{"lable": "x"}])", "/root/components/0/entries/0/lable", "unknown field"},
      {R"("material": "materials/none.mat.json")", "/root/components/0/material",
       "could not be loaded"},
      {R"("material": {"ref": "Nowhere"})", "/root/components/0/material", "no object at"},
      {R"("material": 12)", "/root/components/0/material", "expected a reference to a"},
      {R"("sped": 3)", "/root/components/0/sped", "unknown field \"sped\" (Sample has no such"},
  };
  // Gives every case its own file name, so no case meets an asset loaded by an earlier one.
  int n = 0;
  for (const Case& c : cases) {
    assets_.ClearErrors();
    // Created inside the loop so that the count of logged errors below belongs to this case alone.
    engine::LogCapture quiet;
    std::string file = "prefabs/bad" + std::to_string(n++) + ".prefab.json";
    auto* prefab = static_cast<Prefab*>(AddAsset(
        file, std::string(R"({"type": "Prefab", "root": {"name": "S", "components": [{"type": "Sample", )") +
                  c.fields + "}]}}"));
    ASSERT_NE(prefab, nullptr) << "a bad field does not lose the whole asset: " << c.fields;
    bool found = false;
    for (const AssetError& e : assets_.errors()) {
      // File, path and message have to match within one error; three errors that each get one part
      // right do not count.
      if (e.file == file && e.jsonPath == c.jsonPath &&
          e.message.find(c.expectation) != std::string::npos)
        found = true;
    }
    EXPECT_TRUE(found) << c.fields << " gave " << testing::PrintToString(Errors());
    EXPECT_TRUE(quiet.CountLevel(engine::LogLevel::Error) > 0) << "the problem is logged";
    auto* s = prefab->root()->GetComponent<sample::Sample>();
    ASSERT_NE(s, nullptr);
    // Holds for every row, including the one that sets "speed" to a string: the failed read must
    // not write to the field.
    EXPECT_FLOAT_EQ(s->speed, 1.5f) << "bad values leave the default";
  }
}

// Covers faults that leave nothing usable, from text that is no JSON to a template that contains
// itself. Here only the reported message is checked for each case.
TEST_F(AssetTest, BrokenFilesYieldNoAssetAndNoCrash) {
  engine::LogCapture quiet;
  const std::pair<const char*, const char*> cases[] = {
      {"not json {", "not valid JSON"},
      {"[1, 2]", "expected a JSON object with a \"type\""},
      {R"({"type": "Nonsense"})", "unknown asset type"},
      {R"({"type": "Prefab"})", "needs a \"root\""},
      {R"({"type": "Prefab", "root": {"components": [{"type": "Teapot"}]}})",
       "unknown component type \"Teapot\""},
      {R"({"type": "Prefab", "root": {"prefab": "prefabs/loop.prefab.json"}})", "reference cycle"},
  };
  // Incremented before use, so the files are broken1 to broken5 and the sixth case gets the loop
  // path. That case refers to its own file by name, so it must stay sixth, or the number compared
  // below must change with it.
  int n = 0;
  for (auto [text, expectation] : cases) {
    assets_.ClearErrors();
    // The last case's template is an instance of itself.
    std::string file = ++n == 6 ? "prefabs/loop.prefab.json" : "prefabs/broken" + std::to_string(n);
    AddAsset(file, text);
    bool found = false;
    for (const AssetError& e : assets_.errors()) {
      found = found || e.message.find(expectation) != std::string::npos;
    }
    EXPECT_TRUE(found) << text << " gave " << testing::PrintToString(Errors());
  }
  // A path that climbs out of the asset folder gives null and an error instead of a file read.
  EXPECT_EQ(assets_.Load("../etc/passwd"), nullptr);
  EXPECT_THAT(Errors().back(), HasSubstr("stays inside it"));
}

TEST_F(AssetTest, InstancesCopyTheirTemplateAndApplyOverrides) {
  // The template has a Sample at two levels, with count 1 on the root and 2 on the child, so an
  // override that lands on the wrong object shows up in the numbers.
  AddAsset("prefabs/key.prefab.json", R"({"type": "Prefab", "root": {"name": "Key",
    "components": [{"type": "Sample", "count": 1}],
    "children": [{"name": "Mesh", "components": [{"type": "Sample", "count": 2}]}]}})");
  // An instance changes its copy in three ways: keys such as name and position directly,
  // "components" as an object keyed by type instead of a list, and "objects" keyed by child name.
  // The reference "Key 2/Mesh" uses the name given to the instance, not the template's own name
  // "Key".
  auto* level = static_cast<Prefab*>(AddAsset("levels/l.prefab.json", R"({"type": "Prefab",
    "root": {"name": "Level", "components": [{"type": "Probe", "other": {"ref": "Key 2/Mesh"}}],
      "children": [
        {"prefab": "prefabs/key.prefab.json", "name": "Key 1", "position": [0, 0, 1]},
        {"prefab": "prefabs/key.prefab.json", "name": "Key 2", "position": [0, 0, 2],
         "components": {"Sample": {"mood": "Cheerful"}},
         "objects": {"Mesh": {"active": false, "components": {"Sample": {"count": 9}}}}}
      ]}})"));
  ASSERT_NE(level, nullptr);
  ASSERT_TRUE(Errors().empty()) << testing::PrintToString(Errors());
  auto& root = level->root()->transform();
  ASSERT_EQ(root.childCount(), 2);
  GameObject& key2 = root.GetChild(1)->gameObject();
  EXPECT_EQ(key2.name(), "Key 2");
  EXPECT_EQ(key2.transform().localPosition(), (engine::Vector3{0, 0, 2}));
  EXPECT_EQ(key2.GetComponent<sample::Sample>()->mood, sample::Mood::Cheerful);
  EXPECT_EQ(key2.GetComponent<sample::Sample>()->count, 1) << "fields not overridden come from the template";
  GameObject& mesh2 = key2.transform().Find("Mesh")->gameObject();
  EXPECT_FALSE(mesh2.activeSelf());
  EXPECT_EQ(mesh2.GetComponent<sample::Sample>()->count, 9);
  // The first instance keeps the template's mood, which shows that overrides stay with the copy
  // they were written for.
  EXPECT_EQ(root.GetChild(0)->gameObject().GetComponent<sample::Sample>()->mood, sample::Mood::Calm);
  // Compares addresses: the reference must lead to the second instance's own child, not to the
  // template's or to the first instance's.
  EXPECT_EQ(level->root()->GetComponent<testsupport::Probe>()->other.get(), &mesh2);
}

TEST_F(AssetTest, SettingsAssetsAndMaterialsLoadByType) {
  AddAsset("levels/a.prefab.json", R"({"type": "Prefab", "root": {"name": "A"}})");
  // This failed load comes first on purpose: the same path must still be usable when the asset is
  // added just after.
  auto* settings = assets_.Load<sample::SampleSettings>("settings/s.asset.json");
  EXPECT_EQ(settings, nullptr) << "not on disk";
  // A dynamic cast, so an object of the wrong type also ends as null and fails the assertion.
  auto* loaded = dynamic_cast<sample::SampleSettings*>(AddAsset("settings/s.asset.json",
      R"({"type": "SampleSettings", "every": 2, "levels": ["levels/a.prefab.json", null]})"));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->every, 2);
  ASSERT_EQ(loaded->levels.size(), 2u);
  EXPECT_EQ(loaded->levels[0]->root()->name(), "A");
  // A null in the list keeps its slot as an empty reference; the size above is therefore 2, not 1.
  EXPECT_FALSE(loaded->levels[1]);
  EXPECT_EQ(assets_.PathOf(loaded), "settings/s.asset.json");
  // The path can be found from a template's root object as well as from the asset itself.
  EXPECT_EQ(assets_.PathOf(loaded->levels[0]->root()), "levels/a.prefab.json");

  auto* red = assets_.Load<engine::Material>("materials/red.mat.json");
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->GetColor(engine::Shader::PropertyToID("_Color")), engine::Color::red());
}

TEST_F(AssetTest, WrittenTemplateReadsBackTheSame) {
  auto* original = static_cast<Prefab*>(AddAsset("prefabs/w.prefab.json", R"({"type": "Prefab",
    "root": {"name": "W", "tag": "Finish", "rotation": [0, 45, 0], "components": [
      {"type": "Sample", "mood": "Cheerful", "speed": 0.1, "entries": [{"label": "x", "weight": 3}],
       "material": "materials/red.mat.json"},
      {"type": "Probe", "other": {"ref": "Child"}}],
    "children": [{"name": "Child", "active": false, "scale": [2, 2, 2]}]}})"));
  ASSERT_NE(original, nullptr);
  // Writes the loaded objects out as JSON, which is then read under a second path so that original
  // and copy exist side by side.
  engine::Json written = engine::WritePrefab(*original->root(), assets_);
  auto* again = static_cast<Prefab*>(AddAsset("prefabs/w2.prefab.json", written.dump(2)));
  ASSERT_NE(again, nullptr);
  ASSERT_TRUE(Errors().empty()) << testing::PrintToString(Errors());
  EXPECT_EQ(engine::WritePrefab(*again->root(), assets_), written) << written.dump(2);
  // 0.1 has no exact float form and widens to about 0.100000001 as a double. The comma in the
  // search text makes sure that the number ends right after the 1.
  EXPECT_NE(written.dump().find("\"speed\":0.1,"), std::string::npos) << "floats are written short";
  auto* probe = again->root()->GetComponent<testsupport::Probe>();
  // The reference was written as a path and must resolve inside the new copy, not back to the
  // original's child.
  EXPECT_EQ(probe->other.get(), &again->root()->transform().Find("Child")->gameObject());
}

TEST_F(AssetTest, DeeplyNestedFilesAreRefusedBeforeParsing) {
  // Written here rather than kept as a fixture: the deep file is 120 kB of brackets.
  testsupport::TempDir folder;
  // Creates the folders first, since opening an output stream does not. The stream is a temporary,
  // so the file is closed when the statement ends.
  auto write = [&](const std::string& path, const std::string& text) {
    std::filesystem::create_directories((folder / path).parent_path());
    std::ofstream(folder / path, std::ios::binary) << text;
  };
  // nested(2) gives "[[]]", so a depth of 60000 gives 120000 characters.
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  auto withEntries = [](const std::string& entries) {
    return R"({"type": "Prefab", "root": {"name": "D", "components": [{"type": "Sample", "entries": )" +
           entries + "}]}}";
  };
  write("prefabs/deep.prefab.json", withEntries(nested(60000)));
  // Brackets inside strings are text, and a value 250 deep is odd but within bounds.
  write("prefabs/quoted.prefab.json", withEntries("[{\"label\": \"" + nested(60000) + "\"}]"));
  // The entries sit inside two objects, a list and a component object, so the whole file is 254
  // levels deep.
  write("prefabs/deepish.prefab.json", withEntries(nested(250)));
  write("levels/holder.prefab.json", R"({"type": "Prefab", "root": {"name": "Holder",
    "children": [{"prefab": "prefabs/deep.prefab.json"}, {"name": "Kept"}]}})");

  // A second database with the temporary folder as its root, so these loads go through real files
  // instead of text handed over by the fixture.
  engine::AssetDatabase db(folder.Path());
  engine::LogCapture quiet;
  EXPECT_EQ(db.Load("prefabs/deep.prefab.json"), nullptr);
  // An assertion that stops the test, because the next lines index the first error.
  ASSERT_FALSE(db.errors().empty());
  EXPECT_EQ(db.errors()[0].file, "prefabs/deep.prefab.json");
  EXPECT_THAT(db.errors()[0].message, HasSubstr("nested too deep"));
  EXPECT_EQ(assets_.LoadFromText("prefabs/deep.prefab.json", withEntries(nested(60000))), nullptr)
      << "text given directly is checked the same way";

  auto* holder = db.Load<Prefab>("levels/holder.prefab.json");
  ASSERT_NE(holder, nullptr) << "a template using the bad one loads without it";
  EXPECT_NE(holder->root()->transform().Find("Kept"), nullptr);
  // The second failure is blamed on the file that uses the template, not on the template again.
  EXPECT_EQ(db.errors().back().file, "levels/holder.prefab.json");

  db.ClearErrors();
  auto* quoted = db.Load<Prefab>("prefabs/quoted.prefab.json");
  ASSERT_NE(quoted, nullptr);
  // Uses at(), which throws on an empty list and so fails the test instead of reading past the
  // end.
  EXPECT_EQ(quoted->root()->GetComponent<sample::Sample>()->entries.at(0).label, nested(60000));
  EXPECT_TRUE(db.errors().empty());
  EXPECT_NE(db.Load("prefabs/deepish.prefab.json"), nullptr);
}

// Covers both ways of failing in Hungry. In contrast to a bad field, which costs only that field,
// running out of memory costs the whole asset, but nothing beyond it.
TEST_F(AssetTest, RunningOutOfMemoryFailsOnlyThatAsset) {
  engine::LogCapture quiet;
  for (int ask : {1, 2}) {
    assets_.ClearErrors();
    const std::string path = "prefabs/hungry" + std::to_string(ask) + ".prefab.json";
    const std::string hungry = R"({"type": "Prefab", "root": {"name": "H", "components": [{"type": "Hungry", "ask": )" +
                               std::to_string(ask) + "}]}}";
    EXPECT_EQ(AddAsset(path, hungry), nullptr) << ask;
    // Exactly one error: the failure is not reported again on its way out.
    ASSERT_EQ(assets_.errors().size(), 1u) << testing::PrintToString(Errors());
    EXPECT_EQ(assets_.errors()[0].file, path);
    EXPECT_THAT(assets_.errors()[0].message, HasSubstr("too large"));

    auto* holder = static_cast<Prefab*>(AddAsset("levels/holder" + std::to_string(ask) + ".prefab.json",
        R"({"type": "Prefab", "root": {"name": "L", "children": [{"prefab": ")" + path + R"("}]}})"));
    ASSERT_NE(holder, nullptr) << "loading goes on around the failed asset";
    EXPECT_THAT(Errors().back(), HasSubstr("is not a usable template"));
    // A load cut short by an exception must not leave its path marked as being in progress, or the
    // next use of it would look like a template containing itself.
    EXPECT_THAT(Errors(), testing::Not(testing::Contains(HasSubstr("reference cycle"))));
  }
  // Loads the path that failed with ask 1 again, this time without the key, so OnAfterDeserialize
  // does nothing.
  EXPECT_NE(AddAsset("prefabs/hungry1.prefab.json",
                     R"({"type": "Prefab", "root": {"name": "H", "components": [{"type": "Hungry"}]}})"),
            nullptr)
      << "nothing of the failed load is left behind";
}

// The game's settings name every level; with deferral on, a level's template is read when a
// reference to it is first followed, and a copy of a settings-holding object keeps it unread.
TEST_F(AssetTest, DeferredTemplatesLoadOnFirstRead) {
  testsupport::TempDir folder;
  auto write = [&](const std::string& path, const std::string& text) {
    std::filesystem::create_directories((folder / path).parent_path());
    std::ofstream(folder / path, std::ios::binary) << text;
  };
  write("levels/one.prefab.json", R"({"type": "Prefab", "root": {"name": "One"}})");
  write("levels/two.prefab.json", R"({"type": "Prefab", "root": {"name": "Two"}})");
  // The middle level is never written to the folder, so following that reference has to fail.
  write("settings/levels.asset.json", R"({"type": "SampleSettings",
    "levels": ["levels/one.prefab.json", "levels/missing.prefab.json", "levels/two.prefab.json"]})");

  engine::LogCapture log;
  // Declared outside the block below so that the references outlive the database they came from.
  std::vector<engine::Ref<Prefab>> kept;
  {
    engine::AssetDatabase db(folder.Path());
    // Has to be set before the load, since the references are created while the settings file is
    // read.
    db.SetDeferTemplates(true);
    auto* settings = db.Load<sample::SampleSettings>("settings/levels.asset.json");
    ASSERT_NE(settings, nullptr);
    ASSERT_EQ(settings->levels.size(), 3u);
    EXPECT_FALSE(db.IsLoaded("levels/one.prefab.json"));
    EXPECT_TRUE(db.errors().empty()) << "the missing one is not looked at yet";
    EXPECT_TRUE(settings->levels[0].IsDeferred());

    std::vector<engine::Ref<Prefab>> copies = settings->levels;  // copies share the loading
    // get() is what triggers the load; until then the reference holds only a promise of the
    // template.
    ASSERT_NE(copies[0].get(), nullptr);
    EXPECT_EQ(copies[0]->root()->name(), "One");
    EXPECT_TRUE(db.IsLoaded("levels/one.prefab.json"));
    // The settings' own reference was never followed, yet it sees the result, because the load
    // went through a copy that shares its state.
    EXPECT_FALSE(settings->levels[0].IsDeferred());
    EXPECT_EQ(settings->levels[0].get(), copies[0].get());
    EXPECT_FALSE(db.IsLoaded("levels/two.prefab.json"));

    // Following the reference to a missing file gives null, marks it as missing and logs the path,
    // all at this point and not earlier.
    EXPECT_EQ(settings->levels[1].get(), nullptr);
    EXPECT_TRUE(settings->levels[1].IsMissing());
    EXPECT_TRUE(log.Contains("levels/missing.prefab.json"));
    kept = settings->levels;
  }
  // Read after the database is gone: nothing to load from, nothing followed.
  EXPECT_EQ(kept[0].get(), nullptr);
  // This one was still unread when the database went away, so following it must give null instead
  // of reaching for the destroyed database.
  EXPECT_EQ(kept[2].get(), nullptr);

  // Off (the default), a file's references are all read with it, so a tool sees every problem.
  engine::AssetDatabase eager(folder.Path());
  // The settings load even though one of the levels is missing; that only adds an error.
  ASSERT_NE(eager.Load("settings/levels.asset.json"), nullptr);
  EXPECT_TRUE(eager.IsLoaded("levels/two.prefab.json"));
  EXPECT_FALSE(eager.errors().empty());
}

}  // namespace
