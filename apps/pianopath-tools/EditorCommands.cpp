/*
 * Registers five editing subcommands with CLI11 and runs the one that was parsed. Add binds the
 * options to the object's own strings, parsing fills those strings, and RunParsed reads them, so
 * the calls must come in that order. A run builds one Session, which loads the file, resolves
 * object names, collects what the tool logs and writes the result. Each branch of RunParsed looks
 * up its objects, sets the fields of a tool, runs it and hands the outcome to Finish, which
 * decides the exit code.
 */
#include "EditorCommands.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include <CLI/CLI.hpp>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetFile.h"
#include "engine/assets/BuildSettings.h"
#include "engine/assets/JsonWriting.h"
#include "engine/assets/Prefab.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/platform/Log.h"
#include "engine/platform/Storage.h"
#include "engine/render/MeshAsset.h"
#include "game/GameTypes.h"
#include "game/editor_tools/AnimationFrameCopy.h"
#include "game/editor_tools/ConvertJoints.h"
#include "game/editor_tools/EditorHierarchy.h"
#include "game/editor_tools/RagdollCopyPast.h"
#include "game/editor_tools/SetMeshEdgePosition.h"
#include "game/editor_tools/SetPivotCenterOfMesh.h"

namespace tools {

namespace {

namespace fs = std::filesystem;
using engine::GameObject;

// Only prints; the caller still has to return its own failing exit code.
void Fail(const std::string& message) {
  std::fprintf(stderr, "pianopath-tools: %s\n", message.c_str());
}
void Warn(const std::string& message) {
  std::fprintf(stderr, "pianopath-tools: warning: %s\n", message.c_str());
}

// One command's run: the assets, the file and what the tools log.
class Session {
 public:
  // The build settings are optional: when they don't load, the layer names stay as they are and
  // the command goes on.
  explicit Session(const std::string& assets) : db_(assets), capture_(false) {
    game::RegisterGameTypes();
    if (auto* build = db_.Load<engine::BuildSettings>(engine::BuildSettings::ASSET_PATH)) {
      engine::Layers::SetNames(build->layers);
    }
    // Drops whatever loading the build settings recorded, so that it isn't shown as a result of
    // the tool.
    db_.ClearErrors();
    capture_.Clear();
  }

  // Must return true before any other method is used, since they dereference file_ without a
  // check. The log is cleared after loading, so PrintLog later shows only what came after the file
  // was opened.
  bool Open(const std::string& file) {
    std::string error;
    file_ = engine::AssetFile::Open(db_, file, error);
    capture_.Clear();
    if (!file_) Fail(error);
    return file_ != nullptr;
  }
  engine::AssetFile& file() { return *file_; }

  // The object a command line names: a path below the root, the root's name, or a name only
  // one object of the template has.
  GameObject* Find(const std::string& name) {
    engine::Prefab* prefab = file_->prefab();
    if (!prefab) {
      Fail(file_->file().string() + " is not a template, so it has no object \"" + name + "\"");
      return nullptr;
    }
    GameObject* root = prefab->root();
    // The root is tried first, so its name wins over any object below it with the same name.
    if (root->name() == name) return root;
    // A path match is taken at once, without looking for namesakes elsewhere; the search by bare
    // name is the last resort.
    if (engine::Transform* found = root->transform().Find(name)) return &found->gameObject();
    std::vector<GameObject*> all, named;
    game::CollectHierarchy(*root, true, false, all);
    for (GameObject* object : all) {
      if (object->name() == name) named.push_back(object);
    }
    // A bare name must be unique, because the command is about to edit the object. With two
    // objects named "Palm" the lookup fails, and the message gives the count 2 and the path of the
    // first as an example.
    if (named.size() == 1) return named.front();
    if (named.empty()) {
      Fail("no object named \"" + name + "\" in " + file_->file().string());
    } else {
      const engine::ObjectPaths paths = engine::PathsInHierarchy(*root);
      Fail("\"" + name + "\" names " + std::to_string(named.size()) + " objects in " +
           file_->file().string() + "; give the path of one, such as \"" + paths.at(named.front()) +
           "\"");
    }
    return nullptr;
  }

  // The object's path below the template's root, as the command line names it.
  std::string PathOf(const GameObject& object) const {
    // Needs a file that holds a template, which a successful Find has already established. The
    // root has no path below itself, so its name stands in, and an object absent from the path
    // table falls back to its name too.
    GameObject* root = file_->prefab()->root();
    if (&object == root) return root->name();
    const engine::ObjectPaths paths = engine::PathsInHierarchy(*root);
    const auto found = paths.find(&object);
    return found != paths.end() ? found->second : object.name();
  }

  // One line per bone name the rig repeats: the tools match bones by name, so only the first
  // namesake (`first` finds it) receives what the name is given.
  template <class First>
  void WarnRepeated(const GameObject& rig, const std::vector<std::string>& names, First first) {
    // `first` is called for each name and its result is dereferenced, so it must find an object
    // for every name in the list.
    for (const std::string& name : names) {
      Warn(PathOf(rig) + " has several objects named \"" + name +
           "\"; bones are matched by name, so only the first in hierarchy order, " +
           PathOf(*first(name)) + ", receives what goes to \"" + name +
           "\" (rename the bones to tell them apart)");
    }
  }

  // Prints what the tool logged: its result lines as they stand on stdout, errors on stderr.
  void PrintLog() {
    // Only errors go to stderr; warnings share stdout with the info lines.
    for (const engine::LogEntry& entry : capture_.Entries()) {
      if (entry.level == engine::LogLevel::Error) {
        Fail(entry.message);
      } else {
        std::printf("%s\n", entry.message.c_str());
      }
    }
    // Emptied so that a second call doesn't print the same entries again.
    capture_.Clear();
  }

  // Writes the edited file to `out` (or over itself): 0 when written or when there was
  // nothing to write.
  int Finish(bool ok, const std::string& out) {
    // The log comes out before the outcome is known, so a failed tool's own errors precede the
    // line saying the file was left alone.
    PrintLog();
    const std::string shown = file_->file().string();
    if (!ok) {
      Fail(shown + " is left as it was");
      return 1;
    }
    std::string text, error;
    // The whole text is rendered in memory before the disk is touched, so a rendering error can't
    // leave a half-written file.
    if (!file_->Render(text, error)) {
      Fail(shown + ": " + error + "; the file is left as it was");
      return 1;
    }
    const fs::path target = out.empty() ? file_->file() : fs::path(out);
    // The comparison applies only when the file would overwrite itself. With --out the result is
    // written even if nothing changed, so the caller gets the file asked for. If the current file
    // can't be read, the write is attempted anyway.
    if (out.empty()) {
      engine::Storage::ReadResult current = engine::Storage::ReadWholeFile(target);
      if (current.bytes && *current.bytes == text) {
        std::printf("%s: nothing to change; the file is left as it was\n", shown.c_str());
        return 0;
      }
    }
    engine::Storage::WriteResult written = engine::Storage::TryWriteWholeFile(target, text);
    if (!written) {
      Fail(target.string() + " could not be written (" + written.error + "); it is left as it was");
      return 1;
    }
    std::printf("wrote %s\n", target.string().c_str());
    return 0;
  }

 private:
  // Members are destroyed in reverse order, so file_ goes before the database it was opened from.
  engine::AssetDatabase db_;
  engine::LogCapture capture_;
  std::unique_ptr<engine::AssetFile> file_;
};

// CLI11 keeps references to `file` and `out` and fills them while parsing, so both must outlive
// the parse. All the commands share the same two strings.
CLI::App* Command(CLI::App& cli, const std::string& name, const std::string& summary,
                  std::string& file, std::string& out, const std::string& what) {
  CLI::App* command = cli.add_subcommand(name, summary);
  command->add_option("file", file, what)->required();
  command->add_option("-o,--out", out, "write the result here instead of over the file");
  return command;
}

}  // namespace

void EditorCommands::Add(CLI::App& cli, const std::string& assetsFolder) {
  // Keeps the address, not the text, because --assets gets its value only at parsing. The string
  // must therefore live until RunParsed, and this object must not move once its members are bound
  // as options.
  assets_ = &assetsFolder;
  const std::string templateFile = "the template file (.prefab.json) to edit";

  ragdollCopy_ = Command(
      cli, "ragdoll-copy",
      "copy a ragdoll's colliders, rigid bodies and joints onto a rig with the same bone names",
      file_, out_, templateFile);
  ragdollCopy_->add_option("--ragdoll", ragdoll_, "the rig with the physics set-up")->required();
  ragdollCopy_->add_option("--empty-mesh", emptyMesh_, "the rig that receives it")->required();
  ragdollCopy_->footer(
      "Bones are matched by name; where the rig that receives the set-up has several objects with "
      "one name, the first in hierarchy order receives everything for it. Running the copy again "
      "adds a second set of colliders, rigid bodies and joints; nothing is replaced.");

  convertJoints_ =
      Command(cli, "convert-joints",
              "replace a rig's character joints by configurable joints with the same limits", file_,
              out_, templateFile);
  convertJoints_->add_option("rig", rig_, "the rig whose joints are converted")->required();

  poseCopy_ = Command(cli, "pose-copy",
                      "copy a pose (local placement of every bone) from one rig onto another",
                      file_, out_, templateFile);
  poseCopy_->add_option("--preview", preview_, "the rig that shows the pose")->required();
  poseCopy_->add_option("--target", target_, "the rig that receives it")->required();

  edgePosition_ =
      Command(cli, "edge-position",
              "move an object onto an edge or the centre of its parent's rendered bounds", file_,
              out_, templateFile);
  edgePosition_
      ->add_option("object", object_, "the object to move (its parent carries the renderer)")
      ->required();
  // Other values are rejected at parsing, which lets RunParsed treat any non-empty value except
  // "Up" as Down; --horizontal relies on the same check.
  edgePosition_->add_option("--vertical", vertical_, "the edge to move to: Up or Down")
      ->check(CLI::IsMember({"Up", "Down"}));
  edgePosition_->add_option("--horizontal", horizontal_, "Left, Center or Right")
      ->check(CLI::IsMember({"Left", "Center", "Right"}));
  edgePosition_->footer(
      "Without --vertical or --horizontal, the object's own SetMeshEdgePosition settings apply.");

  centerPivot_ = Command(cli, "center-pivot",
                         "move a mesh's vertices so that the centre of its bounds is its origin",
                         file_, out_, "the mesh asset file (.mesh.json) to edit");
}

int EditorCommands::RunParsed() const {
  CLI::App* parsed = nullptr;
  // The pointers are null until Add has run, in which case the result is -1 and assets_ is never
  // dereferenced.
  for (CLI::App* command : {ragdollCopy_, convertJoints_, poseCopy_, edgePosition_, centerPivot_}) {
    if (command && command->parsed()) parsed = command;
  }
  if (!parsed) return -1;
  Session session(*assets_);
  if (!session.Open(file_)) return 1;

  if (parsed == ragdollCopy_) {
    GameObject* ragdoll = session.Find(ragdoll_);
    // The second name is looked up only if the first was found, so a failure prints one error and
    // the single null check covers both.
    GameObject* emptyMesh = ragdoll ? session.Find(emptyMesh_) : nullptr;
    if (!emptyMesh) return 1;
    game::RagdollCopyPast tool;
    tool.ragdoll = ragdoll;
    tool.emptyMesh = emptyMesh;
    session.WarnRepeated(*emptyMesh, tool.RepeatedDestinationNames(),
                         [&](const std::string& name) { return tool.objectWithName(name); });
    // Asked before the copy, because afterwards the destination would hold the set-up just added.
    const bool hadSetUp = tool.DestinationHasSetUp();
    const bool ok = tool.CopyRagdollComponents();
    if (ok && hadSetUp) {
      Warn(session.PathOf(*emptyMesh) +
           " already had a ragdoll set-up; a second set of colliders, rigid bodies and joints "
           "was added next to it, nothing was replaced");
    }
    return session.Finish(ok, out_);
  }
  if (parsed == convertJoints_) {
    GameObject* rig = session.Find(rig_);
    if (!rig) return 1;
    // Gathered before the conversion replaces the joints. Afterwards only the number of entries is
    // used; the pointers must not be followed.
    std::vector<engine::CharacterJoint*> joints;
    rig->GetComponentsInChildren(joints);
    game::ConvertJoints tool;
    tool.ragdollCharacter = rig;
    const bool ok = tool.ConvertToConfigurableJoints();
    if (joints.empty()) {
      // Logged rather than printed, so that it comes out through Finish, after the tool's own
      // lines.
      engine::Log::Info(rig->name() +
                        " has no character joints on its active objects; nothing was converted");
    } else {
      engine::Log::Info(std::to_string(joints.size()) + " character joint(s) converted");
    }
    return session.Finish(ok, out_);
  }
  if (parsed == poseCopy_) {
    GameObject* preview = session.Find(preview_);
    GameObject* target = preview ? session.Find(target_) : nullptr;
    if (!target) return 1;
    game::AnimationFrameCopy tool;
    tool.previewTransform = &preview->transform();
    tool.targetTransform = &target->transform();
    session.WarnRepeated(*target, tool.RepeatedTargetNames(), [&](const std::string& name) {
      return &tool.FindTransformWithName(name)->gameObject();
    });
    // A negative result means failure; zero still counts as success.
    return session.Finish(tool.CopyTransformProperties() >= 0, out_);
  }
  if (parsed == edgePosition_) {
    GameObject* object = session.Find(object_);
    if (!object) return 1;
    // The tool works on its own object; a copy of the object's settings does the run and goes
    // again, so the file only sees the move.
    auto* own = object->GetComponent<game::SetMeshEdgePosition>();
    // Without a component to supply defaults, leaving out either option would leave that direction
    // undecided.
    if (!own && (vertical_.empty() || horizontal_.empty())) {
      Fail(object->name() +
           " carries no SetMeshEdgePosition; give both --vertical and --horizontal");
      return 1;
    }
    // Added only after `own` was looked up, so that lookup can't return this temporary component.
    auto* tool = object->AddComponent<game::SetMeshEdgePosition>();
    if (own) {
      tool->verticalAligment = own->verticalAligment;
      tool->horizontalAligment = own->horizontalAligment;
    }
    using V = game::SetMeshEdgePosition::Vertical;
    using H = game::SetMeshEdgePosition::Horizontal;
    // Each option overrides only its own direction: with settings Up and Left, giving just
    // --horizontal Right runs the tool with Up and Right.
    if (!vertical_.empty()) tool->verticalAligment = vertical_ == "Up" ? V::Up : V::Down;
    if (!horizontal_.empty()) {
      tool->horizontalAligment = horizontal_ == "Left"     ? H::Left
                                 : horizontal_ == "Center" ? H::Center
                                                           : H::Right;
    }
    const bool ok = tool->SetEdgePosition();
    // Has to happen before Finish renders the file, or the temporary component would be saved with
    // it.
    engine::DestroyImmediate(tool);
    return session.Finish(ok, out_);
  }
  // center-pivot
  auto* mesh = dynamic_cast<engine::MeshAsset*>(session.file().asset());
  // The remaining command edits an asset, not an object, so the cast also turns away templates;
  // the message then says what the file holds instead.
  if (!mesh) {
    Fail(file_ + " is " +
         (session.file().prefab()
              ? std::string("a template")
              : "a " + engine::TypeRegistry::Global().NameOf(*session.file().asset()) + " asset") +
         ", not a mesh");
    return 1;
  }
  game::SetPivotCenterOfMesh tool;
  tool._mesh = mesh;
  const engine::Vector3 move = tool.SetCenterPivot();
  // No move is not a failure: Finish still gets true and compares the text with the file on disk
  // unless --out is given.
  if (move == engine::Vector3::zero())
    engine::Log::Info("the mesh is centred on its origin already");
  return session.Finish(true, out_);
}

}  // namespace tools
