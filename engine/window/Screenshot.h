#pragma once

// PNG captures of what the window shows.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

// Why a PNG could not be written at `path` (a missing or read-only folder, a folder in the
// way), or an empty string when it can be. Checked before a run, so that a bad path is told at
// once rather than after the frames it waits for.
std::string ScreenshotPathProblem(const std::filesystem::path& path);

// Turns rows stored bottom-up (as OpenGL reads them) top-down, as image files keep them.
void FlipRows(std::vector<std::uint8_t>& pixels, int width, int height, int channels);

// Reads the current GL context's back buffer (after the frame is drawn, before the swap) and
// writes it to `path` as an RGB PNG. False with the reason in `error`.
bool SaveBackBufferPng(const std::filesystem::path& path, int width, int height,
                       std::string& error);

}  // namespace engine
