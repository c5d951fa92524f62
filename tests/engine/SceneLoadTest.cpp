/*
 * Loads a small scene, registered as build index 0, and checks the order of the wake-up calls,
 * what survives a reload, and what a bad index does. Probe components write their callbacks to a
 * journal under their label, and the tests compare that journal. LoadSceneNow acts at once, while
 * LoadScene only asks for a load that happens at the end of the next frame, so it needs a Step.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "support/EngineFixture.h"

using engine::GameObject;
using engine::Ref;
using testing::ElementsAre;
using testsupport::Probe;

namespace {

// Keeps itself across loads, like the game's long-lived managers.
class Keeper : public engine::Behaviour {
 public:
  void Awake() override { world().DontDestroyOnLoad(gameObject()); }
};

class SceneLoadTest : public testsupport::EngineFixture {
 protected:
  void SetUp() override {
    // Registered before the scene is added, because the scene names this type in its JSON.
    engine::TypeRegistry::Global().Register<Keeper>("Keeper");
    AddAsset("scenes/one.scene.json", R"({
      "type": "Scene",
      "renderSettings": {"fogColor": [0.1, 0.2, 0.3, 1]},
      "objects": [
        {"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera"}]},
        {"name": "Manager", "components": [{"type": "Probe", "label": "manager",
                                            "other": {"ref": "Main Camera"}}]},
        {"name": "Keeper", "components": [{"type": "Keeper"}, {"type": "Probe", "label": "keeper"}]}
      ]})");
    ASSERT_TRUE(assets_.errors().empty()) << assets_.errors().front().ToString();
    world_->SetBuildScenes({"scenes/one.scene.json"});
  }

  int CountNamed(const std::string& name) {
    int count = 0;
    // The comparison adds 0 or 1. Only root objects are looked at, so a child with the same name
    // would not count.
    for (auto* root : world_->roots()) count += root->gameObject().name() == name;
    return count;
  }
};

TEST_F(SceneLoadTest, LoadCreatesObjectsThenWakesThem) {
  ASSERT_TRUE(world_->LoadSceneNow(0));
  // An exact, ordered match: each object gets Awake and OnEnable together, in the order of the
  // scene.
  EXPECT_THAT(journal(), ElementsAre("manager:Awake", "manager:OnEnable", "keeper:Awake",
                                     "keeper:OnEnable"));
  auto* manager = world_->FindObjectOfType<Probe>();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->other.get(), world_->Find("Main Camera"))
      << "scene references resolve to the scene's own copies";
  EXPECT_EQ(engine::Camera::main(*world_), world_->Find("Main Camera")->GetComponent<engine::Camera>());
  EXPECT_FLOAT_EQ(world_->renderSettings.fogColor.g, 0.2f);
}

TEST_F(SceneLoadTest, ReloadKeepsObjectsMarkedToSurviveAndRebuildsTheRest) {
  ASSERT_TRUE(world_->LoadSceneNow(0));
  // A Ref can be tested after its object is destroyed and is then false, where a plain pointer
  // would dangle.
  Ref<GameObject> oldManager = world_->Find("Manager");
  Ref<GameObject> keeper = world_->Find("Keeper");
  // Moved away from the scene's colour, so that finding 0.2 again proves the reload restored it.
  world_->renderSettings.fogColor = engine::Color::red();

  journal().clear();
  world_->LoadScene(0);
  EXPECT_TRUE(oldManager) << "the load waits for the end of the frame";
  // A frame of zero length is enough: the load depends on the frame ending, not on time passing.
  Step(1, 0.0f);
  EXPECT_FALSE(oldManager);
  EXPECT_TRUE(keeper);
  EXPECT_THAT(journal(), testing::IsSupersetOf({"manager:OnDestroy", "manager:Awake"}));
  EXPECT_THAT(journal(), testing::Not(testing::Contains("keeper:OnDestroy")));
  EXPECT_FLOAT_EQ(world_->renderSettings.fogColor.g, 0.2f) << "render settings come from the scene";

  // The scene brings a second keeper, which nothing removes: the game's singletons do that.
  EXPECT_EQ(CountNamed("Keeper"), 2);
  EXPECT_EQ(CountNamed("Manager"), 1);
  // Counts both ways of loading: one LoadSceneNow and one LoadScene.
  EXPECT_EQ(world_->sceneLoadCount(), 2);
}

TEST_F(SceneLoadTest, BadBuildIndexKeepsTheCurrentScene) {
  ASSERT_TRUE(world_->LoadSceneNow(0));
  engine::LogCapture log;
  // One scene is listed, so 0 is the only index in range. The call fails before the old scene is
  // torn down.
  EXPECT_FALSE(world_->LoadSceneNow(3));
  EXPECT_EQ(CountNamed("Manager"), 1);
  EXPECT_TRUE(log.Contains("no scene with build index 3"));
}

}  // namespace
