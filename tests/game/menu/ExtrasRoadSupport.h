#pragma once
// The extras' screens as the player reaches them: the harness on the game's
// own first screen over the title's bundle files, the common back button's
// and the given ones; the start-up check and the logo, during
// which the system block is prepared and saved, then the title.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/framework/sAppArea.h"
#include "game/menu/aScrnLogo.h"
#include "game/menu/aScrnTitleIOS.h"
#include "game/menu/sAppSaveData.h"
#include "platform/ios/NativeAppCloudStorage.h"
#include "tests/game/menu/TitleGUIRoadSupport.h"
#include "tests/support/ScenarioHarness.h"

namespace extrastest {

struct Start {
  std::vector<std::string> files;  // besides the title's
  bool shaders = false;
  // On the game thread while the logo shows: the system block to save.
  std::function<void(u8* block)> prepareSave;
  // Before the start: files over the bundle's.
  std::function<void()> prepareFiles;
};

// Fatal failures stop the caller's SetUp (call under ASSERT_NO_FATAL_FAILURE).
inline void startAtTitle(kxtest::ScenarioHarness& h, const Start& s) {
  std::vector<std::string> files = titletest::bundleFiles();
  for (const auto& more : {titletest::backButtonFiles(), s.files}) files.insert(files.end(), more.begin(), more.end());
  ASSERT_TRUE(h.addBundleFiles(files));
  if (s.shaders) {
    ASSERT_TRUE(h.addBundleShaders());
  }
  ASSERT_TRUE(titletest::copyBundleFile(h, "gui/font/kw2font.gfd", "UI/0_system/00_font/font00_eng.gfd"));
  if (s.prepareFiles) s.prepareFiles();
  NativeAppCloudStorage::getInstance()->clearAnswers();
  kxtest::ScenarioHarness::Options options;
  options.ownFirstScreen = true;
  ASSERT_TRUE(h.start(options));
  ASSERT_TRUE(h.waitUntil([] { return sAppArea::isCurrentArea(&aScrnLogo::DTI); }, 300));
  h.onGame([&] {
    sAppSaveData* save = sAppSaveData::get();
    if (s.prepareSave) s.prepareSave(save->getSystemBlock());
    save->saveSystem();
    save->commitSystemBlock();
  });
  ASSERT_TRUE(h.waitUntil([] { return sAppArea::isCurrentArea(&aScrnTitleIOS::DTI); }, 400));
}

}  // namespace extrastest
