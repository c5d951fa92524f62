#pragma once

#include <string>

namespace engine::gl {

// The file of the UI's typeface (engine/text/FontLookup.h's wishes) among the system's fonts,
// as fontconfig lists them; empty when none is installed.
std::string FindUiFontFile();

}  // namespace engine::gl
