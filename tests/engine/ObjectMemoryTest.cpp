// Object blocks come from chunks shared by objects of one size; a block handed out twice, or a
// chunk given back while a block in it lives, shows as one object's bytes overwriting another's.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "engine/core/ObjectMemory.h"

namespace {

struct Block {
  unsigned char* bytes;
  std::size_t size;
  unsigned char mark;
};

Block Make(std::size_t size, unsigned char mark) {
  auto* bytes = static_cast<unsigned char*>(engine::object_memory::Allocate(size));
  std::memset(bytes, mark, size);
  return {bytes, size, mark};
}

bool Intact(const Block& block) {
  return std::all_of(block.bytes, block.bytes + block.size,
                     [&](unsigned char b) { return b == block.mark; });
}

TEST(ObjectMemoryTest, BlocksKeepTheirBytesThroughChurnOfEverySize) {
  std::mt19937 random(7);
  // Small, chunk-sized classes, and sizes past the largest class (the general heap).
  const std::size_t sizes[] = {1, 16, 17, 48, 200, 333, 1024, 1025, 4000};
  std::vector<Block> live;
  unsigned char mark = 1;
  for (int round = 0; round < 4; ++round) {
    // Enough of each size to fill several chunks of 64 KiB.
    for (int i = 0; i < 3000; ++i) {
      live.push_back(Make(sizes[random() % std::size(sizes)], mark));
      mark = static_cast<unsigned char>(mark % 250 + 1);
    }
    std::shuffle(live.begin(), live.end(), random);
    // Give back most of them (whole chunks empty out and go), keep the rest across rounds.
    std::size_t keep = live.size() / 5;
    for (std::size_t i = keep; i < live.size(); ++i) {
      ASSERT_TRUE(Intact(live[i])) << "a block of " << live[i].size << " bytes was overwritten";
      engine::object_memory::Release(live[i].bytes, live[i].size);
    }
    live.resize(keep);
    for (const Block& block : live) ASSERT_TRUE(Intact(block));
  }
  for (const Block& block : live) engine::object_memory::Release(block.bytes, block.size);
}

// An object of any type fits the block made for its size: a type's size is a multiple of its
// alignment, so a block is aligned to the largest power of two (up to malloc's 16) dividing the
// size asked for. Several blocks of each size, since the first of a chunk is aligned anyway.
TEST(ObjectMemoryTest, BlocksAreAlignedForAnyObjectOfTheirSize) {
  std::vector<Block> blocks;
  for (std::size_t size = 1; size <= 1100; size += 37) {
    for (std::size_t multiple : {size, size * 2, size * 4, size * 8, size * 16}) {
      if (multiple > 1100) continue;
      const std::size_t alignment =
          std::min<std::size_t>(alignof(std::max_align_t), multiple & (~multiple + 1));
      for (int i = 0; i < 5; ++i) {
        blocks.push_back(Make(multiple, 9));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(blocks.back().bytes) % alignment, 0u)
            << "a block of " << multiple << " bytes";
      }
    }
  }
  for (const Block& block : blocks) engine::object_memory::Release(block.bytes, block.size);
}

}  // namespace
