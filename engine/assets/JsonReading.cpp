/*
 * Turns parsed JSON into game objects, components and other engine objects, reporting mistakes
 * through LoadContext and carrying on with the rest. ReadObjectTree walks an entry recursively: it
 * reads the header keys, then the components, then the children, while entries with a "prefab" key
 * become template copies or, where the context allows it, compact instances. Component fields pass
 * through a FieldVisitor that looks up each visited name in the JSON and notes which keys were
 * used, so leftovers can be reported. References to objects in the same file are only queued in
 * the context while reading; ResolveFixups binds them once the objects exist. The context is
 * shared by all steps, so its referenced paths must be filled in before the tree is read.
 */
#include "engine/assets/JsonReading.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/Prefab.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/SceneCloner.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

// Reporting does not stop the load: the count goes up, the error goes to the database, and the
// caller decides what to skip. An empty path means the document's root and is shown as "/".
void LoadContext::Error(const std::string& jsonPath, std::string message) {
  ++errorCount_;
  db.Report(AssetError{file, jsonPath.empty() ? "/" : jsonPath, std::move(message)});
}

// Scans the raw text without parsing it, so it can run before a recursive parser sees the input.
// It checks depth only, not whether the brackets match or the text is valid JSON. With limit 2,
// "[[1]]" passes and "[[[1]]]" fails at its third bracket.
bool JsonNestingWithin(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        // Skips the escaped character, so that \" does not end the string. Otherwise brackets in
        // the remaining text of the string would be counted as nesting.
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (++depth > limit) return false;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return true;
}

std::string DescribeJson(const Json& value) {
  // The replace handler substitutes invalid UTF-8, where the default one would throw in the middle
  // of reporting an error.
  std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  // Text over 48 characters keeps its first 45 plus three dots, so a whole subtree quoted in a
  // message stays short.
  if (text.size() > 48) text = text.substr(0, 45) + "...";
  return text;
}

namespace {

// Paths grow by appending "/" and the key, starting from an empty string at the root: "" with
// "children" gives "/children", and index 2 below that gives "/children/2".
std::string Child(const std::string& path, std::string_view key) {
  std::string result = path;
  result += '/';
  result += key;
  return result;
}

std::string Child(const std::string& path, std::size_t index) {
  return path + "/" + std::to_string(index);
}

// Accepts integers as well as fractions, and writes to out only on success. The range is checked
// as a double before narrowing, because converting a value beyond float's range is undefined: 1e39
// is a valid double but is refused here.
bool ReadNumber(const Json& value, float& out) {
  if (!value.is_number()) return false;
  double number = value.get<double>();
  if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max()) return false;
  out = static_cast<float>(number);
  return true;
}

// Reads from minimum to N numbers; entries past the array's length keep what out held before,
// which lets callers preset defaults. A failure midway leaves the earlier elements overwritten, so
// callers read into a local array and copy it only on success.
template <std::size_t N>
bool ReadFloats(const Json& value, float (&out)[N], std::size_t minimum = N) {
  if (!value.is_array() || value.size() < minimum || value.size() > N) return false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (!ReadNumber(value[i], out[i])) return false;
  }
  return true;
}

// The shortest text that reads back as the same number: 100000 and 1e+38, not 1e+05 and
// 9.99999968e+37.
template <class T>
std::string ShowNumber(T value) {
  char text[64];
  char* end = text;
  if constexpr (std::is_floating_point_v<T>) {
    // Below 1e9 in magnitude the fixed form is forced, because the plain overload picks whichever
    // form is shorter and would turn 100000 into 1e+05. From 1e9 up that choice is left to it,
    // which keeps huge limits from printing as long rows of digits.
    end = std::fabs(value) < 1e9f ? std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr
                                  : std::to_chars(text, text + sizeof text, value).ptr;
  } else {
    end = std::to_chars(text, text + sizeof text, value).ptr;
  }
  return std::string(text, end);
}

// Feeds an object's VisitFields from JSON. A stack of frames mirrors the nesting of records and
// lists, and the top frame decides whether a field is found by name or by position. An absent key
// or a value of the wrong kind leaves the field as it was; the second is also reported. The reader
// holds pointers into the JSON, which must outlive it.
class JsonFieldReader final : public FieldVisitor {
 public:
  JsonFieldReader(LoadContext& context, const Json& fields, std::string path)
      : context_(context) {
    frames_.push_back(Frame{&fields, std::move(path), false, 0, {}});
  }

  // Keys of the top object that no field took.
  void ReportUnknownKeys(std::initializer_list<std::string_view> ignored, std::string_view owner) {
    // Has to run after VisitFields, since the set of taken keys is filled in by the visit; before
    // it, each key not ignored would be reported as unknown. Nested records do their own check in
    // EndRecord.
    ReportUnknown(frames_.front(), ignored, owner);
  }

  void Field(std::string_view name, bool& v) override {
    Read(name, [&](const Json& j) {
      if (!j.is_boolean()) return false;
      v = j.get<bool>();
      return true;
    }, "true or false");
  }
  void Field(std::string_view name, int& v) override {
    Read(name, [&](const Json& j) {
      if (j.is_number_integer()) {
        // Unsigned values are compared as 64-bit unsigned first, because a huge one read as signed
        // would wrap to a negative number. 2147483647 is accepted and 2147483648 refused; 3.0 is
        // refused as well, since it is stored as a floating-point number.
        if (j.is_number_unsigned()) {
          auto u = j.get<std::uint64_t>();
          if (u > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return false;
          v = static_cast<int>(u);
          return true;
        }
        auto i = j.get<std::int64_t>();
        if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return false;
        v = static_cast<int>(i);
        return true;
      }
      return false;
    }, "a whole number (32-bit)");
  }
  void Field(std::string_view name, float& v) override {
    Read(name, [&](const Json& j) { return ReadNumber(j, v); }, "a number");
  }
  void Field(std::string_view name, std::string& v) override {
    Read(name, [&](const Json& j) {
      if (!j.is_string()) return false;
      v = j.get<std::string>();
      return true;
    }, "a string");
  }
  void Field(std::string_view name, Vector2& v) override {
    Read(name, [&](const Json& j) {
      // Read into a local array so that a bad second number cannot leave the vector half changed.
      // The other vector kinds do the same.
      float f[2];
      if (!ReadFloats(j, f)) return false;
      v = {f[0], f[1]};
      return true;
    }, "an array of 2 numbers");
  }
  void Field(std::string_view name, Vector3& v) override {
    Read(name, [&](const Json& j) {
      float f[3];
      if (!ReadFloats(j, f)) return false;
      v = {f[0], f[1], f[2]};
      return true;
    }, "an array of 3 numbers");
  }
  void Field(std::string_view name, Vector4& v) override {
    Read(name, [&](const Json& j) {
      float f[4];
      if (!ReadFloats(j, f)) return false;
      v = {f[0], f[1], f[2], f[3]};
      return true;
    }, "an array of 4 numbers");
  }
  void Field(std::string_view name, Quaternion& v) override {
    Read(name, [&](const Json& j) {
      float f[3];
      if (!ReadFloats(j, f)) return false;
      // The file holds three angles while the field holds a quaternion, so a four-number array is
      // refused rather than taken as raw quaternion components.
      v = Quaternion::Euler(f[0], f[1], f[2]);
      return true;
    }, "Euler angles in degrees, an array of 3 numbers");
  }
  void Field(std::string_view name, Color& v) override {
    Read(name, [&](const Json& j) {
      if (j.is_string()) {
        auto parsed = Color::FromHex(j.get<std::string>());
        if (parsed) v = *parsed;
        return parsed.has_value();
      }
      // Alpha is preset to 1 and the minimum length is 3, so [1, 0, 0] gives opaque red while [1,
      // 0, 0, 0.5] replaces the preset.
      float f[4] = {0, 0, 0, 1};
      if (!ReadFloats(j, f, 3)) return false;
      v = {f[0], f[1], f[2], f[3]};
      return true;
    }, "a colour: [r, g, b] or [r, g, b, a] from 0 to 1, or \"#RRGGBB\" / \"#RRGGBBAA\"");
  }
  void Field(std::string_view name, int& v, int min, int max) override {
    ReadBounded(name, v, min, max);
  }
  void Field(std::string_view name, float& v, float min, float max) override {
    ReadBounded(name, v, min, max);
  }
  using FieldVisitor::Field;

 protected:
  // Accepts a name, matched exactly, or its index, and stores the index in both cases. With the
  // names Low, Mid and High, "Mid" and 1 both store 1, while 3 and "mid" are refused. The list of
  // names is built up front for the error message.
  void EnumField(std::string_view name, int& v, std::span<const std::string_view> names) override {
    std::string expected = "one of";
    for (std::size_t i = 0; i < names.size(); ++i) {
      expected += i == 0 ? " " : ", ";
      expected += names[i];
    }
    Read(name, [&](const Json& j) {
      if (j.is_string()) {
        auto text = j.get<std::string>();
        auto found = std::find(names.begin(), names.end(), text);
        if (found == names.end()) return false;
        v = static_cast<int>(found - names.begin());
        return true;
      }
      if (j.is_number_integer()) {
        auto i = j.get<std::int64_t>();
        if (i < 0 || i >= static_cast<std::int64_t>(names.size())) return false;
        v = static_cast<int>(i);
        return true;
      }
      return false;
    }, expected);
  }

  // A reference comes in three forms: null clears it, a string names an asset, and {"ref":
  // "object/path"} names an object in the same file. An asset that fails to load or convert clears
  // the reference, whereas a value of any other shape is reported and leaves the reference
  // unchanged.
  void RefField(std::string_view name, RefBase& ref, const RefTarget& target) override {
    std::string path;
    const Json* value = Lookup(name, path);
    if (!value) return;
    if (value->is_null()) {
      ref.Reset();
      return;
    }
    if (value->is_string()) {
      const auto assetPath = value->get<std::string>();
      // When the database defers templates, one that is not loaded yet is recorded by path instead
      // of being loaded here. The target goes along because the conversion to the wanted type has
      // not happened yet.
      if (context_.db.defersTemplates() && assetPath.ends_with(".prefab.json") &&
          !context_.db.IsLoaded(assetPath)) {
        context_.db.SetDeferredReference(ref, assetPath, target);
        return;
      }
      Object* asset = context_.db.Load(assetPath);
      if (!asset) {
        context_.Error(path, "the asset \"" + assetPath + "\" could not be loaded");
        ref.Reset();
        return;
      }
      // The loaded asset need not be the wanted object itself; convert returns the matching one,
      // or null if the asset has none.
      Object* converted = target.convert(asset);
      if (!converted) {
        context_.Error(path, "\"" + assetPath + "\" holds no " + target.typeName);
        ref.Reset();
        return;
      }
      ref.SetObject(converted);
      return;
    }
    // The object must have "ref" as its single key, the same shape CollectPaths looks for. The two
    // tests have to stay in step, or an object that is referenced could be made into a compact
    // instance.
    if (value->is_object() && value->size() == 1 && value->contains("ref") &&
        (*value)["ref"].is_string()) {
      // Queued because the object may come later in the file. The fixup keeps the addresses of the
      // reference and of its target description, so both must stay in place until ResolveFixups
      // has run; moving or destroying the owner of the reference before then would leave a
      // dangling pointer.
      context_.fixups.push_back({&ref, &target, (*value)["ref"].get<std::string>(), path});
      return;
    }
    context_.Error(path, std::string("expected a reference to a ") + target.typeName +
                             ": an asset path, {\"ref\": \"object/path\"} or null; got " +
                             DescribeJson(*value));
  }

  // A frame is pushed only when this returns true, so EndList must follow only a true return. An
  // empty array still returns true, with size 0, which differs from an absent key, where the list
  // is left alone.
  bool BeginList(std::string_view name, std::size_t& size) override {
    std::string path;
    const Json* value = Lookup(name, path);
    if (!value) return false;
    if (!value->is_array()) {
      context_.Error(path, "expected an array, got " + DescribeJson(*value));
      return false;
    }
    size = value->size();
    frames_.push_back(Frame{value, std::move(path), true, 0, {}});
    return true;
  }
  // Selects the element that the next lookup reads. The index must be below the size given by
  // BeginList, as Lookup does not check it.
  void BeginElement(std::size_t index) override { frames_.back().index = index; }
  void EndList() override { frames_.pop_back(); }

  bool BeginRecord(std::string_view name) override {
    std::string path;
    const Json* value = Lookup(name, path);
    if (!value) return false;
    if (!value->is_object()) {
      context_.Error(path, "expected an object, got " + DescribeJson(*value));
      return false;
    }
    frames_.push_back(Frame{value, std::move(path), false, 0, {}});
    return true;
  }
  void EndRecord() override {
    // The check needs the record's own frame, so it comes before the pop.
    ReportUnknown(frames_.back(), {}, "this record");
    frames_.pop_back();
  }

 private:
  // One open record or list. The index matters only for lists, and taken is filled only for
  // records, since elements have no keys to leave over.
  struct Frame {
    const Json* node;
    std::string path;
    bool isList;
    std::size_t index;
    std::vector<std::string> taken;
  };

  // The value a field reads from: the named key of the current object, or the current element
  // of the current list. Null when absent (the field keeps its value).
  const Json* Lookup(std::string_view name, std::string& path) {
    Frame& frame = frames_.back();
    if (frame.isList) {
      path = Child(frame.path, frame.index);
      return &(*frame.node)[frame.index];
    }
    // Noted before the search and whatever the outcome, so a key whose value has the wrong type
    // yields one error, not a second one calling it unknown.
    frame.taken.emplace_back(name);
    auto found = frame.node->find(std::string(name));
    if (found == frame.node->end()) return nullptr;
    path = Child(frame.path, name);
    return &*found;
  }

  // Common path for single values: find the value, let parse convert it, report what was expected
  // if it refuses. Parse must leave the field untouched when it returns false, because nothing
  // restores it afterwards.
  template <class Parse>
  void Read(std::string_view name, const Parse& parse, std::string_view expected) {
    std::string path;
    const Json* value = Lookup(name, path);
    if (!value) return;
    if (!parse(*value)) {
      context_.Error(path, "expected " + std::string(expected) + ", got " + DescribeJson(*value));
      return;
    }
    lastRead_ = std::move(path);
  }

  // Only a value that came from the data is checked: defaults are the code's business.
  template <class T>
  void ReadBounded(std::string_view name, T& v, T min, T max) {
    // Clearing lastRead_ and reading through the unbounded overload shows whether a value really
    // arrived: it stays empty if the key was absent or refused. A successful path is never empty,
    // because Child adds at least a "/".
    lastRead_.clear();
    Field(name, v);
    if (lastRead_.empty() || (v >= min && v <= max)) return;
    // An out-of-range value is still used, moved to the nearest limit, but counts as an error.
    // With limits 0 and 1, a value of 1.5 is reported and stored as 1.
    const T bounded = std::clamp(v, min, max);
    context_.Error(lastRead_, "expected a value from " + ShowNumber(min) + " to " + ShowNumber(max) +
                                  ", got " + ShowNumber(v) + "; " + ShowNumber(bounded) + " is used");
    v = bounded;
  }

  void ReportUnknown(const Frame& frame, std::initializer_list<std::string_view> ignored,
                     std::string_view owner) {
    for (auto it = frame.node->begin(); it != frame.node->end(); ++it) {
      const std::string& key = it.key();
      if (std::find(ignored.begin(), ignored.end(), key) != ignored.end()) continue;
      if (std::find(frame.taken.begin(), frame.taken.end(), key) != frame.taken.end()) continue;
      context_.Error(Child(frame.path, key),
                     "unknown field \"" + key + "\" (" + std::string(owner) + " has no such field)");
    }
  }

  LoadContext& context_;
  std::vector<Frame> frames_;
  std::string lastRead_;  // where the last field that read successfully came from
};

// --- objects ---

const Json* Member(const Json& object, const char* key) {
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// Where an entry's header keys go: a game object being read, or a compact instance.
struct ObjectHeaderTarget {
  // The target is passed around by value, but it holds a reference, so the setters still change
  // the real object. ReadHeader relies on these method names matching those of the compact target
  // below.
  GameObject& object;
  void Name(std::string name) { object.SetName(std::move(name)); }
  void SetTag(std::string tag) { object.tag = tag; }
  void Layer(int layer) { object.layer = layer; }
  void Active(bool active) { object.SetActive(active); }
  void Position(Vector3 v) { object.transform().SetLocalPosition(v); }
  void Rotation(Quaternion q) { object.transform().SetLocalRotation(q); }
  void Scale(Vector3 v) { object.transform().SetLocalScale(v); }
};

struct InstanceHeaderTarget {
  CompactInstance& instance;
  void Name(std::string name) { instance.name = std::move(name); }
  void SetTag(std::string tag) { instance.tag = tag; }
  void Layer(int layer) { instance.layer = layer; }
  void Active(bool active) { instance.active = active; }
  void Position(Vector3 v) { instance.localPosition = v; }
  void Rotation(Quaternion q) { instance.localRotation = q; }
  void Scale(Vector3 v) { instance.localScale = v; }
};

template <class Target>
void ReadPlacement(LoadContext& context, Target target, const Json& entry,
                   const std::string& path) {
  // Shared by the three reads. A failed read may leave part of it changed, which does no harm
  // because it is used only after a read that filled all three numbers.
  float f[3];
  if (const Json* v = Member(entry, "position")) {
    if (ReadFloats(*v, f)) {
      target.Position({f[0], f[1], f[2]});
    } else {
      context.Error(Child(path, "position"), "expected an array of 3 numbers, got " + DescribeJson(*v));
    }
  }
  if (const Json* v = Member(entry, "rotation")) {
    if (ReadFloats(*v, f)) {
      target.Rotation(Quaternion::Euler(f[0], f[1], f[2]));
    } else {
      context.Error(Child(path, "rotation"),
                    "expected Euler angles in degrees, an array of 3 numbers, got " + DescribeJson(*v));
    }
  }
  if (const Json* v = Member(entry, "scale")) {
    if (ReadFloats(*v, f)) {
      target.Scale({f[0], f[1], f[2]});
    } else {
      context.Error(Child(path, "scale"), "expected an array of 3 numbers, got " + DescribeJson(*v));
    }
  }
}

// name, tag, layer, active and the placement: the keys a plain object and an instance share.
template <class Target>
void ReadHeader(LoadContext& context, Target target, const Json& entry, const std::string& path) {
  if (const Json* v = Member(entry, "name")) {
    if (v->is_string()) {
      target.Name(v->get<std::string>());
    } else {
      context.Error(Child(path, "name"), "expected a string, got " + DescribeJson(*v));
    }
  }
  if (const Json* v = Member(entry, "tag")) {
    if (v->is_string()) {
      target.SetTag(v->get<std::string>());
    } else {
      context.Error(Child(path, "tag"), "expected a string, got " + DescribeJson(*v));
    }
  }
  if (const Json* v = Member(entry, "layer")) {
    // Minus one marks a layer that could not be determined. Numbers outside the range, values of
    // other types and a negative answer from the name lookup all end in the same error, and the
    // target keeps its layer.
    int layer = -1;
    if (v->is_number_integer()) {
      auto i = v->get<std::int64_t>();
      if (i >= 0 && i < Layers::COUNT) layer = static_cast<int>(i);
    } else if (v->is_string()) {
      layer = Layers::NameToLayer(v->get<std::string>());
    }
    if (layer >= 0) {
      target.Layer(layer);
    } else {
      context.Error(Child(path, "layer"),
                    "expected a layer name or a number from 0 to 31, got " + DescribeJson(*v));
    }
  }
  if (const Json* v = Member(entry, "active")) {
    if (v->is_boolean()) {
      target.Active(v->get<bool>());
    } else {
      context.Error(Child(path, "active"), "expected true or false, got " + DescribeJson(*v));
    }
  }
  ReadPlacement(context, target, entry, path);
}

void ReadObjectHeader(LoadContext& context, GameObject& object, const Json& entry,
                      const std::string& path) {
  ReadHeader(context, ObjectHeaderTarget{object}, entry, path);
}

void ReadComponentFields(LoadContext& context, Component& component, const Json& fields,
                         const std::string& path) {
  // Handled apart from the visited fields because it goes through SetEnabled and applies only to
  // behaviours. On any other component the key is an error, even when it holds a proper boolean.
  if (const Json* enabled = Member(fields, "enabled")) {
    if (auto* behaviour = dynamic_cast<Behaviour*>(&component); behaviour && enabled->is_boolean()) {
      behaviour->SetEnabled(enabled->get<bool>());
    } else {
      context.Error(Child(path, "enabled"), "expected true or false on a behaviour, got " +
                                                DescribeJson(*enabled));
    }
  }
  JsonFieldReader reader(context, fields, path);
  component.VisitFields(reader);
  std::string owner = TypeRegistry::Global().NameOf(component);
  // Both keys are dealt with outside the visit, so they are excluded here; "enabled" would
  // otherwise be reported a second time after the error above.
  reader.ReportUnknownKeys({"type", "enabled"}, owner);
}

void ReadComponents(LoadContext& context, GameObject& object, const Json& list,
                    const std::string& path) {
  if (!list.is_array()) {
    context.Error(path, "expected an array of components, got " + DescribeJson(list));
    return;
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Json& entry = list[i];
    std::string entryPath = Child(path, i);
    const Json* type = entry.is_object() ? Member(entry, "type") : nullptr;
    if (!type || !type->is_string()) {
      context.Error(entryPath, "expected a component object with a \"type\" string");
      continue;
    }
    const std::string typeName = type->get<std::string>();
    const TypeRegistry::Entry* registered = TypeRegistry::Global().FindByName(typeName);
    // An unregistered name gives null and a registered type that is not a component fails the
    // cast, so both end in the same error. Transform is refused too, because placement comes from
    // the entry's header keys.
    std::unique_ptr<Object> made = registered ? registered->create() : nullptr;
    auto* component = dynamic_cast<Component*>(made.get());
    if (!component || dynamic_cast<Transform*>(component)) {
      context.Error(Child(entryPath, "type"),
                    "unknown component type \"" + typeName + "\"");
      continue;
    }
    // Ownership passes from the generic pointer to one of component type. The raw pointer stays
    // usable after the move because the object does not change its address.
    made.release();
    // Attached before its fields are read, so that the component already belongs to its object
    // while VisitFields runs.
    object.AddComponent(std::unique_ptr<Component>(component));
    ReadComponentFields(context, *component, entry, entryPath);
  }
}

bool IsKnownKey(const std::string& key, std::initializer_list<std::string_view> known) {
  return std::find(known.begin(), known.end(), key) != known.end();
}

void ReportUnknownEntryKeys(LoadContext& context, const Json& entry, const std::string& path,
                            std::initializer_list<std::string_view> known, std::string_view what) {
  for (auto it = entry.begin(); it != entry.end(); ++it) {
    if (!IsKnownKey(it.key(), known)) {
      context.Error(Child(path, it.key()),
                    "unknown key \"" + it.key() + "\" in " + std::string(what));
    }
  }
}

// Patches an object of an instance: header keys and fields of its components by type name.
void ApplyOverrides(LoadContext& context, GameObject& object, const Json& patch,
                    const std::string& path, bool instanceRoot) {
  // Values are written over what the object already has, so keys left out of the patch keep the
  // template's values. This also means the template's fields must be copied in before this is
  // called.
  ReadObjectHeader(context, object, patch, path);
  if (const Json* components = Member(patch, "components")) {
    if (!components->is_object()) {
      context.Error(Child(path, "components"),
                    "expected an object mapping component types to fields");
    } else {
      for (auto it = components->begin(); it != components->end(); ++it) {
        std::string componentPath = Child(Child(path, "components"), it.key());
        Component* target = nullptr;
        // The first component whose registered name equals the key is taken. If an object has two
        // of the same type, the patch reaches the earlier one.
        for (const auto& c : object.components()) {
          if (TypeRegistry::Global().NameOf(*c) == it.key()) {
            target = c.get();
            break;
          }
        }
        if (!target) {
          context.Error(componentPath, "the instance's object \"" + object.name() +
                                           "\" has no component " + it.key());
          continue;
        }
        if (!it.value().is_object()) {
          context.Error(componentPath, "expected an object of fields");
          continue;
        }
        ReadComponentFields(context, *target, it.value(), componentPath);
      }
    }
  }
  // The flag affects only which keys are accepted. "prefab" and "objects" belong to the instance's
  // own entry; "children" is in neither list, so an instance that tries to add children gets an
  // error.
  if (instanceRoot) {
    ReportUnknownEntryKeys(context, patch, path,
                           {"prefab", "name", "tag", "layer", "active", "position", "rotation",
                            "scale", "components", "objects"},
                           "a template instance");
  } else {
    ReportUnknownEntryKeys(context, patch, path,
                           {"name", "tag", "layer", "active", "position", "rotation", "scale",
                            "components"},
                           "an instance override");
  }
}

// The entry must contain "prefab", which ReadObjectTree checks before calling. Null is returned
// before anything is cloned, so a bad template path adds nothing to owner. Errors in the
// overrides, by contrast, still leave a usable copy.
GameObject* ReadInstance(LoadContext& context, const Json& entry, Transform* parent,
                         std::vector<std::unique_ptr<GameObject>>& owner, const std::string& path) {
  const Json& source = entry["prefab"];
  if (!source.is_string()) {
    context.Error(Child(path, "prefab"), "expected the template's asset path");
    return nullptr;
  }
  const auto sourcePath = source.get<std::string>();
  auto* prefab = dynamic_cast<Prefab*>(context.db.Load(sourcePath));
  if (!prefab || !prefab->root()) {
    context.Error(Child(path, "prefab"), "\"" + sourcePath + "\" is not a usable template");
    return nullptr;
  }
  SceneCloner cloner(context.db);
  GameObject* copy = cloner.CloneHierarchy(*prefab->root(), parent, owner);
  // Must come before the overrides, since copying the template's fields later would overwrite
  // them.
  cloner.CopyFields();
  ApplyOverrides(context, *copy, entry, path, true);
  if (const Json* objects = Member(entry, "objects")) {
    if (!objects->is_object()) {
      context.Error(Child(path, "objects"), "expected an object mapping object paths to overrides");
    } else {
      for (auto it = objects->begin(); it != objects->end(); ++it) {
        std::string overridePath = Child(Child(path, "objects"), it.key());
        // Paths are looked up in the copy, starting from its root, so the template itself is not
        // altered.
        Transform* inner = copy->transform().Find(it.key());
        if (!inner) {
          context.Error(overridePath, "the template has no object at \"" + it.key() + "\"");
          continue;
        }
        if (!it.value().is_object()) {
          context.Error(overridePath, "expected an object of overrides");
          continue;
        }
        ApplyOverrides(context, inner->gameObject(), it.value(), overridePath, false);
      }
    }
  }
  return copy;
}

// The object path of a template's object, from below the root: what an in-file reference names.
std::string ObjectPathOf(const GameObject& object) {
  std::vector<const std::string*> names;
  // The loop stops at the object without a parent and so leaves its name out: for Arm below Body
  // below the root the result is "Body/Arm", and for the root itself it is empty. Names are
  // gathered from the inside out, then joined in reverse.
  for (const Transform* t = &object.transform(); t->parent(); t = t->parent()) {
    names.push_back(&t->gameObject().name());
  }
  std::string path;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (!path.empty()) path += '/';
    path += **it;
  }
  return path;
}

// Reads a template instance under `parent` as a compact instance, when it can be one: no
// "objects" overrides, component overrides that each name one component of the template's
// root (not its Transform), and no reference in the file reaching it. False, with nothing
// read or reported, otherwise: the entry is then read in full, which reports what is wrong.
bool ReadCompactInstance(LoadContext& context, const Json& entry, GameObject& parent,
                         const std::string& parentPath, std::vector<CompactInstance>& out,
                         const std::string& path) {
  // The checks from here to the end of the index search only look. The output list is not touched
  // until they have all passed, which lets the caller fall back to a full read of the same entry.
  if (!entry.is_object() || entry.contains("objects")) return false;
  const Json* source = Member(entry, "prefab");
  if (!source || !source->is_string()) return false;
  const Json* name = Member(entry, "name");
  if (name && !name->is_string()) return false;
  const Json* components = Member(entry, "components");
  if (components && !components->is_object()) return false;
  // Counts the parent and its ancestors exactly as ReadObjectTree does for a child. The two limits
  // must agree, or a compact instance could appear at a depth where a full object is refused.
  int depth = 1;
  for (Transform* t = parent.transform().parent(); t; t = t->parent()) ++depth;
  if (depth >= 64) return false;  // ReadObjectTree refuses it

  auto* prefab = dynamic_cast<Prefab*>(context.db.Load(source->get<std::string>()));
  if (!prefab || !prefab->root()) return false;
  const GameObject& root = *prefab->root();
  // The name that counts is the one the instance will carry, so an override in the entry wins over
  // the template's name.
  const std::string& shownName = name ? name->get_ref<const std::string&>() : root.name();
  // An in-file reference needs a real game object to bind to. The set also holds the leading parts
  // of each path, so a reference to "Body/Arm/Hand" keeps an instance named Arm under Body from
  // becoming compact.
  if (context.referencedPaths.count(parentPath.empty() ? shownName
                                                       : parentPath + "/" + shownName)) {
    return false;
  }
  std::vector<std::uint32_t> indices;
  if (components) {
    for (auto it = components->begin(); it != components->end(); ++it) {
      if (!it.value().is_object()) return false;
      const auto& list = root.components();
      // Zero means not found. The search starts at 1 because the Transform has index 0 and cannot
      // be overridden this way.
      std::uint32_t found = 0;
      for (std::uint32_t i = 1; i < list.size(); ++i) {
        if (TypeRegistry::Global().NameOf(*list[i]) == it.key()) {
          found = i;
          break;
        }
      }
      // The component's type must also be registered, and no index may be used twice, so each
      // patched copy stands for a different component of the template.
      if (found == 0 || !TypeRegistry::Global().FindByType(typeid(*list[found])) ||
          std::find(indices.begin(), indices.end(), found) != indices.end()) {
        return false;
      }
      indices.push_back(found);
    }
  }

  // From here on the entry is taken: later mistakes are reported through the context, and the
  // result stays true.
  CompactInstance& instance = out.emplace_back();
  instance.source = const_cast<GameObject*>(&root);
  // Starts from the template root's own values, so that ReadHeader needs to write only what the
  // entry overrides.
  instance.name = root.name();
  instance.tag = root.tag;
  instance.layer = root.layer;
  instance.active = root.activeSelf();
  // The number of children made in full so far, which records where the instance falls among them.
  // For a full child, a compact one and another full child, the compact one gets 1. Neighbouring
  // compact instances share the same number, and their order in the list tells them apart.
  instance.place = static_cast<std::uint32_t>(parent.transform().childCount());
  instance.localPosition = root.transform().localPosition();
  instance.localRotation = root.transform().localRotation();
  instance.localScale = root.transform().localScale();
  ReadHeader(context, InstanceHeaderTarget{instance}, entry, path);
  if (components) {
    instance.changed = std::make_unique<CompactInstance::ChangedList>();
    instance.changed->reserve(indices.size());
    std::size_t i = 0;
    // Walks the same unchanged JSON object as the check above, so the i-th key matches indices[i].
    for (auto it = components->begin(); it != components->end(); ++it, ++i) {
      // As a copy made in full would be: its fields copied, then the overrides read over them.
      std::unique_ptr<Component> patched =
          SceneCloner::CopyComponent(*root.components()[indices[i]]);
      // Called here because this copy belongs to the compact instance, not to a game object, and
      // FinishComponents only goes through the components of game objects.
      patched->OnAfterDeserialize();
      // In-file references in these overrides queue the address of a field in the patched
      // component. Moving the instance or its list later is fine, because the component stays in
      // its own allocation.
      ReadComponentFields(context, *patched, it.value(),
                          Child(Child(path, "components"), it.key()));
      instance.changed->emplace_back(indices[i], std::move(patched));
    }
  }
  ReportUnknownEntryKeys(context, entry, path,
                         {"prefab", "name", "tag", "layer", "active", "position", "rotation",
                          "scale", "components", "objects"},
                         "a template instance");
  return true;
}

void CollectPaths(const Json& json, std::unordered_set<std::string>& paths) {
  if (json.is_array()) {
    for (const Json& element : json) CollectPaths(element, paths);
    return;
  }
  if (!json.is_object()) return;
  // Same shape as RefField accepts. An object with further keys is treated as ordinary data, and
  // its members are searched instead.
  if (json.size() == 1 && json.contains("ref") && json["ref"].is_string()) {
    std::string_view rest = json["ref"].get_ref<const std::string&>();
    std::string prefix;
    // Adds each leading part as well as the whole path: "Body/Arm" inserts "Body" and "Body/Arm".
    // Empty parts are dropped, so "/Body//Arm" gives the same two entries.
    while (!rest.empty()) {
      std::size_t slash = rest.find('/');
      std::string_view part = rest.substr(0, slash);
      rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
      if (part.empty()) continue;
      if (!prefix.empty()) prefix += '/';
      prefix += part;
      paths.insert(prefix);
    }
    return;
  }
  for (const auto& member : json) CollectPaths(member, paths);
}

}  // namespace

// Adds to the set without clearing it. For compact instances the whole file must be collected
// before the tree is read, because a reference may come after the object it names.
void CollectReferencedPaths(const Json& json, std::unordered_set<std::string>& paths) {
  CollectPaths(json, paths);
}

// For objects that are not read as components. Keys the caller handles itself go in ignoredKeys so
// that they are not reported. In-file references are only queued here and still need
// ResolveFixups.
void ReadFields(LoadContext& context, Object& object, const Json& fields,
                const std::string& jsonPath, std::initializer_list<std::string_view> ignoredKeys) {
  JsonFieldReader reader(context, fields, jsonPath);
  object.VisitFields(reader);
  reader.ReportUnknownKeys(ignoredKeys, TypeRegistry::Global().NameOf(object));
}

// Returns null if the entry is refused. Objects go into the flat owner list, a plain object ahead
// of its children, while the hierarchy lives in the transforms. The raw pointers stay valid when
// that list grows, since only the owning pointers move.
GameObject* ReadObjectTree(LoadContext& context, const Json& entry, Transform* parent,
                           std::vector<std::unique_ptr<GameObject>>& owner,
                           const std::string& jsonPath) {
  // Deep hierarchies are read recursively; data deeper than this is surely a mistake.
  static constexpr int MAX_DEPTH = 64;
  // The parent and its ancestors are counted, so a root has depth 0 and depth 63 is the last
  // accepted, which makes 64 levels in all.
  int depth = 0;
  for (Transform* t = parent; t; t = t->parent()) ++depth;
  if (depth >= MAX_DEPTH) {
    context.Error(jsonPath, "objects nested deeper than 64 levels");
    return nullptr;
  }
  if (!entry.is_object()) {
    context.Error(jsonPath, "expected an object, got " + DescribeJson(entry));
    return nullptr;
  }
  // The presence of the key decides, not its value, so a "prefab" that is not a string is reported
  // as such instead of being read as a plain object.
  if (entry.contains("prefab")) return ReadInstance(context, entry, parent, owner, jsonPath);

  owner.push_back(std::make_unique<GameObject>("GameObject", nullptr));
  GameObject* object = owner.back().get();
  // The link to the parent and the name from the header must both be in place before the children
  // are read: the depth count and ObjectPathOf depend on them.
  if (parent) object->transform().SetParent(parent, false);
  ReadObjectHeader(context, *object, entry, jsonPath);
  if (const Json* components = Member(entry, "components")) {
    ReadComponents(context, *object, *components, Child(jsonPath, "components"));
  }
  if (const Json* children = Member(entry, "children")) {
    std::string childrenPath = Child(jsonPath, "children");
    if (!children->is_array()) {
      context.Error(childrenPath, "expected an array of objects");
    } else {
      std::vector<CompactInstance> compact;
      std::string objectPath;
      // The path is worked out once for all children, and only when compact instances are wanted.
      // It is empty for the root, whose children are referred to by name alone.
      if (context.compactInto) {
        objectPath = ObjectPathOf(*object);
        compact.reserve(children->size());
      }
      for (std::size_t i = 0; i < children->size(); ++i) {
        const Json& child = (*children)[i];
        std::string childPath = Child(childrenPath, i);
        // The compact form is tried first; on false the same entry is read in full, which also
        // reports anything wrong with it.
        if (context.compactInto &&
            ReadCompactInstance(context, child, *object, objectPath, compact, childPath)) {
          continue;
        }
        // The result is not needed: a refused child has been reported already, and its siblings
        // are still read.
        ReadObjectTree(context, child, &object->transform(), owner, childPath);
      }
      // Handed over in one call after the loop, so the instances keep their file order. The call
      // is made even if none of the children could be compact.
      if (context.compactInto) context.compactInto->AddInstances(*object, std::move(compact));
    }
  }
  ReportUnknownEntryKeys(context, entry, jsonPath,
                         {"name", "tag", "layer", "active", "position", "rotation", "scale",
                          "components", "children"},
                         "an object");
  return object;
}

// Run this after the objects of the file have been read, so references can point forward as well
// as back. If the object is missing or lacks the wanted type, the error names the place of the
// reference, and the reference keeps the value it had.
void ResolveFixups(LoadContext& context,
                   const std::function<GameObject*(std::string_view path)>& find) {
  for (const auto& fixup : context.fixups) {
    GameObject* object = find(fixup.objectPath);
    if (!object) {
      context.Error(fixup.jsonPath, "no object at \"" + fixup.objectPath + "\" in this file");
      continue;
    }
    Object* converted = fixup.target->convert(object);
    if (!converted) {
      context.Error(fixup.jsonPath, "the object at \"" + fixup.objectPath + "\" has no " +
                                        fixup.target->typeName);
      continue;
    }
    fixup.ref->SetObject(converted);
  }
  // The queued addresses are used once. Emptying the list keeps a later call from writing through
  // them after their owners are gone.
  context.fixups.clear();
}

// Calls the hook on the components of each object in list order. Any fixup still queued is not
// bound yet, so hooks that follow in-file references need ResolveFixups to run first.
void FinishComponents(const std::vector<std::unique_ptr<GameObject>>& objects) {
  for (const auto& object : objects) {
    for (const auto& component : object->components()) component->OnAfterDeserialize();
  }
}

}  // namespace engine
