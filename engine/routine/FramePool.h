#pragma once

#include <cstddef>

namespace engine {

// Storage for routines' coroutine frames. A routine's frame is made when the routine is called
// and freed when it ends; the game starts the same few routines again and again (a screen's
// show animation, the finish sequence, a pause of a frame), so ended frames are kept by size
// and handed to the next routine of that size instead of going back to the heap: starting a
// routine allocates only while the busiest moment so far is exceeded. Frames larger than the
// largest size kept go to the heap as usual. One pool per thread; nothing is shared.
class FramePool {
 public:
  FramePool() = delete;

  static void* Allocate(std::size_t size);
  // `size` is the size asked for when the frame was allocated.
  static void Release(void* frame, std::size_t size) noexcept;

  // Frames kept for reuse on this thread, all sizes together.
  static std::size_t KeptCount();

  // Frames are kept in classes of this many bytes, up to LARGEST.
  static constexpr std::size_t GRANULE = 64;
  static constexpr std::size_t LARGEST = 2048;
};

}  // namespace engine
