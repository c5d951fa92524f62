#pragma once

// Writing objects and fields as JSON data files (the editor tools save templates with it).

#include <string>
#include <unordered_map>

#include <nlohmann/json.hpp>

namespace engine {

class AssetDatabase;
class Component;
class GameObject;
class Object;

using Json = nlohmann::ordered_json;

// The shortest decimal that reads back as the same float, as a JSON number (0.1f is 0.1).
Json FloatToJson(float value);

// A template file for the hierarchy under `root`: references inside it become
// {"ref": "object/path"}, references to loaded assets their asset paths; anything else is
// written as null and reported.
Json WritePrefab(const GameObject& root, const AssetDatabase& assets);
// The serialised fields of one object (a component or a settings asset) with its "type".
Json WriteFields(const Object& object, const AssetDatabase& assets);

// The path of every object of a hierarchy as its template file names it: "" for the root,
// "Child/Grandchild" below it.
using ObjectPaths = std::unordered_map<const Object*, std::string>;
ObjectPaths PathsInHierarchy(const GameObject& root);
// One component entry as WritePrefab writes it ("type", "enabled" when off, every field), its
// references to objects in `localPaths` written as {"ref": path}.
Json WriteComponent(const Component& component, const AssetDatabase& assets,
                    const ObjectPaths& localPaths);

}  // namespace engine
