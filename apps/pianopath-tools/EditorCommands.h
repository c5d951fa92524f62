#pragma once

#include <string>

namespace CLI {
class App;
}

namespace tools {

// The editor set-up commands of pianopath-tools: each opens a template (or a mesh asset),
// runs one editor tool on the objects named on the command line and writes the file back, or
// to --out. Object names are paths below the template's root ("Hand/Palm"), the root's own
// name, or a name that only one object in the template has.
class EditorCommands {
 public:
  // Adds the commands to `cli`; `assetsFolder` is read when a command runs.
  void Add(CLI::App& cli, const std::string& assetsFolder);
  // The exit code of the command that was parsed, or -1 when none of these was.
  int RunParsed() const;

 private:
  const std::string* assets_ = nullptr;
  CLI::App* ragdollCopy_ = nullptr;
  CLI::App* convertJoints_ = nullptr;
  CLI::App* poseCopy_ = nullptr;
  CLI::App* edgePosition_ = nullptr;
  CLI::App* centerPivot_ = nullptr;

  std::string file_, out_;
  std::string ragdoll_, emptyMesh_, rig_, preview_, target_, object_;
  std::string vertical_, horizontal_;
};

}  // namespace tools
