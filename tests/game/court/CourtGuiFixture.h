#pragma once
// The court GUIs' road: the court command fixture (script, hub units, fade,
// filters, effects, the bubble's and the banner's layouts) with the
// entrances' layouts under both language names, and a helper that writes
// demo timelines whose scene control raises its events at given frames.
#include <string>
#include <vector>

#include "game/character/uSceneCtrl.h"
#include "game/framework/sAppUnit.h"
#include "tests/game/script/CourtScriptFixture.h"
#include "tools/builders/CourtDemoFiles.h"
#include "tools/builders/ScriptFixture.h"

namespace kxtest {

class CourtGuiFixture : public CourtScriptFixture {
 protected:
  static constexpr u32 kBubbleFrames = CourtDemoFiles::kBubbleFrames;  // the system files' bubble
  static constexpr u32 kSignFrames = 8;

  Systems systems() const override { return {.fade = true, .effect = true}; }
  std::vector<Case> makeCases() override { return {}; }

  void writeFiles() override {
    CourtScriptFixture::writeFiles();
    // The bubble's and the banner's layouts come with the system files.
    for (const char* lang : {"jpn", "eng"}) {
      const std::string l = lang;
      ASSERT_TRUE(ScriptFixture::writeLayout(native, "UI\\1_ig\\16_court_in\\court_in_" + l,
                                             CourtDemoFiles::courtInLayout(kSignFrames)));
      ASSERT_TRUE(ScriptFixture::writeLayout(native, "UI\\3_mg\\36_sce3event\\sce3_court_in_" + l,
                                             CourtDemoFiles::courtInLayout(kSignFrames)));
    }
  }

  // A timeline at a resource path ("scene\demo\demo002_eng") of `frames`
  // frames raising the events.
  bool writeTimeline(const std::string& path, u32 frames, const std::vector<CourtDemoFiles::TimelineEvent>& events) {
    std::string file = path;
    for (char& c : file)
      if (c == '\\') c = '/';
    return writeNative(file + ".sdl",
                       CourtDemoFiles::demoTimeline(uSceneCtrl::DTI.getId(), frames, events, sAppUnit::LINE_LAYOUT));
  }
};

}  // namespace kxtest
