/*
 * Turns asset paths into shared objects. Load answers from the cache or the set of known failures
 * first; otherwise it reads the file and makes a texture, an audio clip or, by the JSON "type", a
 * template, a scene or a registered object. Finished objects end in Adopt, which takes ownership
 * and fills the indexes that AssetOf and PathOf search; problems end in Report and a null result.
 * While a JSON asset is being read its path stays in loading_, so a nested Load that comes back to
 * it is caught as a cycle.
 */
#include "engine/assets/AssetDatabase.h"

#include <fstream>
#include <new>
#include <stdexcept>

#include "engine/assets/JsonReading.h"
#include "engine/assets/JsonText.h"
#include "engine/audio/AudioClip.h"
#include "engine/assets/Prefab.h"
#include "engine/assets/SceneAsset.h"
#include "engine/assets/ScriptableObject.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Texture.h"

namespace engine {

// An empty jsonPath means the problem concerns the whole file, so that part and its separator are
// left out.
std::string AssetError::ToString() const {
  return jsonPath.empty() ? file + ": " + message : file + ": " + jsonPath + ": " + message;
}

namespace {

// 67,108,864 bytes, compared with the size on disk before a buffer is allocated. The message in
// Load spells the limit out as 64 MiB, so the two change together.
constexpr std::size_t MAX_ASSET_BYTES = 64u << 20;

// The size test comes first because the unsigned subtraction would wrap for a text shorter than
// the suffix.
bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Asset paths are relative to the assets folder and stay inside it.
bool IsSafeAssetPath(std::string_view path) {
  // Backslashes are refused anywhere in the path: Windows takes them as separators, while the walk
  // below splits only at '/'.
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos) return false;
  std::size_t start = 0;
  // The bound includes path.size() so that a trailing slash is seen: for "a/" the second round
  // starts at 2, finds an empty part and refuses the path. A double slash fails the same way.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    std::string_view part = path.substr(start, end == std::string_view::npos ? end : end - start);
    if (part == ".." || part.empty()) return false;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return true;
}

std::string StemOf(std::string_view assetPath) {
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole name. The cut
  // is at the first dot, so "levels/level_01.prefab.json" becomes "level_01".
  std::string_view name = assetPath.substr(assetPath.rfind('/') + 1);
  return std::string(name.substr(0, name.find('.')));
}

// PNG keeps the size in its header; enough for layout without decoding the pixels.
void ReadPngSize(const std::string& bytes, Texture& texture) {
  static constexpr unsigned char SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // The height occupies bytes 20 to 23, so 24 bytes is the least that be32 can read from. On any
  // other header the texture keeps the size it had.
  if (bytes.size() < 24 || bytes.compare(0, 8, reinterpret_cast<const char*>(SIGNATURE), 8) != 0)
    return;
  auto be32 = [&](std::size_t at) {
    // The cast through unsigned char stops a byte of 0x80 or more from being sign-extended where
    // char is signed. Bytes 00 00 01 00 give 256.
    return (static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) << 24) |
           (static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 16) |
           (static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 2])) << 8) |
           static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 3]));
  };
  texture.width = static_cast<int>(be32(16));
  texture.height = static_cast<int>(be32(20));
}

// Lets a plain record (render settings) be read with the object field reader.
template <class R>
class RecordHolder final : public NamedObject {
 public:
  // Only a reference is kept, so the values read land directly in the record, which must outlive
  // the holder.
  explicit RecordHolder(R& record) : record_(record) {}
  void VisitFields(FieldVisitor& visitor) override { record_.VisitFields(visitor); }

 private:
  R& record_;
};

// The first part of the path names a root and the rest is searched below it: "A/B/C" looks for
// "B/C" under a root named "A". Roots may share a name; one that lacks the rest of the path does
// not end the search.
GameObject* FindInRoots(const std::vector<GameObject*>& roots, std::string_view path) {
  std::size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  for (GameObject* root : roots) {
    if (root->name() != first) continue;
    if (slash == std::string_view::npos) return root;
    if (Transform* found = root->transform().Find(path.substr(slash + 1))) {
      return &found->gameObject();
    }
  }
  return nullptr;
}

}  // namespace

AssetDatabase::AssetDatabase(std::filesystem::path root) : root_(std::move(root)) {}

AssetDatabase::~AssetDatabase() = default;

void AssetDatabase::Report(AssetError error) {
  // Logged before the move, which may leave the error's strings empty.
  Log::Error(error.ToString());
  errors_.push_back(std::move(error));
}

// Used by the typed Load when the asset exists but does not convert to the requested type. The
// asset stays loaded and can still be requested as its real type.
void AssetDatabase::ReportWrongType(std::string_view assetPath, const Object& loaded,
                                    const char* wanted) {
  Report({std::string(assetPath), "/type",
          "is a " + TypeRegistry::Global().NameOf(loaded) + ", expected a " +
              TypeRegistry::DemangledName(wanted)});
}

bool AssetDatabase::IsLoaded(std::string_view assetPath) const {
  return assets_.count(std::string(assetPath)) > 0;
}

namespace {

// Loads the asset when the reference is first read. The weak pointer watches the database's self_,
// so locking it fails once the database is destroyed. The RefTarget is held by reference and must
// outlive this object.
class DeferredAsset final : public DeferredTarget {
 public:
  DeferredAsset(std::weak_ptr<AssetDatabase*> db, std::string path, const RefTarget& target)
      : db_(std::move(db)), path_(std::move(path)), target_(target) {}

  Object* Load() override {
    auto db = db_.lock();
    if (!db) return nullptr;
    Object* asset = (*db)->Load(path_);
    if (!asset) {
      Log::Error("the asset \"" + path_ + "\" could not be loaded");
      return nullptr;
    }
    // The reference may hold something other than the asset itself, such as a component on a
    // template's root, so the result is the converted pointer, or null when the asset has nothing
    // of that type.
    Object* converted = target_.convert(asset);
    if (!converted) Log::Error("\"" + path_ + "\" holds no " + target_.typeName);
    return converted;
  }

 private:
  std::weak_ptr<AssetDatabase*> db_;
  std::string path_;
  const RefTarget& target_;
};

}  // namespace

void AssetDatabase::SetDeferredReference(RefBase& ref, std::string assetPath,
                                         const RefTarget& target) {
  ref.SetDeferred(std::make_unique<DeferredAsset>(self_, std::move(assetPath), target));
}

Object* AssetDatabase::Load(std::string_view requested) {
  std::string assetPath(requested);
  if (auto found = assets_.find(assetPath); found != assets_.end()) return found->second.get();
  // A failed path is neither read nor reported again; Adopt removes it from the set.
  if (failed_.count(assetPath)) return nullptr;
  if (!IsSafeAssetPath(assetPath)) {
    Report({assetPath, "", "an asset path is relative to the assets folder and stays inside it"});
    failed_.insert(assetPath);
    return nullptr;
  }
  // Not added to failed_, because the outer load of this same path is still running and may yet
  // succeed.
  if (loading_.count(assetPath)) {
    Report({assetPath, "", "the asset refers back to itself while loading (a reference cycle)"});
    return nullptr;
  }

  std::filesystem::path file = root_ / assetPath;
  std::error_code error;
  auto size = std::filesystem::file_size(file, error);
  // The error_code overloads report a missing file here instead of throwing.
  if (error || !std::filesystem::is_regular_file(file, error)) {
    Report({assetPath, "", "no such asset file under " + root_.string()});
    failed_.insert(assetPath);
    return nullptr;
  }
  if (size > MAX_ASSET_BYTES) {
    Report({assetPath, "", "the file is larger than 64 MiB"});
    failed_.insert(assetPath);
    return nullptr;
  }
  std::ifstream in(file, std::ios::binary);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  // A read that delivers fewer bytes than the size found above sets the fail state, as does a file
  // that did not open, so a partial file is never parsed.
  if (!in) {
    Report({assetPath, "", "the file could not be read"});
    failed_.insert(assetPath);
    return nullptr;
  }

  if (EndsWith(assetPath, ".png")) {
    auto texture = std::make_unique<Texture>();
    texture->sourcePath = assetPath;
    texture->SetName(StemOf(assetPath));
    // Bytes without a PNG header still give a texture, only without a size taken from the file.
    ReadPngSize(bytes, *texture);
    return Adopt(assetPath, std::move(texture));
  }
  // The samples are not parsed here; the clip records just its path and name.
  if (EndsWith(assetPath, ".wav")) {
    auto clip = std::make_unique<AudioClip>();
    clip->sourcePath = assetPath;
    clip->SetName(StemOf(assetPath));
    return Adopt(assetPath, std::move(clip));
  }
  Object* loaded = LoadText(assetPath, bytes);
  if (!loaded) failed_.insert(assetPath);
  return loaded;
}

// Unlike Load, this neither consults failed_ nor adds to it, so text can supply an asset whose
// file failed earlier.
Object* AssetDatabase::LoadFromText(std::string_view assetPath, std::string_view text) {
  std::string path(assetPath);
  if (auto found = assets_.find(path); found != assets_.end()) return found->second.get();
  return LoadText(path, text);
}

Object* AssetDatabase::LoadText(const std::string& assetPath, std::string_view text) {
  // A size the file asks for that memory cannot hold fails this asset, not the game. What was
  // built of it so far is owned by the objects being unwound.
  const char* outOfMemory = "ran out of memory while loading: a count or size in the file is far too large";
  try {
    return ReadAsset(assetPath, text);
  } catch (const std::bad_alloc&) {
    Report({assetPath, "", outOfMemory});
  } catch (const std::length_error&) {
    Report({assetPath, "", outOfMemory});
  }
  // An exception skips the erase calls in ReadAsset. Left in loading_, the path would be reported
  // as a cycle on a later load.
  loading_.erase(assetPath);
  return nullptr;
}

Object* AssetDatabase::ReadAsset(const std::string& assetPath, std::string_view text) {
  Json json;
  std::string parseError;
  switch (ParseJsonText(text, MAX_JSON_NESTING, json, parseError)) {
    case JsonTextOutcome::Parsed:
      break;
    case JsonTextOutcome::TooDeep:
      Report({assetPath, "", "nested too deep: arrays and objects more than " +
                                 std::to_string(MAX_JSON_NESTING) +
                                 " levels inside one another; the file is not read"});
      return nullptr;
    case JsonTextOutcome::Invalid:
      Report({assetPath, "", "not valid JSON: " + parseError});
      return nullptr;
  }
  // The string check matters because get<std::string>() throws on any other JSON type.
  if (!json.is_object() || !json.contains("type") || !json["type"].is_string()) {
    Report({assetPath, "", "expected a JSON object with a \"type\" string naming the asset class"});
    return nullptr;
  }
  const std::string type = json["type"].get<std::string>();
  // From here on each return must erase the path again. If A refers to B and B back to A, the
  // second request for A finds it here.
  loading_.insert(assetPath);
  LoadContext context(*this, assetPath);
  std::unique_ptr<Object> asset;

  if (type == "Prefab") {
    auto prefab = std::make_unique<Prefab>();
    const Json* root = json.contains("root") ? &json["root"] : nullptr;
    // Set on the context before ReadObjectTree runs, since the context is how these settings reach
    // it.
    if (compactInstances_) {
      context.compactInto = prefab.get();
      CollectReferencedPaths(json, context.referencedPaths);
    }
    GameObject* rootObject =
        root ? ReadObjectTree(context, *root, nullptr, prefab->objects(), "/root") : nullptr;
    if (!rootObject) {
      // Only an absent "root" is reported at this point. Returning destroys the prefab and
      // whatever was built into it.
      if (!root) context.Error("/root", "a template needs a \"root\" object");
      loading_.erase(assetPath);
      return nullptr;
    }
    prefab->SetRoot(rootObject);
    // Runs once the whole tree exists, so a reference may name an object that comes later in the
    // file. Paths are searched from the template's root.
    ResolveFixups(context, [&](std::string_view path) -> GameObject* {
      Transform* found = rootObject->transform().Find(path);
      return found ? &found->gameObject() : nullptr;
    });
    FinishComponents(prefab->objects());
    // The callback comes before compaction, so compaction starts from the values the callback
    // leaves.
    prefab->ForEachChangedComponent([](Component& changed) { changed.OnAfterDeserialize(); });
    prefab->CompactChangedComponents();
    // An unknown key is reported, which exposes a misspelling, but the template is still kept.
    for (auto it = json.begin(); it != json.end(); ++it) {
      if (it.key() != "type" && it.key() != "root") {
        context.Error("/" + it.key(), "unknown key \"" + it.key() + "\" in a template file");
      }
    }
    asset = std::move(prefab);
  } else if (type == "Scene") {
    auto scene = std::make_unique<SceneAsset>();
    if (json.contains("renderSettings")) {
      RecordHolder<RenderSettings> holder(scene->renderSettings);
      ReadFields(context, holder, json["renderSettings"], "/renderSettings", {});
    }
    const Json* objects = json.contains("objects") ? &json["objects"] : nullptr;
    if (!objects || !objects->is_array()) {
      // The scene is still adopted, with no roots.
      context.Error("/objects", "a scene needs an \"objects\" array");
    } else {
      for (std::size_t i = 0; i < objects->size(); ++i) {
        GameObject* root = ReadObjectTree(context, (*objects)[i], nullptr, scene->objects(),
                                          "/objects/" + std::to_string(i));
        // An entry that yields no object is skipped and the others still load.
        if (root) scene->AddRoot(root);
      }
    }
    // Waits for all roots, so a reference can reach into a root listed later. Unlike in a
    // template, the path begins with the root's name.
    ResolveFixups(context,
                  [&](std::string_view path) { return FindInRoots(scene->roots(), path); });
    FinishComponents(scene->objects());
    for (auto it = json.begin(); it != json.end(); ++it) {
      if (it.key() != "type" && it.key() != "objects" && it.key() != "renderSettings") {
        context.Error("/" + it.key(), "unknown key \"" + it.key() + "\" in a scene file");
      }
    }
    asset = std::move(scene);
  } else {
    const TypeRegistry::Entry* entry = TypeRegistry::Global().FindByName(type);
    std::unique_ptr<Object> made = entry ? entry->create() : nullptr;
    // Components and game objects live inside templates and scenes, so their type names are
    // refused as assets even when registered.
    if (!made || dynamic_cast<Component*>(made.get()) || dynamic_cast<GameObject*>(made.get())) {
      context.Error("/type", "unknown asset type \"" + type + "\"");
      loading_.erase(assetPath);
      return nullptr;
    }
    // "type" was consumed above and is passed as a key that is not a field. The empty base makes
    // field paths start at "/".
    ReadFields(context, *made, json, "", {"type"});
    // A single-object asset has no hierarchy, so a path to a game object resolves to nothing.
    ResolveFixups(context, [](std::string_view) -> GameObject* { return nullptr; });
    made->OnAfterDeserialize();
    asset = std::move(made);
  }
  loading_.erase(assetPath);
  // The file name is only a fallback: a name set while reading wins.
  if (asset->name().empty()) asset->SetName(StemOf(assetPath));
  return Adopt(assetPath, std::move(asset));
}

Object* AssetDatabase::Adopt(std::string assetPath, std::unique_ptr<Object> asset) {
  Object* raw = asset.get();
  pathOf_[raw] = assetPath;
  // Lets AssetOf get from any object in a template to its asset by way of the root.
  if (auto* prefab = dynamic_cast<Prefab*>(raw); prefab && prefab->root()) {
    templateOfRoot_[prefab->root()] = raw;
  }
  failed_.erase(assetPath);
  // Comes last because it moves the path away, and the lines above still need it.
  assets_[std::move(assetPath)] = std::move(asset);
  return raw;
}

// An asset itself is found directly. A component is replaced by its game object, which is then
// followed up to its root and looked up among the template roots; objects of a scene asset give
// null because only templates are indexed there.
Object* AssetDatabase::AssetOf(const Object* object) const {
  if (!object) return nullptr;
  if (pathOf_.count(object)) return const_cast<Object*>(object);
  const GameObject* gameObject = dynamic_cast<const GameObject*>(object);
  if (!gameObject) {
    if (auto* component = dynamic_cast<const Component*>(object)) gameObject = &component->gameObject();
  }
  if (!gameObject || !gameObject->isAsset()) return nullptr;
  const GameObject* root = &gameObject->transform().root().gameObject();
  auto found = templateOfRoot_.find(root);
  return found == templateOfRoot_.end() ? nullptr : found->second;
}

// An object or component inside a template gives the template's path, not its place in the
// hierarchy.
std::string AssetDatabase::PathOf(const Object* object) const {
  Object* asset = AssetOf(object);
  if (!asset) return {};
  auto found = pathOf_.find(asset);
  return found == pathOf_.end() ? std::string() : found->second;
}

}  // namespace engine
