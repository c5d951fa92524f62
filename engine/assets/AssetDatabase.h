#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/assets/AssetError.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/Object.h"
#include "engine/platform/Log.h"

namespace engine {

class GameObject;

// Loads data files under the assets folder by their path relative to it, once per process,
// and shares them. JSON files name their class in "type" ("Prefab", "Scene", "Material" or a
// registered settings type); image files become textures. A bad file is reported (file, JSON
// path, expectation) and yields no asset, never a crash.
class AssetDatabase {
 public:
  explicit AssetDatabase(std::filesystem::path root);
  ~AssetDatabase();
  AssetDatabase(const AssetDatabase&) = delete;
  AssetDatabase& operator=(const AssetDatabase&) = delete;

  const std::filesystem::path& root() const { return root_; }

  // Null when the file is missing or bad (the problem is logged and recorded). A component
  // type asked of a template gives the component on the template's root.
  Object* Load(std::string_view assetPath);
  template <class T>
  T* Load(std::string_view assetPath) {
    Object* loaded = Load(assetPath);
    T* typed = static_cast<T*>(RefTargetFor<T>().convert(loaded));
    if (loaded && !typed) ReportWrongType(assetPath, *loaded, typeid(T).name());
    return typed;
  }
  // Reads an asset from text under the given path instead of from disk (tests and tools). It
  // replaces nothing already loaded under that path.
  Object* LoadFromText(std::string_view assetPath, std::string_view text);

  bool IsLoaded(std::string_view assetPath) const;
  // The asset path of a loaded asset, or of the template that holds a game object or component;
  // empty for anything else.
  std::string PathOf(const Object* object) const;
  // The asset a template object or component belongs to.
  Object* AssetOf(const Object* object) const;

  void Report(AssetError error);
  const std::vector<AssetError>& errors() const { return errors_; }
  void ClearErrors() { errors_.clear(); }

  // Keeps an asset made in memory under a path (tests, tools, generated content).
  Object* Adopt(std::string assetPath, std::unique_ptr<Object> asset);

  // When on, a reference read from data to a template (a .prefab.json file) that is not loaded
  // yet loads it on its first read instead of at once: the game's settings name every level,
  // and a run plays a few. A template that cannot be loaded is then reported on that read.
  // Off by default, so that tools and tests see every problem of a file when they load it.
  void SetDeferTemplates(bool defer) { deferTemplates_ = defer; }
  bool defersTemplates() const { return deferTemplates_; }
  // When on, a template instance inside a template file (a level's keys) is kept as a compact
  // instance wherever it can be (see Prefab): copying the template then gives the same objects,
  // but the template holds only what each instance changes. Off by default, so that tools and
  // tests that walk a template's objects see every one of them.
  void SetCompactInstances(bool compact) { compactInstances_ = compact; }
  bool compactsInstances() const { return compactInstances_; }
  // A reference to the asset at `assetPath` that loads it on first read; `target` converts
  // the asset to what the reference holds.
  void SetDeferredReference(RefBase& ref, std::string assetPath, const RefTarget& target);

 private:
  Object* LoadText(const std::string& assetPath, std::string_view text);
  Object* ReadAsset(const std::string& assetPath, std::string_view text);
  void ReportWrongType(std::string_view assetPath, const Object& loaded, const char* wanted);
  void IndexTemplate(Object* asset);

  std::filesystem::path root_;
  std::unordered_map<std::string, std::unique_ptr<Object>> assets_;
  std::unordered_set<std::string> failed_;
  std::unordered_set<std::string> loading_;
  std::unordered_map<const Object*, std::string> pathOf_;
  std::unordered_map<const GameObject*, Object*> templateOfRoot_;
  std::vector<AssetError> errors_;
  bool deferTemplates_ = false;
  bool compactInstances_ = false;
  // Deferred references outlive the database in static Refs; they load nothing once it is gone.
  std::shared_ptr<AssetDatabase*> self_ = std::make_shared<AssetDatabase*>(this);
};

}  // namespace engine
