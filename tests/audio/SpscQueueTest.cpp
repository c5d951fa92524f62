/*
 * Checks that a fixed-size queue hands items over in order and refuses, without blocking, when
 * full or empty. One test steps through this on a single thread. The other runs one producer
 * against one consumer, each retrying until it succeeds.
 */
#include "engine/audio/SpscQueue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

namespace {

using engine::audio::SpscQueue;

TEST(SpscQueue, KeepsOrderAndRefusesWhenFull) {
  SpscQueue<int, 8> queue;
  int item = 0;
  EXPECT_FALSE(queue.TryPop(item)) << "empty";
  for (int round = 0; round < 3; ++round) {  // the indices wrap past the capacity
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(queue.TryPush(round * 100 + i));
    EXPECT_FALSE(queue.TryPush(-1)) << "full";
    EXPECT_EQ(queue.ApproximateSize(), 8u);
    ASSERT_TRUE(queue.TryPop(item));
    EXPECT_EQ(item, round * 100);
    EXPECT_TRUE(queue.TryPush(round * 100 + 8)) << "room again after a pop";
    for (int i = 1; i <= 8; ++i) {
      ASSERT_TRUE(queue.TryPop(item));
      EXPECT_EQ(item, round * 100 + i);
    }
    EXPECT_FALSE(queue.TryPop(item));
  }
}

TEST(SpscQueue, AProducerAndAConsumerThreadPassEveryItemInOrder) {
  struct Item {
    std::uint64_t sequence;
    std::uint64_t check;
  };
  constexpr std::uint64_t kItems = 2'000'000;
  // Static storage lets the lambda use the queue without a capture.
  static SpscQueue<Item, 64> queue;  // small, so both sides often find it full or empty
  std::thread producer([] {
    for (std::uint64_t i = 0; i < kItems;) {
      // Advances only on success, so a refused item is tried again.
      if (queue.TryPush(Item{i, i * 2654435761u})) ++i;
    }
  });
  std::uint64_t expected = 0;
  std::uint64_t wrong = 0;
  while (expected < kItems) {
    Item item;
    if (!queue.TryPop(item)) continue;
    if (item.sequence != expected || item.check != expected * 2654435761u) ++wrong;
    // Resumes from the item received, so one gap counts as one error.
    expected = item.sequence + 1;
  }
  producer.join();
  EXPECT_EQ(wrong, 0u);
  Item left;
  EXPECT_FALSE(queue.TryPop(left));
}

}  // namespace
