// The window's events into the engine's input, with SDL events made by hand: no window needed.

#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>

#include "engine/assets/AssetDatabase.h"
#include "engine/core/World.h"
#include "engine/window/WindowInput.h"

namespace {

// Feeds hand-made SDL events through the engine's window input source and checks what the world's
// input reports frame by frame. The fixture joins one source to one world. Its helpers fill in an
// SDL event and pass it to the source, and Frame() then begins a new input frame, so events sent
// between two Frame() calls are judged together. Window sizes go to both the source and the
// world's screen, which must agree for positions to come out right. A separate table test checks
// the mapping from SDL keys to engine keys.
class WindowInputTest : public ::testing::Test {
 protected:
  WindowInputTest() : assets_("/nonexistent-assets"), world_(assets_) {
    world_.input.AddSource(source_);
    Size(540, 960);
  }

  void Size(int width, int height) {
    source_->SetSizes(width, height, width, height);
    world_.screen = {width, height};
  }

  void MouseButton(bool down, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    source_->Handle(e);
  }
  void MouseMove(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    source_->Handle(e);
  }
  void Finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID device = 1) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = device;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    source_->Handle(e);
  }
  void Key(bool down, SDL_Keycode key, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    e.key.repeat = repeat ? 1 : 0;
    source_->Handle(e);
  }
  // One frame of the world's input (the step itself is not needed).
  const engine::Input& Frame() {
    world_.input.BeginFrame(world_);
    return world_.input;
  }

  // Declaration order matters: world_ is built from assets_, so assets_ must come first and be
  // destroyed last. source_ has its own initializer, so it already exists when the constructor
  // body adds it to the input.
  engine::AssetDatabase assets_;
  engine::World world_;
  std::shared_ptr<engine::WindowInput> source_ = std::make_shared<engine::WindowInput>();
};

TEST_F(WindowInputTest, MouseButtonIsThePrimaryPointerFromTheLowerLeft) {
  // SDL counts rows down from the top and the engine counts them up from the bottom, so row 0 of
  // 960 becomes 960 - 1 - 0 = 959.
  MouseButton(true, 100, 0);
  const engine::Input& down = Frame();
  EXPECT_TRUE(down.GetMouseButtonDown());
  EXPECT_TRUE(down.GetMouseButton());
  EXPECT_FALSE(down.GetMouseButtonUp());
  EXPECT_FLOAT_EQ(down.mousePosition().x, 100);
  EXPECT_FLOAT_EQ(down.mousePosition().y, 959);

  // Frame() returns the same object each time, so `down` and `held` both show the latest frame.
  // Check one frame's values before asking for the next.
  const engine::Input& held = Frame();
  EXPECT_FALSE(held.GetMouseButtonDown());
  EXPECT_TRUE(held.GetMouseButton());

  // No motion event is sent here: the release carries its own position, and row 959 becomes 0.
  MouseButton(false, 100, 959);
  const engine::Input& up = Frame();
  EXPECT_TRUE(up.GetMouseButtonUp());
  EXPECT_FALSE(up.GetMouseButton());
  EXPECT_FLOAT_EQ(up.mousePosition().y, 0);
}

TEST_F(WindowInputTest, AClickWithinOneFrameIsBothDownAndUp) {
  MouseButton(true, 10, 10);
  MouseButton(false, 10, 10);
  const engine::Input& input = Frame();
  EXPECT_TRUE(input.GetMouseButtonDown());
  EXPECT_TRUE(input.GetMouseButtonUp());
  EXPECT_FALSE(input.GetMouseButton());
}

TEST_F(WindowInputTest, OtherButtonsAndSdlsCopiesBetweenMouseAndTouchAreLeftOut) {
  MouseButton(true, 10, 10, 0, SDL_BUTTON_RIGHT);
  // SDL marks mouse events it makes from touches with this id. Counting them as well as the finger
  // events would report one touch twice.
  MouseButton(true, 10, 10, SDL_TOUCH_MOUSEID);
  MouseMove(300, 300, SDL_TOUCH_MOUSEID);
  Finger(SDL_FINGERDOWN, 0, 0.5f, 0.5f, SDL_MOUSE_TOUCHID);  // a touch made from the mouse
  const engine::Input& input = Frame();
  EXPECT_FALSE(input.GetMouseButtonDown());
  EXPECT_FALSE(input.GetMouseButton());
  EXPECT_FALSE(input.frame().pointerMoved);
}

TEST_F(WindowInputTest, MouseXHasTheReferenceWidthsUnitsAtAnyWindowWidth) {
  // A tenth of the window's width in one frame, held down, reads 10.8 wherever it is.
  for (int width : {540, 1080, 1440}) {
    Size(width, width * 16 / 9);
    MouseButton(true, width / 2, 100);
    // Takes the press into a frame of its own, so the next frame holds nothing but the move.
    Frame();
    // At width 540 the pointer goes from 270 to 324. Those 54 pixels, times 0.1 and the width's
    // scale of 2, give 10.8; at 1440 it is 144 * 0.1 * 0.75, the same.
    MouseMove(width / 2 + width / 10, 100);
    EXPECT_NEAR(Frame().GetAxis("Mouse X"), 10.8f, 0.2f) << width;
    // Releases the button and uses up that frame, so the next width starts with a fresh press.
    MouseButton(false, width / 2 + width / 10, 100);
    Frame();
  }
}

TEST_F(WindowInputTest, TheFirstFingerIsThePrimaryPointerUntilItLifts) {
  // Finger positions are fractions of the window: 0.5 * 540 = 270 across, and 0.25 * 960 = 240
  // down, which is 719 from the bottom.
  Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f);
  const engine::Input& down = Frame();
  EXPECT_TRUE(down.GetMouseButtonDown());
  EXPECT_FLOAT_EQ(down.mousePosition().x, 270);
  EXPECT_FLOAT_EQ(down.mousePosition().y, 719);

  // A second finger neither moves nor lifts the pointer.
  Finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f);
  Finger(SDL_FINGERMOTION, 8, 0.8f, 0.8f);
  Finger(SDL_FINGERUP, 8, 0.8f, 0.8f);
  const engine::Input& second = Frame();
  EXPECT_TRUE(second.GetMouseButton());
  EXPECT_FALSE(second.GetMouseButtonUp());
  EXPECT_FLOAT_EQ(second.mousePosition().x, 270);

  Finger(SDL_FINGERMOTION, 7, 0.6f, 0.25f);
  EXPECT_FLOAT_EQ(Frame().mousePosition().x, 324);
  Finger(SDL_FINGERUP, 7, 0.6f, 0.25f);
  const engine::Input& up = Frame();
  EXPECT_TRUE(up.GetMouseButtonUp());
  EXPECT_FALSE(up.GetMouseButton());

  // Once it has lifted, the next finger down is the primary pointer.
  Finger(SDL_FINGERDOWN, 9, 0.1f, 0.5f);
  EXPECT_TRUE(Frame().GetMouseButtonDown());
}

TEST_F(WindowInputTest, KeysTheGameKnowsArePressedOncePerPress) {
  Key(true, SDLK_c);
  Key(true, SDLK_q);  // not a key of the game
  const engine::Input& down = Frame();
  EXPECT_TRUE(down.GetKeyDown(engine::KeyCode::C));
  EXPECT_TRUE(down.GetKey(engine::KeyCode::C));

  // SDL keeps sending key-down events while a key is held. A repeat must leave the key held
  // without counting as a new press.
  Key(true, SDLK_c, /*repeat=*/true);
  const engine::Input& repeated = Frame();
  EXPECT_FALSE(repeated.GetKeyDown(engine::KeyCode::C));
  EXPECT_TRUE(repeated.GetKey(engine::KeyCode::C));

  Key(false, SDLK_c);
  const engine::Input& up = Frame();
  EXPECT_TRUE(up.GetKeyUp(engine::KeyCode::C));
  EXPECT_FALSE(up.GetKey(engine::KeyCode::C));
}

TEST(WindowKeys, EveryGameKeyHasAnSdlKey) {
  const std::pair<SDL_Keycode, engine::KeyCode> keys[] = {
      {SDLK_c, engine::KeyCode::C},
      {SDLK_ESCAPE, engine::KeyCode::Escape},
      {SDLK_SPACE, engine::KeyCode::Space},
      {SDLK_RETURN, engine::KeyCode::Return},
      {SDLK_KP_ENTER, engine::KeyCode::Return},
      {SDLK_F1, engine::KeyCode::F1},
      {SDLK_F12, engine::KeyCode::F12},
      {SDLK_LEFT, engine::KeyCode::LeftArrow},
      {SDLK_RIGHT, engine::KeyCode::RightArrow},
      {SDLK_BACKSPACE, engine::KeyCode::Backspace},
      {SDLK_DELETE, engine::KeyCode::Delete},
      {SDLK_HOME, engine::KeyCode::Home},
      {SDLK_END, engine::KeyCode::End},
      {SDLK_BACKQUOTE, engine::KeyCode::BackQuote},
      {SDLK_F11, engine::KeyCode::None},
      {SDLK_a, engine::KeyCode::None},
  };
  // One flag per engine key, indexed by the enum's value, to catch a key that no row of the table
  // reaches.
  std::array<bool, static_cast<int>(engine::KeyCode::Count)> covered{};
  for (auto [sdl, key] : keys) {
    EXPECT_EQ(engine::KeyFromSdl(sdl), key) << SDL_GetKeyName(sdl);
    covered[static_cast<int>(key)] = true;
  }
  // The check in the other direction: a key code added to the enum without a row above fails here,
  // by name.
  for (int k = 1; k < static_cast<int>(engine::KeyCode::Count); ++k) {
    EXPECT_TRUE(covered[k]) << engine::KeyCodeName(static_cast<engine::KeyCode>(k));
  }
}

TEST_F(WindowInputTest, TypedTextReachesTheFrameOnce) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::snprintf(e.text.text, sizeof e.text.text, "25");
  source_->Handle(e);
  // The event is reused: writing "0" with its terminator replaces the earlier "25".
  std::snprintf(e.text.text, sizeof e.text.text, "0");
  source_->Handle(e);
  // Both events came before this frame, so their texts are joined in order. The next frame starts
  // empty.
  EXPECT_EQ(Frame().inputString(), "250");
  EXPECT_EQ(Frame().inputString(), "");
}

}  // namespace
