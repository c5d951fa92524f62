/*
 * Checks that an object's tag reads, compares, copies and prints like a plain string, while equal
 * tags share one stored name.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "support/EngineFixture.h"

namespace {

class TagTest : public testsupport::EngineFixture {};

TEST_F(TagTest, TagsReadCompareAndCopyAsTheirNames) {
  engine::GameObject* a = world_->CreateGameObject("a");
  engine::GameObject* b = world_->CreateGameObject("b");
  EXPECT_EQ(a->tag, "Untagged");
  EXPECT_TRUE(a->CompareTag("Untagged"));

  a->tag = "Finish";
  // The text is put together at run time, so the equal addresses below cannot come from a shared
  // literal.
  b->tag = std::string("Fin") + "ish";
  EXPECT_EQ(&a->tag.str(), &b->tag.str()) << "one name, kept once";
  EXPECT_TRUE(b->CompareTag("Finish"));
  EXPECT_FALSE(b->CompareTag("Finis"));
  EXPECT_FALSE(b->tag == "Player");

  engine::GameObject* copy = world_->Instantiate(*a);
  EXPECT_EQ(copy->tag, "Finish");
  // Three objects carry the tag by now; the first one created is found.
  EXPECT_EQ(world_->FindWithTag("Finish"), a);

  std::ostringstream printed;
  printed << copy->tag;
  EXPECT_EQ(printed.str(), "Finish");
  const std::string& name = copy->tag;
  EXPECT_EQ(name, "Finish");
}

}  // namespace
