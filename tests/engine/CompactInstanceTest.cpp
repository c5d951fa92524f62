/*
 * Checks that a level whose prefab instances are held compactly gives the same world as one whose
 * instances are read out into objects. The first three tests load the same text into two
 * databases, one in each mode, instantiate both results in worlds of their own and compare the
 * written prefabs, with the error lists compared as text. The last test uses the compact database
 * alone and swaps a lighter template in during the copy, then looks at what each copy holds and
 * how instance ids advance. Types must be registered and the mode chosen before a text is loaded,
 * and the shared prefabs must be loaded before the levels that name them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/assets/JsonWriting.h"
#include "engine/anim/Animation.h"
#include "engine/assets/Prefab.h"
#include "engine/core/SceneCloner.h"
#include "support/EngineFixture.h"

using engine::AssetDatabase;
using engine::GameObject;
using engine::Prefab;
using testsupport::Probe;

namespace {

// A key with a reference from its root to its child and back, and a holder of one key.
constexpr const char* KEY = R"({"type": "Prefab", "root": {"name": "Key",
  "components": [{"type": "Probe", "label": "key", "other": {"ref": "Mesh"}}],
  "children": [{"name": "Mesh", "position": [0, -1, 0],
    "components": [{"type": "Probe", "label": "mesh", "buddy": {"ref": ""}}]}]}})";
// The override sits on the inner key's root Probe, so a copy of the holder must carry 7 down
// through two levels of instancing.
constexpr const char* HOLDER = R"({"type": "Prefab", "root": {"name": "Holder",
  "children": [{"prefab": "prefabs/key.prefab.json", "name": "Inner",
    "components": {"Probe": {"number": 7}}}]}})";

// The same files read twice: in full, and with compact instances.
class CompactInstanceTest : public ::testing::Test {
 protected:
  // The order matters: the types come first because the texts name Probe, the compact switch comes
  // before the loads it is to affect, and the key is loaded before the holder that refers to its
  // path.
  CompactInstanceTest() {
    engine::RegisterEngineTypes();
    engine::TypeRegistry::Global().Register<Probe>("Probe");
    compact_.SetCompactInstances(true);
    for (AssetDatabase* db : {&full_, &compact_}) {
      db->LoadFromText("prefabs/key.prefab.json", KEY);
      db->LoadFromText("prefabs/holder.prefab.json", HOLDER);
    }
  }

  // Errors become plain strings so that two databases can be compared by message and order, and a
  // mismatch prints readably.
  static std::vector<std::string> Errors(const AssetDatabase& db) {
    std::vector<std::string> out;
    for (const auto& e : db.errors()) out.push_back(e.ToString());
    return out;
  }

  // What a copy in a world holds, in hierarchy order; instance ids must grow along it.
  static void ExpectIdsInHierarchyOrder(const GameObject& root) {
    // Walks depth first with an explicit stack. Children are pushed from last to first so that the
    // first is popped next: for children A and B, A and its whole subtree are visited before B.
    // The ids gathered are those of the components, in their order on each object.
    std::vector<int> ids;
    std::vector<const GameObject*> stack{&root};
    while (!stack.empty()) {
      const GameObject* object = stack.back();
      stack.pop_back();
      for (const auto& c : object->components()) ids.push_back(c->GetInstanceID());
      const auto& children = object->transform().children();
      for (auto it = children.rbegin(); it != children.rend(); ++it)
        stack.push_back(&(*it)->gameObject());
    }
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end())) << root.name();
  }

  // Declared ahead of the databases, so it is constructed before them and destroyed after them,
  // and is in place while the constructor's body loads the prefabs.
  engine::LogCapture quiet_{false};
  AssetDatabase full_{"/nonexistent-assets"};
  AssetDatabase compact_{"/nonexistent-assets"};
};

TEST_F(CompactInstanceTest, CopiesMatchThoseOfATemplateReadInFull) {
  // The children of Keys mix plain objects with instances on purpose: Marker stands between Key 1
  // and Key 2, so a copy that put compact instances after the real children would come out in
  // another order. Key 1 also refers to Marker, an object that comes later in the list than
  // itself.
  const char* level = R"({"type": "Prefab", "root": {"name": "Level",
    "components": [{"type": "Probe", "label": "level", "other": {"ref": "Keys/Referenced"}}],
    "children": [
      {"name": "Path", "components": [{"type": "Probe", "label": "path"}]},
      {"name": "Keys", "children": [
        {"prefab": "prefabs/key.prefab.json", "name": "Key 1", "position": [1, 0, 0],
         "components": {"Probe": {"number": 1, "others": [{"ref": "Path"}, {"ref": "Keys/Marker"}]}}},
        {"name": "Marker"},
        {"prefab": "prefabs/key.prefab.json", "name": "Key 2", "rotation": [0, 90, 0],
         "active": false, "tag": "Finish", "layer": 5,
         "components": {"Probe": {"enabled": false, "label": "second"}}},
        {"prefab": "prefabs/key.prefab.json", "name": "Referenced"},
        {"prefab": "prefabs/key.prefab.json", "name": "Inner changed",
         "objects": {"Mesh": {"components": {"Probe": {"number": 3}}}}},
        {"prefab": "prefabs/holder.prefab.json", "name": "Holder 1", "scale": [2, 2, 2]},
        {"prefab": "prefabs/key.prefab.json"}
      ]},
      {"prefab": "prefabs/key.prefab.json", "name": "Last"}
    ]}})";
  auto* inFull = dynamic_cast<Prefab*>(full_.LoadFromText("levels/l.prefab.json", level));
  auto* kept = dynamic_cast<Prefab*>(compact_.LoadFromText("levels/l.prefab.json", level));
  ASSERT_NE(inFull, nullptr);
  ASSERT_NE(kept, nullptr);
  ASSERT_THAT(Errors(compact_), testing::IsEmpty());
  ASSERT_THAT(Errors(full_), testing::IsEmpty());

  // Referenced and the one with inner overrides stay objects; five instances are compact.
  GameObject& keys = kept->root()->transform().Find("Keys")->gameObject();
  // The three are Marker, Referenced and Inner changed.
  EXPECT_EQ(keys.transform().childCount(), 3);
  // These four are Key 1, Key 2, Holder 1 and the key given no name. Last hangs directly under the
  // level's root and is counted there, so the lookup covers an object's own instances and not
  // those further down.
  EXPECT_EQ(kept->InstancesUnder(keys).size(), 4u);
  EXPECT_EQ(kept->InstancesUnder(*kept->root()).size(), 1u);
  // The root's Probe points at this object within the template itself, which is why Referenced has
  // to exist as a real object there.
  EXPECT_EQ(kept->root()->GetComponent<Probe>()->other.get(),
            &keys.transform().Find("Referenced")->gameObject());
  EXPECT_LT(kept->objects().size(), inFull->objects().size());

  engine::World fullWorld(full_), compactWorld(compact_);
  // The journal is shared by both worlds, so it is cleared before each copy is made, and the first
  // run's entries are saved before the second clearing.
  Probe::Journal().clear();
  GameObject* expected = fullWorld.Instantiate(*inFull->root());
  std::vector<std::string> fullJournal = Probe::Journal();
  Probe::Journal().clear();
  GameObject* copy = compactWorld.Instantiate(*kept->root());
  EXPECT_EQ(Probe::Journal(), fullJournal) << "the same Awake and OnEnable calls, in order";
  EXPECT_EQ(compactWorld.objectCount(), fullWorld.objectCount());
  // Comparing the dumped text covers names, placement, component fields and sibling order at once.
  // Each copy is written with the database its template came from.
  EXPECT_EQ(engine::WritePrefab(*copy, compact_).dump(1),
            engine::WritePrefab(*expected, full_).dump(1));
  ExpectIdsInHierarchyOrder(*copy);

  // References inside each instance reach that instance's copies, and those the file set
  // reach the copies of the objects they name.
  GameObject& key1 = copy->transform().Find("Keys/Key 1")->gameObject();
  // "Mesh" was written in the key's own file and is looked up from the key's root, so two keys in
  // one level must not end up sharing a target.
  auto* key1Probe = key1.GetComponent<Probe>();
  EXPECT_EQ(key1Probe->other.get(), &key1.transform().Find("Mesh")->gameObject());
  EXPECT_EQ(key1.transform().Find("Mesh")->gameObject().GetComponent<Probe>()->buddy.get(),
            key1Probe);
  // These two paths were written in the level's file and start at the level's root: "Keys/Marker"
  // would find nothing if it were looked up from Key 1.
  ASSERT_EQ(key1Probe->others.size(), 2u);
  EXPECT_EQ(key1Probe->others[0].get(), &copy->transform().Find("Path")->gameObject());
  EXPECT_EQ(key1Probe->others[1].get(), &copy->transform().Find("Keys/Marker")->gameObject());
  GameObject& inner = copy->transform().Find("Keys/Holder 1/Inner")->gameObject();
  EXPECT_EQ(inner.GetComponent<Probe>()->number, 7);
  EXPECT_EQ(inner.GetComponent<Probe>()->other.get(),
            &inner.transform().Find("Mesh")->gameObject());
  EXPECT_TRUE(key1.transform().Find("Mesh")->gameObject().world() == &compactWorld);

  // Expanded for a tool, the template is the one read in full.
  kept->ExpandInstances(compact_);
  // `keys` was taken before the expansion and is used again here, so expanding must add to the
  // existing objects and not replace them.
  EXPECT_TRUE(kept->InstancesUnder(keys).empty());
  EXPECT_EQ(kept->objects().size(), inFull->objects().size());
  EXPECT_EQ(engine::WritePrefab(*kept->root(), compact_).dump(1),
            engine::WritePrefab(*inFull->root(), full_).dump(1));
  // A second copy, now from the expanded template, must still write out as the first full copy
  // did.
  GameObject* again = compactWorld.Instantiate(*kept->root());
  EXPECT_EQ(engine::WritePrefab(*again, compact_).dump(1),
            engine::WritePrefab(*expected, full_).dump(1));
}

// An instance that changes a few numbers and switches of one root component keeps them as
// patches instead of a changed copy of the component; its copies are still those of the file
// read in full.
TEST_F(CompactInstanceTest, FewChangedNumbersBecomePatchesAndCopyAsReadInFull) {
  // The base values the cases depart from: number 4, label "box" and size [1, 2, 3].
  for (AssetDatabase* db : {&full_, &compact_}) {
    db->LoadFromText("prefabs/box.prefab.json", R"({"type": "Prefab", "root": {"name": "Box",
      "components": [{"type": "Probe", "label": "box", "number": 4},
                     {"type": "MeshFilter", "primitive": "RoundedBox", "size": [1, 2, 3]}]}})");
  }
  struct Case {
    const char* what;
    const char* components;
    // Whether the instance should get by without a changed component of its own, seen as a null
    // `changed`.
    bool patched;
  };
  // What counts is the difference from the template, not the fields written: label "box" equals
  // the template's and still fits patches, while label "other" does not. Size [1, 5, 3] differs in
  // one number; size [7, 8, 9] differs in three before bevel is added. Two components rule patches
  // out even with one number changed in each.
  const Case cases[] = {
      {"a float", R"({"MeshFilter": {"bevel": 0.25}})", true},
      {"an enum and an int", R"({"MeshFilter": {"primitive": "Sphere", "segments": 8}})", true},
      {"one number of a vector", R"({"MeshFilter": {"size": [1, 5, 3]}})", true},
      {"the enabled switch and an int", R"({"Probe": {"enabled": false, "number": 2}})", true},
      {"values the template has already", R"({"Probe": {"number": 4, "label": "box"}})", true},
      {"more numbers than patches hold", R"({"MeshFilter": {"size": [7, 8, 9], "bevel": 0}})",
       false},
      {"a string", R"({"Probe": {"label": "other"}})", false},
      {"a list", R"({"Probe": {"others": [{"ref": ""}]}})", false},
      {"a reference", R"({"Probe": {"other": {"ref": ""}}})", false},
      {"two components", R"({"Probe": {"number": 1}, "MeshFilter": {"bevel": 0.5}})", false},
  };
  int file = 0;
  for (const Case& c : cases) {
    std::string text = std::string(R"({"type": "Prefab", "root": {"name": "Level", "children": [
      {"prefab": "prefabs/box.prefab.json", "name": "Changed", "components": )") +
                       c.components + R"(}]}})";
    // Each case gets a path of its own, such as levels/patched_1.prefab.json, so no case loads
    // over the level of another.
    std::string path = "levels/patched_" + std::to_string(++file) + ".prefab.json";
    auto* inFull = dynamic_cast<Prefab*>(full_.LoadFromText(path, text));
    auto* kept = dynamic_cast<Prefab*>(compact_.LoadFromText(path, text));
    ASSERT_NE(inFull, nullptr) << c.what;
    ASSERT_NE(kept, nullptr) << c.what;
    ASSERT_THAT(Errors(compact_), testing::IsEmpty()) << c.what;
    // The instance stays compact whether or not it is patched; the assertion also guards the index
    // 0 below.
    ASSERT_EQ(kept->InstancesUnder(*kept->root()).size(), 1u) << c.what;
    const engine::CompactInstance& instance = kept->InstancesUnder(*kept->root())[0];
    EXPECT_EQ(instance.changed == nullptr, c.patched) << c.what;

    engine::World fullWorld(full_), compactWorld(compact_);
    GameObject* expected = fullWorld.Instantiate(*inFull->root());
    GameObject* copy = compactWorld.Instantiate(*kept->root());
    EXPECT_EQ(engine::WritePrefab(*copy, compact_).dump(1),
              engine::WritePrefab(*expected, full_).dump(1))
        << c.what;
    // The switch is compared directly as well as through the written text. Changed is the level's
    // single child, hence index 0.
    EXPECT_EQ(copy->transform().GetChild(0)->gameObject().GetComponent<Probe>()->enabled(),
              expected->transform().GetChild(0)->gameObject().GetComponent<Probe>()->enabled())
        << c.what;
  }
}

TEST_F(CompactInstanceTest, BadOverridesAreReportedAsWhenReadInFull) {
  struct Case {
    const char* what;
    const char* instance;
  };
  const Case cases[] = {
      {"a field of the wrong type", R"("components": {"Probe": {"number": "many"}})"},
      {"a field the component lacks", R"("components": {"Probe": {"colour": 1}})"},
      {"a component the template lacks", R"("components": {"Nothing": {"range": 1}})"},
      {"the Transform", R"("components": {"Transform": {"x": 1}})"},
      {"fields that are no object", R"("components": {"Probe": 4})"},
      {"a key instances lack", R"("children": [])"},
      {"a bad placement", R"("position": [1, 2], "active": 3, "layer": "Nowhere")"},
      {"a name that is no string", R"("name": 5)"},
      {"a reference that is nowhere", R"("components": {"Probe": {"other": {"ref": "Missing"}}})"},
  };
  int file = 0;
  for (const Case& c : cases) {
    // A second child naming a prefab that was not loaded follows the bad instance, so the compared
    // lists also cover what is reported after it.
    std::string text = std::string(R"({"type": "Prefab", "root": {"name": "Level", "children": [
      {"prefab": "prefabs/key.prefab.json", )") +
                       c.instance + R"(},
      {"prefab": "prefabs/none.prefab.json"}]}})";
    std::string path = "levels/bad_" + std::to_string(++file) + ".prefab.json";
    // Both lists start empty, so the messages compared come from this case's text and not from the
    // one before.
    full_.ClearErrors();
    compact_.ClearErrors();
    auto* inFull = dynamic_cast<Prefab*>(full_.LoadFromText(path, text));
    auto* kept = dynamic_cast<Prefab*>(compact_.LoadFromText(path, text));
    EXPECT_THAT(Errors(full_), testing::Not(testing::IsEmpty())) << c.what;
    EXPECT_EQ(Errors(compact_), Errors(full_)) << c.what;
    // Either both readings give a prefab or neither does. After this, testing `inFull` alone is
    // enough to know that `kept` can be used too.
    ASSERT_EQ(inFull == nullptr, kept == nullptr) << c.what;
    if (!inFull) continue;
    engine::World fullWorld(full_), compactWorld(compact_);
    EXPECT_EQ(engine::WritePrefab(*compactWorld.Instantiate(*kept->root()), compact_).dump(1),
              engine::WritePrefab(*fullWorld.Instantiate(*inFull->root()), full_).dump(1))
        << c.what;
  }
}

}  // namespace

// A lighter template stands in for a heavier one wherever a level's compact instances name
// the heavier: those that change only what the lighter one has are copied from it, with their
// changes, and listed; one that changes a component the lighter one lacks is copied whole.
TEST_F(CompactInstanceTest, StandInsCopyTheInstancesTheyCanHold) {
  compact_.LoadFromText("prefabs/long.prefab.json", R"({"type": "Prefab", "root": {"name": "Long",
    "components": [{"type": "Probe", "label": "long"},
                   {"type": "Animation", "playAutomatically": false}],
    "children": [{"name": "Mesh"}]}})");
  auto* row = dynamic_cast<Prefab*>(compact_.LoadFromText("levels/row.prefab.json",
    R"({"type": "Prefab", "root": {"name": "Row", "children": [
      {"prefab": "prefabs/long.prefab.json", "name": "Plain", "position": [1, 0, 0],
       "components": {"Probe": {"number": 4}}},
      {"prefab": "prefabs/long.prefab.json", "name": "Playing",
       "components": {"Animation": {"playAutomatically": true}}},
      {"prefab": "prefabs/long.prefab.json", "name": "Named",
       "components": {"Probe": {"label": "named"}}}]}})"));
  auto* heavy = dynamic_cast<Prefab*>(compact_.Load<Prefab>("prefabs/long.prefab.json"));
  ASSERT_NE(row, nullptr);
  ASSERT_NE(heavy, nullptr);
  ASSERT_THAT(Errors(compact_), testing::IsEmpty());
  ASSERT_EQ(row->InstancesUnder(*row->root()).size(), 3u);

  const GameObject& original = *heavy->root();
  // Built by hand outside any world. Index 1 is the Probe, since the Transform takes index 0.
  // `lighter` and `copies` are handed over by pointer, so both must outlive the Instantiate call.
  GameObject lighter("Long", nullptr, 2);
  lighter.AddComponent(engine::SceneCloner::CopyComponent(*original.components()[1]));
  std::vector<GameObject*> copies;
  const engine::StandIn standIn{&original, &lighter, &copies};

  engine::World world(compact_);
  // Objects made just before and just after the copy bracket the ids it used up; the difference is
  // compared further down.
  const int before = world.CreateGameObject("before")->GetInstanceID();
  GameObject* copy = world.Instantiate(*row->root(), std::span(&standIn, 1));
  const int after = world.CreateGameObject("after")->GetInstanceID();
  ASSERT_EQ(copy->transform().childCount(), 3);
  GameObject& plain = copy->transform().Find("Plain")->gameObject();
  GameObject& playing = copy->transform().Find("Playing")->gameObject();
  GameObject& named = copy->transform().Find("Named")->gameObject();
  EXPECT_THAT(copies, testing::ElementsAre(&plain, &named));

  struct Case {
    GameObject* object;
    std::size_t components;  // the Transform included
    int children;
    const char* label;
    int number;
  };
  // Plain keeps the label "long" from the template and takes number 4 from its override. Named
  // takes its label from the override and leaves number at 0. Playing has the third component and
  // the Mesh child.
  for (const Case& c : {Case{&plain, 2, 0, "long", 4}, Case{&playing, 3, 1, "long", 0},
                        Case{&named, 2, 0, "named", 0}}) {
    SCOPED_TRACE(c.object->name());
    EXPECT_EQ(c.object->components().size(), c.components);
    EXPECT_EQ(c.object->transform().childCount(), c.children);
    auto* probe = c.object->GetComponent<Probe>();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->label, c.label);
    EXPECT_EQ(probe->number, c.number);
  }
  // The placement belongs to the instance, so it must reach the copy whichever template supplied
  // the parts.
  EXPECT_EQ(plain.transform().localPosition(), (engine::Vector3{1, 0, 0}));
  ASSERT_NE(playing.GetComponent<engine::Animation>(), nullptr);
  EXPECT_TRUE(playing.GetComponent<engine::Animation>()->playAutomatically);

  // Without stand-ins the same template copies whole, and what is made next is numbered as
  // after the lighter copy: the ids the left-out parts would have taken were skipped.
  const int wholeBefore = world.CreateGameObject("before")->GetInstanceID();
  GameObject* whole = world.Instantiate(*row->root());
  const int wholeAfter = world.CreateGameObject("after")->GetInstanceID();
  for (engine::Transform* child : whole->transform().children()) {
    EXPECT_EQ(child->gameObject().components().size(), 3u) << child->gameObject().name();
  }
  // Were ids not skipped, the first difference would be smaller, by the numbers of the Animation
  // and the Mesh parts left out of Plain and Named.
  EXPECT_EQ(after - before, wholeAfter - wholeBefore);

  // What is made apart is numbered apart, and leaves the others' numbering as it was.
  int apartId = 0;
  {
    // The inner block ends this object's life before "next" is made, so ordinary numbering is back
    // in force by then.
    engine::Object::IdsApart apart;
    apartId = world.CreateGameObject("apart")->GetInstanceID();
  }
  EXPECT_LT(apartId, 0);
  // One creation moves the next object's id on by 2. Had "apart" drawn from the same numbering,
  // "next" would be 4 past `wholeAfter`.
  EXPECT_EQ(world.CreateGameObject("next")->GetInstanceID(), wholeAfter + 2);
}
