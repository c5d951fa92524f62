#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace engine {

// A game object's tag. A game tags its objects with a handful of names and a level holds
// thousands of objects, nearly all "Untagged": each name is kept once for the process and a
// tag is a pointer to it. Reads, compares and assigns like the string it names.
class Tag {
 public:
  Tag();  // "Untagged"
  Tag(std::string_view name) : name_(&Intern(name)) {}
  Tag(const char* name) : Tag(std::string_view(name)) {}
  Tag(const std::string& name) : Tag(std::string_view(name)) {}

  const std::string& str() const { return *name_; }
  operator const std::string&() const { return *name_; }

  // Names are kept once, so equal tags point at one string.
  friend bool operator==(const Tag& tag, std::string_view name) { return *tag.name_ == name; }
  friend std::ostream& operator<<(std::ostream& out, const Tag& tag);

 private:
  static const std::string& Intern(std::string_view name);

  const std::string* name_;
};

}  // namespace engine
