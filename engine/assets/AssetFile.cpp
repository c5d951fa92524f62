/*
 * Opens a JSON asset for editing and writes it back by patching the parsed document where the
 * loaded object has changed. Open parses the text, loads the same text through the database and
 * calls Snapshot, which keeps the object's JSON form from before an edit. Render serializes the
 * live object again, compares the two forms and applies the differences to a copy of the document,
 * so it can be called repeatedly. Save takes no new snapshot, so a later render still holds the
 * edits since Open. Template objects are tied to their entries by position, which is why added or
 * removed objects are refused.
 */
#include "engine/assets/AssetFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/JsonWriting.h"
#include "engine/assets/Prefab.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/TypeRegistry.h"
#include "engine/platform/Storage.h"

namespace engine {

namespace fs = std::filesystem;

// A component as it was written at Open. The id pairs it with a live component later, so a
// reordered component is noticed even when its fields are unchanged.
struct AssetFile::ComponentSnapshot {
  int id;
  Json fields;
  std::size_t entryIndex;  // in the object entry's "components" array
};

// A game object as it was at Open. The list holds a parent before its children, in the order
// Snapshot walks the tree.
struct AssetFile::ObjectSnapshot {
  enum class Kind { Plain, InstanceRoot, InsideInstance };
  Ref<GameObject> object;
  // Kept for error messages, because the object itself may be gone by the time they are built.
  std::string name;
  std::string pointer;  // its entry in the file; an instance's inner objects have none
  // Decides what an edit may change: header and components of a Plain object, only the header of
  // an InstanceRoot, nothing of an object InsideInstance.
  Kind kind;
  Json header;
  std::vector<int> childIds;
  std::vector<ComponentSnapshot> components;
};

namespace {

// The keys of an object entry and of an instance entry, in the order the writer puts them.
const std::vector<std::string>& ObjectKeys() {
  static const std::vector<std::string> keys{
      "name", "tag", "layer", "active", "position", "rotation", "scale", "components", "children"};
  return keys;
}
const std::vector<std::string>& InstanceKeys() {
  static const std::vector<std::string> keys{"prefab",     "name",     "tag",      "layer",
                                             "active",     "position", "rotation", "scale",
                                             "components", "objects"};
  return keys;
}

Json Floats(Vector3 v) {
  return Json::array({FloatToJson(v.x), FloatToJson(v.y), FloatToJson(v.z)});
}

// Every header key of an object, whatever its value: compared before and after an edit.
Json FullHeader(const GameObject& object) {
  Json out = Json::object();
  out["name"] = object.name();
  out["tag"] = object.tag.str();
  // A layer without a name is written as its number; the reader takes both forms.
  std::string_view layerName = Layers::LayerToName(object.layer);
  out["layer"] = layerName.empty() ? Json(object.layer) : Json(std::string(layerName));
  out["active"] = object.activeSelf();
  const Transform& t = object.transform();
  out["position"] = Floats(t.localPosition());
  // Both sides of the comparison go through this same conversion, so an untouched rotation
  // compares equal even if the file spells the angles differently.
  out["rotation"] = Floats(t.localEulerAngles());
  out["scale"] = Floats(t.localScale());
  return out;
}

// The order counts as well as the members: RenderTemplate compares the whole list, so moving a
// child among its siblings is refused like adding one.
std::vector<int> ChildIds(const GameObject& object) {
  std::vector<int> ids;
  for (const Transform* child : object.transform().children()) {
    ids.push_back(child->gameObject().GetInstanceID());
  }
  return ids;
}

// The position of `key` in `order`, or past the end for a key not listed.
std::size_t Rank(std::string_view key, const std::vector<std::string>& order) {
  auto found = std::find(order.begin(), order.end(), key);
  // An unlisted key gets order.size(), which is above the rank of every listed key. SetKey
  // therefore puts a new listed key before the first unlisted one.
  return static_cast<std::size_t>(found - order.begin());
}

// Sets one key of a JSON object: in its place when present, else before the first key that
// comes after it in `order`, so that a new key lands where the writer would have put it.
void SetKey(Json& object, const std::string& key, Json value,
            const std::vector<std::string>& order) {
  if (object.contains(key)) {
    object[key] = std::move(value);
    return;
  }
  const std::size_t rank = Rank(key, order);
  // Assigning a new key to an ordered JSON object appends it, so the object is rebuilt to insert
  // in the middle. With ObjectKeys, adding "position" (rank 4) to an entry holding "name" (0) and
  // "components" (7) gives name, position, components.
  Json rebuilt = Json::object();
  bool placed = false;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (!placed && Rank(it.key(), order) > rank) {
      rebuilt[key] = value;
      placed = true;
    }
    rebuilt[it.key()] = std::move(it.value());
  }
  if (!placed) rebuilt[key] = std::move(value);
  object = std::move(rebuilt);
}

std::vector<std::string> KeysOf(const Json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

// A new value in the file's number style: a whole number is written as one ("mass": 3, as the
// templates are written by hand) unless the file wrote the whole number it replaces with a
// point ("0.0", as generated levels are).
Json Styled(const Json& value, const Json* replaced) {
  // Arrays are paired with the replaced value by index and objects by key, so each number follows
  // the style of the number it stands in for. An element with no counterpart gets the whole-number
  // style.
  if (value.is_array()) {
    Json out = Json::array();
    for (std::size_t i = 0; i < value.size(); ++i) {
      const Json* like =
          replaced && replaced->is_array() && i < replaced->size() ? &(*replaced)[i] : nullptr;
      out.push_back(Styled(value[i], like));
    }
    return out;
  }
  if (value.is_object()) {
    Json out = Json::object();
    for (auto it = value.begin(); it != value.end(); ++it) {
      const Json* like = replaced && replaced->is_object() && replaced->contains(it.key())
                             ? &(*replaced)[it.key()]
                             : nullptr;
      out[it.key()] = Styled(it.value(), like);
    }
    return out;
  }
  // Example: a new 3.0 replacing 2.0 stays 3.0, but replacing 2 or 2.5 it becomes 3.
  const bool pointed = replaced && replaced->is_number_float() &&
                       std::trunc(replaced->get<double>()) == replaced->get<double>();
  if (value.is_number_float() && !pointed) {
    const double number = value.get<double>();
    // Below 1e15 a double holds whole numbers exactly and fits a 64-bit integer, so the cast loses
    // nothing.
    if (std::trunc(number) == number && std::fabs(number) < 1e15) {
      return Json(static_cast<std::int64_t>(number));
    }
  }
  return value;
}

// Writes into `entry` the keys of `after` whose value differs from `before`.
void PatchChanged(Json& entry, const Json& before, const Json& after,
                  const std::vector<std::string>& order) {
  // Compares the two serialized forms and not the entry itself, because the file may omit a
  // default or spell a value another way. Keys found only in `before` are left alone; nothing is
  // removed from the entry.
  for (auto it = after.begin(); it != after.end(); ++it) {
    auto old = before.find(it.key());
    if (old != before.end() && *old == it.value()) continue;
    const Json* replaced = entry.contains(it.key()) ? &entry[it.key()] : nullptr;
    SetKey(entry, it.key(), Styled(it.value(), replaced), order);
  }
}

// One indentation step as the file uses it, from its first indented line; one space when the
// file has none (the writer's own).
std::string DetectIndent(std::string_view text) {
  // Only the line after the first newline is examined. The result has at least one character,
  // which Dump needs when it looks at the front of it.
  std::size_t line = text.find('\n');
  if (line == std::string_view::npos) return " ";
  std::size_t start = line + 1;
  std::size_t end = start;
  while (end < text.size() && (text[end] == ' ' || text[end] == '\t')) ++end;
  if (end == start) return " ";
  return std::string(text.substr(start, end - start));
}

std::string Dump(const Json& json, const std::string& indent, bool finalNewline) {
  const bool tabs = indent.front() == '\t';
  std::string text = json.dump(static_cast<int>(indent.size()), tabs ? '\t' : ' ');
  if (finalNewline) text += '\n';
  return text;
}

}  // namespace

// Defined here, where the snapshot types are complete, because destroying the vector of them needs
// their definitions.
AssetFile::~AssetFile() = default;

Prefab* AssetFile::prefab() const {
  return dynamic_cast<Prefab*>(asset_);
}

std::unique_ptr<AssetFile> AssetFile::Open(AssetDatabase& db, const fs::path& file,
                                           std::string& error) {
  Storage::ReadResult read = Storage::ReadWholeFile(file);
  if (!read.bytes) {
    error = file.string() + ": " + read.error;
    return nullptr;
  }
  // The constructor is private, so std::make_unique cannot be used.
  std::unique_ptr<AssetFile> opened(new AssetFile());
  opened->db_ = &db;
  opened->file_ = file;
  try {
    opened->document_ = Json::parse(*read.bytes);
  } catch (const Json::exception& e) {
    error = file.string() + ": not valid JSON: " + e.what();
    return nullptr;
  }
  opened->indentText_ = DetectIndent(*read.bytes);
  // The JSON writer puts no newline at the end, so Dump has to add it back when the file had one.
  opened->finalNewline_ = !read.bytes->empty() && read.bytes->back() == '\n';

  std::error_code ignored;
  // Both paths are brought to the same resolved form first, or a link or a ".." in one of them
  // would make the comparison fail.
  const fs::path absolute = fs::weakly_canonical(file, ignored);
  const fs::path root = fs::weakly_canonical(db.root(), ignored);
  const fs::path relative = absolute.lexically_relative(root);
  // With the root at /game/assets, /game/assets/levels/a.json becomes "levels/a.json", while
  // /game/b.json gives "../b.json" and is named "external/b.json". The relative path is empty when
  // none can be formed.
  if (!relative.empty() && *relative.begin() != "..") {
    opened->assetPath_ = relative.generic_string();
  } else {
    opened->assetPath_ = "external/" + file.filename().string();
  }

  // The database's list may already hold errors of other files; the count taken here separates
  // this file's problems from them.
  const std::size_t errorsBefore = db.errors().size();
  opened->asset_ = db.LoadFromText(opened->assetPath_, *read.bytes);
  // An asset that loaded with a reported problem is refused too: a skipped component or child
  // would shift the positions by which the snapshot finds entries in the document.
  if (db.errors().size() > errorsBefore || !opened->asset_) {
    error = file.string() + ": does not load";
    for (std::size_t i = errorsBefore; i < db.errors().size(); ++i) {
      const AssetError& problem = db.errors()[i];
      error += "\n  " + problem.file + " " + problem.jsonPath + ": " + problem.message;
    }
    return nullptr;
  }
  if (opened->prefab() && !opened->prefab()->root()) {
    error = file.string() + ": the template has no root object";
    return nullptr;
  }
  // An edit sees and saves every object, whatever way the database reads instances.
  if (Prefab* asTemplate = opened->prefab()) asTemplate->ExpandInstances(db);
  // Comes after the instances are expanded, so that the live children line up with the "children"
  // entries of the document.
  opened->Snapshot();
  return opened;
}

void AssetFile::Snapshot() {
  objects_.clear();
  Prefab* asTemplate = prefab();
  if (!asTemplate) {
    fieldsBefore_ = WriteFields(*asset_, *db_);
    return;
  }
  const ObjectPaths paths = PathsInHierarchy(*asTemplate->root());
  using Kind = ObjectSnapshot::Kind;
  // A lambda cannot name itself, so it receives itself as `self` to recurse.
  auto take = [&](auto& self, GameObject& object, const std::string& pointer, Kind kind) -> void {
    ObjectSnapshot snapshot;
    snapshot.object = &object;
    snapshot.name = object.name();
    snapshot.pointer = pointer;
    snapshot.kind = kind;
    snapshot.header = FullHeader(object);
    snapshot.childIds = ChildIds(object);
    std::size_t index = 0;
    for (const auto& component : object.components()) {
      // The Transform has no entry in "components"; its values are header keys. Skipping it
      // without counting keeps `index` equal to the position in the file's array.
      if (component.get() == &object.transform()) continue;
      snapshot.components.push_back(
          {component->GetInstanceID(), WriteComponent(*component, *db_, paths), index++});
    }
    objects_.push_back(std::move(snapshot));
    const bool plain = kind == Kind::Plain;
    std::size_t childIndex = 0;
    for (Transform* child : object.transform().children()) {
      if (plain) {
        // The nth live child of a plain object belongs to the nth "children" entry, e.g.
        // "/root/children/0/children/2". Below an instance there are no such entries, so inner
        // objects carry the instance's pointer.
        const std::string childPointer = pointer + "/children/" + std::to_string(childIndex++);
        const Json& childEntry = document_.at(Json::json_pointer(childPointer));
        self(self, child->gameObject(), childPointer,
             childEntry.contains("prefab") ? Kind::InstanceRoot : Kind::Plain);
      } else {
        self(self, child->gameObject(), pointer, Kind::InsideInstance);
      }
    }
  };
  const Json& rootEntry = document_.at("root");
  take(take, *asTemplate->root(), "/root",
       rootEntry.contains("prefab") ? Kind::InstanceRoot : Kind::Plain);
}

bool AssetFile::Render(std::string& text, std::string& error) const {
  // All patches go to a copy; when rendering fails, the half-patched copy is dropped and `text` is
  // left as it was.
  Json out = document_;
  if (prefab()) {
    if (!RenderTemplate(out, error)) return false;
  } else {
    RenderFields(out);
  }
  text = Dump(out, indentText_, finalNewline_);
  return true;
}

void AssetFile::RenderFields(Json& out) const {
  const Json after = WriteFields(*asset_, *db_);
  PatchChanged(out, fieldsBefore_, after, KeysOf(after));
}

bool AssetFile::RenderTemplate(Json& out, std::string& error) const {
  using Kind = ObjectSnapshot::Kind;
  const ObjectPaths paths = PathsInHierarchy(*prefab()->root());
  const TypeRegistry& registry = TypeRegistry::Global();
  for (const ObjectSnapshot& snapshot : objects_) {
    GameObject* object = snapshot.object.get();
    if (!object || ChildIds(*object) != snapshot.childIds) {
      error = "objects were added to or removed from \"" + snapshot.name +
              "\"; a template file is only written back with the same objects";
      return false;
    }
    const Json header = FullHeader(*object);
    std::vector<Json> components;
    bool componentsChanged = false;
    std::size_t index = 0;
    for (const auto& component : object->components()) {
      if (component.get() == &object->transform()) continue;
      Json fields = WriteComponent(*component, *db_, paths);
      auto known = std::find_if(
          snapshot.components.begin(), snapshot.components.end(),
          [&](const ComponentSnapshot& c) { return c.id == component->GetInstanceID(); });
      // A component counts as changed when it is new, sits at another position or has other
      // fields.
      if (known == snapshot.components.end() || known->entryIndex != index ||
          known->fields != fields) {
        componentsChanged = true;
      }
      components.push_back(std::move(fields));
      ++index;
    }
    // Removing the last component leaves the others in place and equal, so only the count shows
    // it.
    if (components.size() != snapshot.components.size()) componentsChanged = true;
    const bool headerChanged = header != snapshot.header;
    if (!headerChanged && !componentsChanged) continue;

    if (snapshot.kind == Kind::InsideInstance ||
        (snapshot.kind == Kind::InstanceRoot && componentsChanged)) {
      error = "\"" + snapshot.name +
              "\" is part of an instance of another template; change that template's own file";
      return false;
    }
    // Looked up anew for each object, and the pointers stay valid because no patch here touches a
    // "children" array. SetKey replaces the entry's contents and not the entry, so the reference
    // survives the patches below.
    Json& entry = out.at(Json::json_pointer(snapshot.pointer));
    if (snapshot.kind == Kind::InstanceRoot) {
      PatchChanged(entry, snapshot.header, header, InstanceKeys());
      continue;
    }
    PatchChanged(entry, snapshot.header, header, ObjectKeys());
    if (!componentsChanged) continue;

    // The array is rebuilt in the live order, which covers adding, removing and reordering at
    // once.
    Json list = Json::array();
    std::size_t position = 0;
    for (const auto& component : object->components()) {
      if (component.get() == &object->transform()) continue;
      const Json& after = components[position++];
      auto known = std::find_if(
          snapshot.components.begin(), snapshot.components.end(),
          [&](const ComponentSnapshot& c) { return c.id == component->GetInstanceID(); });
      if (known != snapshot.components.end()) {
        // Starts from the component's own JSON in the file, so its untouched keys keep their place
        // and spelling. The old array must stay in the entry until the new list is complete.
        Json kept = entry.at("components").at(known->entryIndex);
        PatchChanged(kept, known->fields, after, KeysOf(after));
        list.push_back(std::move(kept));
        continue;
      }
      // A component the edit added: its type and the fields that differ from a new one, as
      // the shipped files are written.
      const std::string typeName = after.at("type").get<std::string>();
      const TypeRegistry::Entry* type = registry.FindByName(typeName);
      std::unique_ptr<Object> fresh = type ? type->create() : nullptr;
      auto* freshComponent = dynamic_cast<Component*>(fresh.get());
      Json added = Json::object();
      added["type"] = typeName;
      if (!freshComponent) {
        // Without a fresh component to compare with, every field is written.
        PatchChanged(added, Json::object(), after, KeysOf(after));
      } else {
        PatchChanged(added, WriteComponent(*freshComponent, *db_, paths), after, KeysOf(after));
      }
      list.push_back(std::move(added));
    }
    if (list.empty() && !entry.contains("components")) continue;
    SetKey(entry, "components", std::move(list), ObjectKeys());
  }
  return true;
}

bool AssetFile::Save(const fs::path& target, std::string& error) const {
  std::string text;
  if (!Render(text, error)) return false;
  Storage::WriteResult written = Storage::TryWriteWholeFile(target, text);
  if (!written) {
    error = target.string() + ": could not be written: " + written.error;
    return false;
  }
  return true;
}

}  // namespace engine
