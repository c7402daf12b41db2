#pragma once
// The GUI road over the game's unit hub and camera, with the game's GUI
// system and files taken from the built bundle.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "game/framework/sAppCamera.h"
#include "game/framework/sAppGUI.h"
#include "game/framework/sAppUnit.h"
#include "tests/engine/gui/GUIRoadTestSupport.h"

namespace kxtest {

class AppGUIRoadFixture : public GUIRoadFixtureOf<sAppUnit, sAppCamera> {
 protected:
  using GUIRoadFixtureOf::GUIRoadFixtureOf;

  // The fixture's GUI system replaced by the game's (its own font, English
  // everywhere), and `files` of the bundle's resource folder copied into
  // the fixture's root. Call from SetUp after the base's.
  template <class Files>
  void useGameGUI(const Files& files) {
    delete gui;
    auto* game = new sAppGUI;
    game->setUseSystemFont(false);
    for (u32 i = 0; i < sGUI::LANGUAGE_SETTINGS; ++i) game->setLanguageIdForProperty(1, i);
    gui = game;
    for (const char* f : files) {
      const std::string bytes = KxTestFileRoot::readFile(std::string(KX_BUNDLE_FOLDER) + "/nativeIOS/" + f);
      ASSERT_FALSE(bytes.empty()) << f;
      ASSERT_TRUE(root.write(std::string("nativeIOS/") + f, bytes)) << f;
    }
  }
};

}  // namespace kxtest
