/*
 * Gives engine tests a world they step by hand, fed with assets parsed from text, and lets them
 * check callback order through the journal that Probe keeps for the whole process.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/assets/AssetDatabase.h"
#include "engine/EngineTypes.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "support/Probe.h"

namespace testsupport {

// A world over an in-memory asset database: assets are added from text with AddAsset.
class EngineFixture : public ::testing::Test {
 protected:
  EngineFixture() : assets_("/nonexistent-assets"), world_(std::make_unique<engine::World>(assets_)) {
    engine::RegisterEngineTypes();
    engine::TypeRegistry::Global().Register<Probe>("Probe");
    // The journal is static, so entries of an earlier test would otherwise still be in it.
    Probe::Journal().clear();
  }

  engine::Object* AddAsset(const std::string& path, const std::string& json) {
    return assets_.LoadFromText(path, json);
  }

  void Step(int frames = 1, float dt = 1.0f / 60) {
    for (int i = 0; i < frames; ++i) world_->Step(dt);
  }

  std::vector<std::string>& journal() { return Probe::Journal(); }

  engine::AssetDatabase assets_;
  std::unique_ptr<engine::World> world_;
};

}  // namespace testsupport
