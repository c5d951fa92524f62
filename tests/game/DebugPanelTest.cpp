/*
 * Boots the real game in a test world, works the debug panel through scripted taps and keys, and
 * compares the widgets, the save file and the in-memory settings with what each edit should
 * produce. The helpers stack up: At resolves a path to an object, Get and Shown read it, Tap and
 * Key queue input and step frames, and Choose and Enter combine those into a whole edit of one
 * row. A typical test writes an earlier save if it needs one, boots, opens the panel, edits, then
 * presses Save, Reset or Close. Save and Reset start a scene reload, so the tests that look at the
 * new scene call UntilReloaded first. The save has to be written before Boot, because the starting
 * level is chosen from it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/input/ScriptedInput.h"
#include "engine/platform/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/Toggle.h"
#include "game/debug/ScreenshoterInput.h"
#include "game/debug/UI_DebugDropdown.h"
#include "game/debug/UI_DebugFPS.h"
#include "game/debug/UI_DebugInputField.h"
#include "game/debug/UI_DebugMenu.h"
#include "game/debug/UI_DebugToggle.h"
#include "game/progression/SaveSystem.h"
#include "game/ui/UIManager.h"
#include "game/ui/UI_LaunchScreen.h"
#include "support/PlayFixture.h"

using engine::Color;
using engine::Vector2;
using game::GameManager;
using game::UI_DebugMenu;
using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

constexpr const char* MENU = "UI(Clone)/Debug Menu";
constexpr const char* PANEL = "UI(Clone)/Debug Menu/Panel";
// The colours a row's name is expected to have: green while the row holds a valid change, gray
// while it holds none.
constexpr Color GREEN{0, 1, 0, 1};
constexpr Color GRAY{0.84f, 0.84f, 0.84f, 1};

// Walks up the parents and puts each name in front, so an object known only by pointer, such as an
// item of an open list, gets the root-first path that At and Tap take.
std::string PathOf(const engine::GameObject& object) {
  std::string path = object.name();
  for (const engine::Transform* t = object.transform().parent(); t; t = t->parent()) {
    path = t->gameObject().name() + "/" + path;
  }
  return path;
}

// The shipped game (five main levels, two bonus levels, five colour presets, a bonus level
// every three) at its launch screen, with the debug panel driven the way a player drives it:
// taps on the screen and typed text.
class DebugPanelTest : public testsupport::PlayFixture {
 protected:
  DebugPanelTest() : script_(std::make_shared<engine::ScriptedInput>()) {
    world().input.AddSource(script_);
  }

  // The ASSERT here, like those in the other helpers, returns from the helper and not from the
  // test, so a failed boot is reported while the test body carries on. The log capture lasts just
  // for this call, which keeps start-up messages out of captures a test makes later.
  void Boot() {
    engine::LogCapture quiet;
    ASSERT_TRUE(app_->Boot());
    Frames(2);
  }
  // A save file from an earlier run.
  void SaveFirst(const game::PlayerSavesData& saves) { ASSERT_TRUE(game::SaveSystem::SavePlayer(saves)); }

  // Inactive objects too (World::Find sees active ones only).
  engine::GameObject* At(const std::string& path) {
    // Splits at the first slash: "UI(Clone)/Debug Menu/Panel" gives the root name "UI(Clone)" and
    // leaves "Debug Menu/Panel" for Find.
    const std::size_t cut = path.find('/');
    const std::string rootName = path.substr(0, cut);
    for (engine::Transform* root : world().roots()) {
      if (root->gameObject().name() != rootName) continue;
      // Has to come before the next line: with no slash cut is npos, and npos + 1 wraps to 0, so
      // the root's own name would be searched for beneath the root.
      if (cut == std::string::npos) return &root->gameObject();
      engine::Transform* found = root->Find(path.substr(cut + 1));
      // The first root with the right name settles the answer; a later root of the same name is
      // not searched.
      return found ? &found->gameObject() : nullptr;
    }
    return nullptr;
  }
  // Null when either the object or the component is missing. Many callers dereference the result
  // at once, so they depend on the path and the type being right.
  template <class T>
  T* Get(const std::string& path) {
    engine::GameObject* object = At(path);
    return object ? object->GetComponent<T>() : nullptr;
  }
  std::string Row(const char* row) { return std::string(PANEL) + "/" + row; }
  // A missing object also counts as not shown, so a false result does not tell a hidden object
  // from a mistyped path.
  bool Shown(const std::string& path) {
    engine::GameObject* object = At(path);
    return object && object->activeInHierarchy();
  }
  // A tap on the object's centre: down on the next frame, up on the one after.
  void Tap(const std::string& path) {
    ASSERT_TRUE(Shown(path)) << path;
    // Input is stamped with unscaled time, which a changed timeScale does not slow down.
    script_->Tap(world().time.unscaledTime, path);
    Frames(2);
  }
  void Type(const std::string& text) {
    script_->Type(world().time.unscaledTime, text);
    Frames(1);
  }
  void Key(engine::KeyCode key) {
    script_->Key(world().time.unscaledTime, key);
    Frames(1);
  }
  void Open() { Tap(std::string(MENU) + "/Debug Button"); }
  // Opens the row's list and taps its option.
  void Choose(const char* row, int option) {
    // The option number is a position in the list, counted from 0. Where a list begins with an
    // empty option, 0 means no change and the real choices start at 1.
    engine::Dropdown* dropdown = Get<engine::Dropdown>(Row(row) + "/Dropdown");
    ASSERT_NE(dropdown, nullptr) << row;
    Tap(Row(row) + "/Dropdown");
    ASSERT_TRUE(dropdown->IsExpanded()) << row;
    // Checked before the index is used below. The items are read after the tap because they belong
    // to the open list.
    ASSERT_LT(option, static_cast<int>(dropdown->items().size())) << row;
    Tap(PathOf(*dropdown->items()[option]));
  }
  // Focuses the row's field, empties it and types the text, then Return.
  void Enter(const char* row, const std::string& text) {
    Tap(Row(row) + "/Field");
    // Puts the caret behind the last character, so that one Backspace for each character empties
    // the field wherever the tap had placed it.
    Key(engine::KeyCode::End);
    // The length is taken once, before deleting starts, since the text shrinks with each key. It
    // counts bytes, which equal characters for the digits, signs and dots used here.
    const std::size_t length = Get<engine::InputField>(Row(row) + "/Field")->text().size();
    for (std::size_t i = 0; i < length; ++i) Key(engine::KeyCode::Backspace);
    // An empty text skips the typing, which is how a test leaves a field blank.
    if (!text.empty()) Type(text);
    Key(engine::KeyCode::Return);
  }
  Color NameColor(const char* row) { return Get<engine::TextLabel>(Row(row) + "/Name")->color; }
  bool CancelShown(const char* row) { return Shown(Row(row) + "/Cancel Button"); }
  bool SaveEnabled() { return Get<engine::Button>(Row("Save Changes Button"))->interactable; }
  std::vector<std::string> OptionTexts(const char* row) {
    std::vector<std::string> texts;
    for (const auto& option : Get<engine::Dropdown>(Row(row) + "/Dropdown")->options) texts.push_back(option.text);
    return texts;
  }
  // Frames until the scene has reloaded (a new game manager) and the launch screen is back.
  void UntilReloaded() {
    // By instance id: a new manager may well take the old one's freed memory.
    auto managerId = [] { return GameManager::Instance ? GameManager::Instance->GetInstanceID() : 0; };
    // Call this soon after the tap that starts the reload, while the old manager is still there.
    // If the new one were already in place, its id would be taken as the old one and the wait
    // would run out after 600 frames.
    const int before = managerId();
    for (int i = 0; i < 600 && managerId() == before; ++i) Frames(1);
    ASSERT_NE(managerId(), before) << "the scene did not reload";
    // An id of 0, read while no manager exists, also ends the loop above. These frames give the
    // new scene time to come up before a test looks at it.
    Frames(60);
  }
  game::PlayerSavesData FileRecord() {
    std::optional<game::PlayerSavesData> saved = game::SaveSystem::LoadPlayer();
    // EXPECT and not ASSERT, because an ASSERT cannot be used in a function that returns a value.
    // The default record returned on failure lets the caller go on without reading an empty
    // optional.
    EXPECT_TRUE(saved);
    return saved.value_or(game::PlayerSavesData{});
  }

  // Shared with the world's input, which reads the events queued here. A test that builds a new
  // app must make and add a new script as well.
  std::shared_ptr<engine::ScriptedInput> script_;
};

// Adds up the valueChanged listeners of whichever widget types the row contains. Each row has one
// widget, so the sum is 1 while the panel listens to it and 0 after closing.
std::size_t WidgetListeners(engine::GameObject& row) {
  std::size_t count = 0;
  if (auto* d = row.GetComponentInChildren<engine::Dropdown>(true)) count += d->valueChanged.listenerCount();
  if (auto* f = row.GetComponentInChildren<engine::InputField>(true)) count += f->valueChanged.listenerCount();
  if (auto* t = row.GetComponentInChildren<engine::Toggle>(true)) count += t->valueChanged.listenerCount();
  return count;
}

TEST_F(DebugPanelTest, TheCornerButtonOpensThePanelAndClosingLeavesNoListenersBehind) {
  Boot();
  ASSERT_TRUE(Shown(std::string(MENU) + "/Debug Button"));
  EXPECT_FALSE(Shown(PANEL)) << "the panel starts closed";
  // Screen y grows upwards, so on a screen 1920 high a y above 1770 together with an x below 150
  // means the top-left corner.
  const Vector2 corner = *engine::EventSystem::ScreenPointOf(*At(std::string(MENU) + "/Debug Button"));
  EXPECT_LT(corner.x, 150);
  EXPECT_GT(corner.y, 1920 - 150) << "the button sits in the top-left corner";

  const std::vector<const char*> rows = {"Level",    "Color Scheme", "Keys",          "Control Type",
                                         "Currency", "Speed",        "Creatives Hand"};
  // The second round shows that opening registers afresh: a listener left over from the first
  // would make the count 2, and a missing registration would make it 0.
  for (int round = 0; round < 2; ++round) {
    Open();
    ASSERT_TRUE(Shown(PANEL));
    UI_DebugMenu* panel = UI_DebugMenu::Instance.get();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->DebugMenuComponents.size(), rows.size());
    EXPECT_FALSE(SaveEnabled()) << "nothing to save right after opening";
    for (const char* row : rows) {
      EXPECT_EQ(WidgetListeners(*At(Row(row))), 1u) << row << ", round " << round;
      EXPECT_EQ(Get<engine::Button>(Row(row) + "/Cancel Button")->clicked.listenerCount(), 1u) << row;
      EXPECT_EQ(NameColor(row), GRAY) << row;
      EXPECT_FALSE(CancelShown(row)) << row;
    }
    Tap(Row("Close Button"));
    EXPECT_FALSE(Shown(PANEL));
    for (const char* row : rows) {
      EXPECT_EQ(WidgetListeners(*At(Row(row))), 0u) << row;
      EXPECT_EQ(Get<engine::Button>(Row(row) + "/Cancel Button")->clicked.listenerCount(), 0u) << row;
    }
  }

  // The backquote key stands for the buttons.
  Key(engine::KeyCode::BackQuote);
  EXPECT_TRUE(Shown(PANEL));
  Key(engine::KeyCode::BackQuote);
  EXPECT_FALSE(Shown(PANEL));
}

TEST_F(DebugPanelTest, ThePanelIsLaidOutInRowsOfNameWidgetAndCancel) {
  Boot();
  Open();
  struct Expected {
    const char* row;
    const char* name;
  };
  // Starts at the top edge and takes each row's height in turn, so every name has to lie lower
  // than the one before it.
  float above = 1920;
  for (const Expected& e : {Expected{"Level", "Level"}, Expected{"Color Scheme", "Colours"},
                            Expected{"Keys", "Keys"}, Expected{"Control Type", "Controls"},
                            Expected{"Currency", "Currency"}, Expected{"Speed", "Walk speed"},
                            Expected{"Creatives Hand", "Demo hand"}}) {
    EXPECT_EQ(Get<engine::TextLabel>(Row(e.row) + "/Name")->text, e.name);
    const Vector2 name = *engine::EventSystem::ScreenPointOf(*At(Row(e.row) + "/Name"));
    EXPECT_LT(name.y, above) << e.row << " lies below the row before";
    above = name.y;
    EXPECT_GT(name.y, 300) << e.row << " clears the buttons at the bottom";
    EXPECT_LT(name.x, 540) << e.row << ": the name on the left";
  }
  EXPECT_EQ(Get<engine::TextLabel>(Row("Save Changes Button") + "/Caption")->text, "SAVE CHANGES");
  EXPECT_EQ(Get<engine::TextLabel>(Row("Reset Button") + "/Caption")->text, "RESET PROGRESS");
  EXPECT_EQ(Get<engine::TextLabel>(Row("Currency") + "/Field/Placeholder")->text, "no change");
  EXPECT_TRUE(Shown(Row("Currency") + "/Field/Placeholder")) << "the currency field opens empty";
  EXPECT_EQ(Get<engine::InputField>(Row("Speed") + "/Field")->text(), "8") << "the speed opens on the setting";
  EXPECT_FALSE(Get<engine::Toggle>(Row("Creatives Hand") + "/Toggle")->isOn());
}

TEST_F(DebugPanelTest, EachDropdownOffersItsOptionsAndOpensOnItsDefault) {
  Boot();
  // Set before opening and to the second type, so the dropdown must read the current setting to
  // open at 1; opening on its first option would give 0.
  settings_->controlType = game::GameplaySettings::ControlType::Type2;
  Open();
  EXPECT_THAT(OptionTexts("Level"), ElementsAre("", "Level 01", "Level 02", "Level 03", "Level 04",
                                                "Level 05", "Bonus 01", "Bonus 02"));
  EXPECT_THAT(OptionTexts("Keys"), ElementsAre("", "0", "1", "2", "3", "4", "5"));
  EXPECT_THAT(OptionTexts("Control Type"), ElementsAre("Type1", "Type2")) << "no empty option";
  const auto& colours = Get<engine::Dropdown>(Row("Color Scheme") + "/Dropdown")->options;
  // One swatch for each preset plus the empty option in front, so option i shows preset i - 1.
  ASSERT_EQ(colours.size(), settings_->sceneColors.size() + 1);
  EXPECT_FALSE(colours[0].image) << "option 0: no change, no swatch";
  for (std::size_t i = 1; i < colours.size(); ++i) {
    EXPECT_EQ(colours[i].text, "");
    ASSERT_TRUE(colours[i].image);
    EXPECT_EQ(colours[i].image->width, 1);
    // One element at a width of 1 means the swatch is a single pixel in the preset's world colour.
    EXPECT_THAT(colours[i].image->pixels, ElementsAre(settings_->sceneColors[i - 1].world));
  }
  for (const char* row : {"Level", "Color Scheme", "Keys"}) {
    EXPECT_EQ(Get<engine::Dropdown>(Row(row) + "/Dropdown")->value(), 0) << row;
  }
  EXPECT_EQ(Get<engine::Dropdown>(Row("Control Type") + "/Dropdown")->value(), 1) << "on the current type";
  EXPECT_EQ(Get<engine::TextLabel>(Row("Control Type") + "/Dropdown/Label")->text, "Type2");

  // The open list shows the options where the player can reach them.
  Tap(Row("Level") + "/Dropdown");
  auto* level = Get<engine::Dropdown>(Row("Level") + "/Dropdown");
  // Eight items: the empty one, five main levels and two bonus levels. Item 3 is therefore "Level
  // 03", and the bonus levels are 6 and 7.
  ASSERT_EQ(level->items().size(), 8u);
  const Vector2 last = *engine::EventSystem::ScreenPointOf(*level->items().back());
  EXPECT_GT(last.y, 0);
  EXPECT_EQ(level->items()[3]->transform().Find("Label")->gameObject().GetComponent<engine::TextLabel>()->text,
            "Level 03");
  // The colour list shows swatches.
  Tap(Row("Keys") + "/Name");  // a tap outside closes the list
  EXPECT_FALSE(level->IsExpanded());
  Tap(Row("Color Scheme") + "/Dropdown");
  auto* colour = Get<engine::Dropdown>(Row("Color Scheme") + "/Dropdown");
  ASSERT_EQ(colour->items().size(), 6u);
  // Compares pointers: the open list has to show the very image held by the option, not another
  // one of the same colour.
  EXPECT_EQ(colour->items()[2]->transform().Find("Swatch")->gameObject().GetComponent<engine::Image>()->sprite.get(),
            colours[2].image.get());
}

// Save depends on all the rows together. With two rows changed, cancelling one must leave the
// button enabled, and only cancelling the second may disable it.
TEST_F(DebugPanelTest, AChangeTurnsItsNameGreenAndEnablesSaveUntilItIsUndone) {
  Boot();
  Open();
  Choose("Level", 3);
  EXPECT_EQ(NameColor("Level"), GREEN);
  EXPECT_TRUE(CancelShown("Level"));
  EXPECT_TRUE(SaveEnabled());
  Tap(Row("Creatives Hand") + "/Toggle");
  EXPECT_EQ(NameColor("Creatives Hand"), GREEN);

  Tap(Row("Level") + "/Cancel Button");
  EXPECT_EQ(NameColor("Level"), GRAY);
  EXPECT_FALSE(CancelShown("Level"));
  EXPECT_EQ(Get<engine::Dropdown>(Row("Level") + "/Dropdown")->value(), 0);
  EXPECT_TRUE(SaveEnabled()) << "the toggle still holds a change";
  Tap(Row("Creatives Hand") + "/Cancel Button");
  EXPECT_FALSE(Get<engine::Toggle>(Row("Creatives Hand") + "/Toggle")->isOn());
  EXPECT_FALSE(SaveEnabled());

  // Back to the default by hand is the same as cancelling.
  struct Undo {
    const char* row;
    int option;
    int back;
  };
  // Going back means option 0 in each case: the empty option for keys and colours, and Type1, the
  // type in force here, for the controls.
  for (const Undo& u : {Undo{"Keys", 2, 0}, Undo{"Color Scheme", 1, 0}, Undo{"Control Type", 1, 0}}) {
    Choose(u.row, u.option);
    EXPECT_TRUE(SaveEnabled()) << u.row;
    Choose(u.row, u.back);
    EXPECT_EQ(NameColor(u.row), GRAY) << u.row;
    EXPECT_FALSE(CancelShown(u.row)) << u.row;
    EXPECT_FALSE(SaveEnabled()) << u.row;
  }
  Enter("Speed", "9.5");
  EXPECT_TRUE(SaveEnabled());
  Enter("Speed", "8");
  EXPECT_FALSE(SaveEnabled()) << "the same text typed back is no change";
  EXPECT_EQ(NameColor("Speed"), GRAY);
}

TEST_F(DebugPanelTest, SavingWritesEachControlsFieldAndReloads) {
  struct Case {
    const char* name;
    const char* row;
    int option;
    std::function<void(const game::PlayerSavesData&, const game::GameplaySettings&)> check;
  };
  // Option numbers shift by one where the list begins with the empty option: level 3 is stored as
  // index 2 with two levels completed, colour 1 as preset 0, and keys 3 as two keys. Control Type
  // has no empty option, so 1 is Type2, and it is checked in the settings, not in the save record.
  const std::vector<Case> cases = {
      {"MainLevel", "Level", 3,
       [](const auto& s, const auto&) {
         EXPECT_EQ(s.Completed_Standard_Levels_Count, 2);
         EXPECT_EQ(s.Current_Level_Index, 2);
       }},
      {"FirstBonus", "Level", 6,
       [](const auto& s, const auto& g) {
         EXPECT_EQ(s.Completed_Bonus_Levels_Count, 0);
         // A bonus level comes up once this counter reaches bonusLevelEvery, so choosing one fills
         // the counter as well as setting which bonus level is next.
         EXPECT_EQ(s.Standard_Levels_Completed_After_Bonus, g.bonusLevelEvery);
       }},
      {"SecondBonus", "Level", 7, [](const auto& s, const auto&) { EXPECT_EQ(s.Completed_Bonus_Levels_Count, 1); }},
      {"Colour", "Color Scheme", 1, [](const auto& s, const auto&) { EXPECT_EQ(s.Current_Color_Preset_Index, 0); }},
      {"Keys", "Keys", 3, [](const auto& s, const auto&) { EXPECT_EQ(s.Collected_Keys, 2); }},
      {"ControlType", "Control Type", 1,
       [](const auto&, const auto& g) { EXPECT_EQ(g.controlType, game::GameplaySettings::ControlType::Type2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case on a game of its own, from the same earlier progress.
    app_.reset();
    // The analytics client is shared and not a member of the app, so replacing the app does not
    // replace it and it is reset by hand for each case.
    engine::AnalyticsClient::Shared().ResetForTests();
    game::GameAppOptions options;
    options.assetsFolder = PIANOPATH_ASSETS_DIR;
    // All cases use the same folder; the save written further down replaces the one the previous
    // case left.
    options.dataFolder = data_.Path();
    options.seed = 3;
    app_ = std::make_unique<game::GameApp>(options);
    script_ = std::make_shared<engine::ScriptedInput>();
    // The input source and the settings pointer belonged to the app just destroyed, so both are
    // taken again from the new one.
    world().input.AddSource(script_);
    settings_ = app_->assets().Load<game::GameplaySettings>("settings/gameplay.asset.json");
    game::PlayerSavesData before = game::PlayerSavesData::CreateNewSavesData();
    // Starting values that differ from the expected results, so a save that wrote nothing would
    // show: the completed count must go from 1 to 2 for the main level, and the bonus counter from
    // 1 to 3 for the first bonus level.
    before.Completed_Standard_Levels_Count = 1;
    before.Current_Level_Index = 1;
    before.Standard_Levels_Completed_After_Bonus = 1;
    before.Currency_Amount = 40;
    SaveFirst(before);
    Boot();
    Open();
    Choose(c.row, c.option);
    Tap(Row("Save Changes Button"));
    EXPECT_FALSE(Shown(PANEL)) << "saving closes the panel";
    // Read before waiting for the reload, so the check sees what the save itself wrote and not
    // what the restarted scene may store.
    const game::PlayerSavesData written = FileRecord();
    c.check(written, *settings_);
    EXPECT_EQ(written.Currency_Amount, 40) << "nothing else changes";
    // Lets the reload finish before the next case destroys the app.
    UntilReloaded();
  }
}

// Follows one save all the way round: the file, the record in memory, the level that is loaded and
// the currency label on the launch screen must agree after the reload.
TEST_F(DebugPanelTest, SavingReloadsIntoTheChosenLevelWithTheTypedCurrency) {
  Boot();
  Open();
  Choose("Level", 3);
  Enter("Currency", "250");
  EXPECT_EQ(NameColor("Currency"), GREEN);
  Tap(Row("Save Changes Button"));
  UntilReloaded();
  EXPECT_EQ(manager().currentLevelProperties().Name, "Level 03");
  EXPECT_EQ(manager().currentLevelProperties().Current_Level_Number, 3);
  EXPECT_EQ(GameManager::playerSavesData->Currency_Amount, 250);
  EXPECT_EQ(FileRecord().Currency_Amount, 250);
  EXPECT_EQ(game::UIManager::Instance->ui_LaunchScreen->currencyLabel()->text, "250 <sprite=0>");
  EXPECT_FALSE(Shown(PANEL));
}

TEST_F(DebugPanelTest, AMainLevelChoiceWritesOnlyTheCountersWhateverComesNext) {
  game::PlayerSavesData before = game::PlayerSavesData::CreateNewSavesData();
  // Seven completed levels is more than the five that exist, which puts the player in the phase
  // where levels come from the random list.
  before.Completed_Standard_Levels_Count = 7;
  before.Get_Level_From_Random_List = true;
  before.Standard_Levels_Completed_After_Bonus = 3;  // a bonus level is due
  SaveFirst(before);
  Boot();
  EXPECT_EQ(manager().currentLevelProperties().Type, game::LoadedLevelProperties::LevelType::Bonus);
  Open();
  Choose("Level", 2);
  Tap(Row("Save Changes Button"));
  const game::PlayerSavesData written = FileRecord();
  EXPECT_EQ(written.Completed_Standard_Levels_Count, 1);
  EXPECT_EQ(written.Current_Level_Index, 1);
  EXPECT_TRUE(written.Get_Level_From_Random_List) << "the random list stays in use";
  EXPECT_EQ(written.Standard_Levels_Completed_After_Bonus, 3) << "the bonus level stays due";
  UntilReloaded();
  // The counter is still 3, so the reload lands on the due bonus level and not on the chosen Level
  // 02.
  EXPECT_EQ(manager().currentLevelProperties().Type, game::LoadedLevelProperties::LevelType::Bonus);
}

TEST_F(DebugPanelTest, ResetStartsAtLevelOneFromANewRecord) {
  game::PlayerSavesData before = game::PlayerSavesData::CreateNewSavesData();
  before.Completed_Standard_Levels_Count = 3;
  // The index counts from 0, so 3 starts the game on "Level 04".
  before.Current_Level_Index = 3;
  before.Currency_Amount = 900;
  SaveFirst(before);
  Boot();
  EXPECT_EQ(manager().currentLevelProperties().Name, "Level 04");
  Open();
  Choose("Keys", 4);  // an edit that reset throws away
  // Opened after the boot and the edit, so the count covers the reset alone. The message is
  // matched exactly as it is spelled in the log call.
  engine::LogCapture log;
  Tap(Row("Reset Button"));
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "SAVE FILE SUCCESFULLY DELETED!"), 1);
  EXPECT_FALSE(Shown(PANEL));
  // Reset deletes the file and leaves the loaded record as it was. The new record appears with the
  // reload, which is why the zeros are checked only after waiting.
  EXPECT_EQ(GameManager::playerSavesData->Currency_Amount, 900) << "the record in memory is left alone";
  UntilReloaded();
  EXPECT_EQ(manager().currentLevelProperties().Name, "Level 01");
  EXPECT_EQ(manager().currentLevelProperties().Current_Level_Number, 1);
  const game::PlayerSavesData fresh = FileRecord();
  EXPECT_EQ(fresh.Currency_Amount, 0);
  EXPECT_EQ(fresh.Completed_Standard_Levels_Count, 0);
  EXPECT_EQ(fresh.Collected_Keys, 0);
}

TEST_F(DebugPanelTest, TextThatIsNotANumberIsMarkedInvalidAndNeverSaved) {
  Boot();
  struct Bad {
    const char* row;
    const char* text;
  };
  Open();
  // Currency rejects a sign without digits and a value too large for an int. Speed must be a
  // number above zero, so "0" and "-2" fail, and so does an empty field. An empty currency field,
  // by contrast, simply means no change.
  for (const Bad& bad : {Bad{"Currency", "-"}, Bad{"Currency", "99999999999"}, Bad{"Speed", "0"},
                         Bad{"Speed", "."}, Bad{"Speed", "-2"}, Bad{"Speed", ""}}) {
    Enter(bad.row, bad.text);
    EXPECT_EQ(NameColor(bad.row), UI_DebugMenu::INVALID_COLOR) << bad.row << " " << bad.text;
    EXPECT_TRUE(CancelShown(bad.row)) << bad.row << " " << bad.text;
    EXPECT_FALSE(SaveEnabled()) << bad.row << " " << bad.text;
  }
  Enter("Currency", "12");
  EXPECT_EQ(NameColor("Currency"), GREEN) << "a good number after a bad one";
  // One more than the largest 32-bit int, 2147483647. It follows a good value, so the row must
  // drop from valid back to invalid.
  Enter("Currency", "2147483648");
  EXPECT_FALSE(SaveEnabled()) << "past the int range";
  // The currency and speed rows are still invalid at this point. Save becomes available through
  // the keys row, and saving has to skip the other two; keys option 2 stands for one key.
  Choose("Keys", 2);  // a good change elsewhere, so save can be pressed
  Tap(Row("Save Changes Button"));
  EXPECT_EQ(FileRecord().Currency_Amount, 0) << "the bad text is kept out";
  EXPECT_EQ(FileRecord().Collected_Keys, 1);
  EXPECT_EQ(settings_->mainPlayerMovingSpeed, 8.0f) << "the bad speed is kept out";

  // Calls the parsers directly for forms that are accepted: a negative currency, and a speed that
  // ends in a dot. 7.25 and 5 are exact in binary, so comparing with EXPECT_EQ holds.
  EXPECT_EQ(game::UI_DebugInputField::ReadCurrency("-42"), -42);
  EXPECT_EQ(game::UI_DebugInputField::ReadSpeed("7.25"), 7.25f);
  EXPECT_EQ(game::UI_DebugInputField::ReadSpeed("5."), 5.0f);
}

TEST_F(DebugPanelTest, ClosingWithoutSavingLeavesTheRecordAndTheSettingsAlone) {
  Boot();
  // Read after the boot, which has already written a record for a new player, so there is a file
  // to compare with later.
  const game::PlayerSavesData saved = FileRecord();
  Open();
  Choose("Level", 4);
  Choose("Control Type", 1);
  Enter("Speed", "3.5");
  Tap(Row("Creatives Hand") + "/Toggle");
  Tap(Row("Close Button"));
  EXPECT_EQ(FileRecord(), saved);
  EXPECT_EQ(*GameManager::playerSavesData, saved);
  EXPECT_EQ(settings_->mainPlayerMovingSpeed, 8.0f);
  EXPECT_EQ(settings_->controlType, game::GameplaySettings::ControlType::Type1);
  EXPECT_FALSE(game::UIManager::Instance->showCreativesHand);
  // Opening again must fill the widgets from the untouched values and not bring back the abandoned
  // edits.
  Open();
  EXPECT_EQ(Get<engine::Dropdown>(Row("Level") + "/Dropdown")->value(), 0) << "reopened unchanged";
  EXPECT_EQ(Get<engine::InputField>(Row("Speed") + "/Field")->text(), "8");
}

TEST_F(DebugPanelTest, SpeedAndHandEditsLastInMemoryForTheRun) {
  Boot();
  Open();
  Enter("Speed", "6.5");
  Tap(Row("Creatives Hand") + "/Toggle");
  Tap(Row("Save Changes Button"));
  // Checking after the reload shows that both edits outlast the scene; the reopened panel must
  // then start from them.
  UntilReloaded();
  EXPECT_EQ(settings_->mainPlayerMovingSpeed, 6.5f);
  EXPECT_TRUE(game::UIManager::Instance->showCreativesHand);
  Open();
  EXPECT_EQ(Get<engine::InputField>(Row("Speed") + "/Field")->text(), "6.5");
  EXPECT_TRUE(Get<engine::Toggle>(Row("Creatives Hand") + "/Toggle")->isOn());
}

TEST_F(DebugPanelTest, TheFrameRateLabelShowsASmoothedRealRate) {
  Boot();
  auto* fps = Get<game::UI_DebugFPS>(std::string(MENU) + "/FPS");
  ASSERT_NE(fps, nullptr);
  ASSERT_TRUE(Shown(std::string(MENU) + "/FPS"));
  auto* label = Get<engine::TextLabel>(std::string(MENU) + "/FPS");
  // From a fresh average: the first frame shows ten times the rate.
  fps->deltaTime = 0;
  // If the label used scaled time, the first frame would count as 1/120 s and read 1200.
  world().time.timeScale = 0.5f;  // real time counts, not game time
  world().Step(1.0f / 60);
  EXPECT_EQ(label->text, "600 fps");
  // After this many steps the share left over from the start is about 0.9 to the power 101, too
  // small to change the rounded 60.
  for (int i = 0; i < 100; ++i) world().Step(1.0f / 60);
  EXPECT_EQ(label->text, "60 fps");
  // A jump to 30 frames a second moves the average a tenth of the way each frame.
  world().Step(1.0f / 30);
  EXPECT_NEAR(fps->deltaTime, 1.0f / 60 + (1.0f / 30 - 1.0f / 60) * 0.1f, 1e-6f);
  // The average is now 1/60 + 1/600, about 0.01833 s, which is 54.5 frames a second and rounds to
  // 55.
  EXPECT_EQ(label->text, "55 fps");
  for (int i = 0; i < 100; ++i) world().Step(1.0f / 30);
  EXPECT_EQ(label->text, "30 fps");
  label->text = "typed over";
  // The computed text is the same as in the frame before, so this fails if the label is written
  // only when the rate changes.
  world().Step(1.0f / 30);
  EXPECT_EQ(label->text, "30 fps") << "a steady rate still takes its label back";
}

TEST_F(DebugPanelTest, KeyCRaisesTheListenersEventAndACopyFromAReloadRemovesItself) {
  Boot();
  // Kept as a raw pointer across the reload below, which works because the first instance is the
  // one that survives.
  game::ScreenshoterInput* keys = game::ScreenshoterInput::Instance.get();
  ASSERT_NE(keys, nullptr);
  ASSERT_TRUE(keys->keyDownEvent);
  int heard = 0;
  keys->keyDownEvent->AddListener([&] { ++heard; });
  {
    // The capture covers the key press alone, so the count of one warning below is not mixed with
    // messages from the boot or the reload.
    engine::LogCapture log;
    Key(engine::KeyCode::C);
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(log.Contains("screenshot (key C): a headless run draws nothing to capture")) << "said once, no crash";
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning), 1);
  }
  Frames(3);
  EXPECT_EQ(heard, 1) << "once per press";

  // A reload brings a second listener, which goes.
  Open();
  Tap(Row("Reset Button"));
  UntilReloaded();
  EXPECT_EQ(game::ScreenshoterInput::Instance.get(), keys);
  std::vector<game::ScreenshoterInput*> all;
  world().FindObjectsOfType(all, true);
  // Exactly one listener may remain in the world, and it must be the first, since that is the one
  // the test's callback was added to.
  EXPECT_THAT(all, ElementsAre(keys));
  Key(engine::KeyCode::C);
  EXPECT_EQ(heard, 2) << "the first keeps its listeners";
}

}  // namespace
