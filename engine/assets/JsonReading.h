#pragma once

// Reading objects and fields from JSON data files. Internal to the engine's asset code and
// tools; the game reads assets through AssetDatabase.

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/FieldVisitor.h"

namespace engine {

class AssetDatabase;
class GameObject;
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

// Resolves the in-file references recorded while reading; `find` maps an object path of the
// file to its object.
void ResolveFixups(LoadContext& context,
                   const std::function<GameObject*(std::string_view path)>& find);

// Calls OnAfterDeserialize for every component of the trees, after their references resolved.
void FinishComponents(const std::vector<std::unique_ptr<GameObject>>& objects);

}  // namespace engine
