#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "engine/platform/Storage.h"
#include "engine/services/Analytics.h"
#include "engine/services/SocialSdk.h"
#include "game/GameApp.h"

namespace testsupport {

// The game over the shipped assets (PIANOPATH_ASSETS_DIR), with its save and analytics in
// `data` and its random generator seeded, the shared services started afresh: what the play,
// render and UI tests boot.
inline std::unique_ptr<game::GameApp> MakeShippedGame(const std::filesystem::path& data,
                                                      std::uint32_t seed) {
  engine::Storage::SetDataFolder(data);
  engine::AnalyticsClient::Shared().ResetForTests();
  engine::SocialSdk::ResetForTests();
  game::GameAppOptions options;
  options.assetsFolder = PIANOPATH_ASSETS_DIR;
  options.dataFolder = data;
  options.seed = seed;
  return std::make_unique<game::GameApp>(options);
}

}  // namespace testsupport
