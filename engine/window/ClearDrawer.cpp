/*
 * Clears colour, depth and stencil of the current framebuffer in one call, so that whatever is
 * drawn next starts from empty buffers.
 */
#include "engine/window/ClearDrawer.h"

#include <epoxy/gl.h>

#include "engine/core/World.h"
#include "engine/render/Camera.h"

namespace engine {

void ClearDrawer::Draw(const World& world, int widthPx, int heightPx) {
  const Camera* camera = Camera::main(world);
  const Color colour = camera ? camera->backgroundColor : world.renderSettings.fogColor;
  glViewport(0, 0, widthPx, heightPx);
  // Alpha is always 1, whatever alpha the chosen colour carries.
  glClearColor(colour.r, colour.g, colour.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

}  // namespace engine
