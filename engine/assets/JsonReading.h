#pragma once

// Reading objects and fields from JSON data files. Internal to the engine's asset code and
// tools; the game reads assets through AssetDatabase.

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/FieldVisitor.h"

namespace engine {

class AssetDatabase;
class GameObject;
class Prefab;
class Transform;

using Json = nlohmann::ordered_json;

// One file being read: where errors go, and the references to resolve once the file's objects
// all exist.
class LoadContext {
 public:
  LoadContext(AssetDatabase& db, std::string file) : db(db), file(std::move(file)) {}

  void Error(const std::string& jsonPath, std::string message);
  bool hadErrors() const { return errorCount_ > 0; }

  struct Fixup {
    RefBase* ref;
    const RefTarget* target;
    std::string objectPath;
    std::string jsonPath;
  };

  AssetDatabase& db;
  std::string file;
  std::vector<Fixup> fixups;
  // Set while a template is read with compact instances: the template that keeps them, and
  // every object path (and every leading part of one) that a reference in the file names. An
  // instance such a path reaches is read in full, so that the reference finds its objects.
  Prefab* compactInto = nullptr;
  std::unordered_set<std::string> referencedPaths;

 private:
  int errorCount_ = 0;
};

// Arrays and objects nested deeper than this are refused before parsing: the parsed tree is
// copied and described recursively, so a file nested tens of thousands deep would run the
// stack out, and no real asset comes near it.
constexpr int MAX_JSON_NESTING = 256;

// False when some array or object in the text lies more than `limit` deep (brackets inside
// strings do not count). The text need not be valid JSON.
bool JsonNestingWithin(std::string_view text, int limit);

// A short text for a JSON value in an error message.
std::string DescribeJson(const Json& value);

// Reads the fields an object declares from a JSON object; keys that name no field are reported
// unless listed in `ignoredKeys`.
void ReadFields(LoadContext& context, Object& object, const Json& fields,
                const std::string& jsonPath, std::initializer_list<std::string_view> ignoredKeys);

// Reads one object entry (a plain object or a template instance) with its components and
// children, owned by `owner`. Null when the entry is unusable (reported).
GameObject* ReadObjectTree(LoadContext& context, const Json& entry, Transform* parent,
                           std::vector<std::unique_ptr<GameObject>>& owner,
                           const std::string& jsonPath);

// Every object path that an in-file reference ({"ref": "a/b"}) anywhere in `json` names, with
// each of its leading parts ("a", "a/b"); empty parts are dropped, as lookups skip them.
void CollectReferencedPaths(const Json& json, std::unordered_set<std::string>& paths);

// Resolves the in-file references recorded while reading; `find` maps an object path of the
// file to its object.
void ResolveFixups(LoadContext& context,
                   const std::function<GameObject*(std::string_view path)>& find);

// Calls OnAfterDeserialize for every component of the trees, after their references resolved.
void FinishComponents(const std::vector<std::unique_ptr<GameObject>>& objects);

}  // namespace engine
