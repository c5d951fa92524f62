#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Ref.h"

namespace engine {

class AssetDatabase;
class GameObject;
class Object;
class Prefab;

using Json = nlohmann::ordered_json;

// A data file opened for editing by the editor tools: a template (type "Prefab") or a
// single-object asset (a mesh, a settings asset). The asset is loaded as the game loads it;
// saving writes the file back with only what was changed in memory changed in the text. Every
// key the edit did not touch keeps its place, spelling and number format, and the file keeps
// its indentation, so an unchanged asset is written back byte for byte.
//
// What a file cannot express is refused rather than written approximately: objects added to or
// removed from a template, and changes inside an instance of another template (those belong
// in that template's own file; the instance's root placement is fine, it is an override).
class AssetFile {
 public:
  ~AssetFile();
  AssetFile(const AssetFile&) = delete;
  AssetFile& operator=(const AssetFile&) = delete;

  // Reads `file` through `db`: under its path in the assets folder when it lies there (its
  // references to other assets resolve as in the game), else under "external/<file name>".
  // Null, with `error` saying why, when the file is missing, is not valid JSON, or loads with
  // any problem (a file that does not load cleanly is never written back).
  static std::unique_ptr<AssetFile> Open(AssetDatabase& db, const std::filesystem::path& file,
                                         std::string& error);

  const std::filesystem::path& file() const { return file_; }
  const std::string& assetPath() const { return assetPath_; }
  Object* asset() const { return asset_; }
  // The template, or null for another kind of asset.
  Prefab* prefab() const;

  // The file's text with the edits made since Open; false, with `error`, when an edit cannot
  // be written (see above).
  bool Render(std::string& text, std::string& error) const;
  // Render, then replace `target` atomically (a temporary file in the same folder renamed over
  // it): on any failure the file on disk is as it was.
  bool Save(const std::filesystem::path& target, std::string& error) const;

 private:
  struct ComponentSnapshot;
  struct ObjectSnapshot;

  AssetFile() = default;
  void Snapshot();
  bool RenderTemplate(Json& out, std::string& error) const;
  void RenderFields(Json& out) const;

  AssetDatabase* db_ = nullptr;
  std::filesystem::path file_;
  std::string assetPath_;
  Object* asset_ = nullptr;
  Json document_;
  std::string indentText_;  // one level of the file's indentation
  bool finalNewline_ = true;
  Json fieldsBefore_;  // a single-object asset's fields at Open
  std::vector<ObjectSnapshot> objects_;
};

}  // namespace engine
