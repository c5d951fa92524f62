#include <gtest/gtest.h>

#include <string>

#include "engine/core/ComponentCast.h"
#include "engine/core/GameObject.h"

namespace {

// A small family: two kinds under one base, one of them extended, and an unrelated behaviour.
class Shape : public engine::Behaviour {};
class Round : public Shape {};
class Ball : public Round {};
class Square : public Shape {};
class Unrelated : public engine::Behaviour {};

struct Sample {
  std::string name;
  engine::Component* component;
};

// Every answer against dynamic_cast, asked three times over in varying order, so that answers
// remembered from earlier questions (of the same and of other components) are checked too.
TEST(ComponentCastTest, AnswersAsDynamicCastDoesWhenAskedAgain) {
  Round round;
  Ball ball;
  Square square;
  Unrelated unrelated;
  engine::Behaviour plain;
  const Sample samples[] = {{"Round", &round},
                            {"Ball", &ball},
                            {"Square", &square},
                            {"Unrelated", &unrelated},
                            {"Behaviour", &plain}};
  auto check = [](const Sample& s) {
    EXPECT_EQ(engine::ComponentCast<Shape>(s.component), dynamic_cast<Shape*>(s.component)) << s.name;
    EXPECT_EQ(engine::ComponentCast<Round>(s.component), dynamic_cast<Round*>(s.component)) << s.name;
    EXPECT_EQ(engine::ComponentCast<Ball>(s.component), dynamic_cast<Ball*>(s.component)) << s.name;
    EXPECT_EQ(engine::ComponentCast<Square>(s.component), dynamic_cast<Square*>(s.component)) << s.name;
    EXPECT_EQ(engine::ComponentCast<engine::Behaviour>(s.component),
              dynamic_cast<engine::Behaviour*>(s.component))
        << s.name;
    const engine::Component* constant = s.component;
    EXPECT_EQ(engine::ComponentCast<Round>(constant), dynamic_cast<const Round*>(constant)) << s.name;
  };
  for (int pass = 0; pass < 3; ++pass) {
    for (const Sample& s : samples) check(s);
    for (auto it = std::rbegin(samples); it != std::rend(samples); ++it) check(*it);
  }
  EXPECT_EQ(engine::ComponentCast<Shape>(static_cast<engine::Component*>(nullptr)), nullptr);
}

}  // namespace
