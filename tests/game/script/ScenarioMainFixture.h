#pragma once
// The game's main system on its game thread with the scenario's script
// files: script tables for every scenario (five rows each, scene values
// 0, 140, 170, 150, 256), the script player's layout and font, and the
// main script "sce00" of scenario 0 row 0 and "none" of the other rows, in the main system's language. The story starts through the
// area system as the title starts it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "engine/core/NativeFileSystem.h"
#include "game/framework/sAppArea.h"
#include "game/framework/sAppGUI.h"
#include "game/framework/sAppUnit.h"
#include "game/menu/sAppSaveData.h"
#include "game/script/aScenario.h"
#include "game/script/aScenarioPreJump.h"
#include "game/script/sScenario.h"
#include "tests/support/GameMainFixture.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/builders/AppParamTables.h"
#include "tools/builders/ScriptFixture.h"
#include "tests/game/framework/GameSoundFiles.h"

namespace kxtest {

class ScenarioMainTest : public GameMainTest {
 public:
  static constexpr u32 kSceneValues[5] = {0, 140, 170, 150, 256};

 protected:
  void SetUp() override {
    nativeSetResourceRoot(mRoot.path().c_str());
    const std::string native = mRoot.path() + "/nativeIOS";
    for (u32 type = 0; type < cScenarioParam::SCENARIO_NUM; ++type) {
      AppParamTables::Rows rows;
      for (u32 i = 0; i < 5; ++i)
        rows.push_back({{"script", i == 0 && type == 0 ? "sce00" : "none"},
                        {"chapter", "0"},
                        {"scene", std::to_string(kSceneValues[i])}});
      ASSERT_TRUE(AppParamTables::writeFile(native, ScriptFixture::scriptTableName(type), rows));
    }
    ASSERT_TRUE(ScriptFixture::writeFont(native));
    ASSERT_TRUE(ScriptFixture::writePlayerLayout(native, "eng", ScriptFixture::playerLayout(false)));
    ScriptFixture script("sce00");
    script.label("start").text("Hello").page().text("Bye");
    ASSERT_TRUE(script.writeScript(native, "eng"));
    // The other rows' script, so that a start at any row has a story.
    ScriptFixture other("none");
    other.label("start").text("Other").page();
    ASSERT_TRUE(other.writeScript(native, "eng"));
    // Every SE kind has a request table, so the scenario's loads and
    // releases of kinds take.
    kxtest::GameSoundFiles sounds;
    sounds.seKinds = kxtest::GameSoundFiles::allKinds();
    ASSERT_TRUE(sounds.write([&](const std::string& path, const std::string& bytes) { return mRoot.write(path, bytes); }));
    GameMainTest::SetUp();
    if (IsSkipped()) return;
    onGame([&] { mpMain->getGUI()->loadFont(0, ScriptFixture::kFontPath); });
  }

  void onGame(const std::function<void()>& job) { mpGame->run(job); }
  sAppSaveData* save() const { return mpMain->getSavedata(); }
  sScenario* scenario() const { return mpMain->getScenario(); }
  const KxDTI* current() {
    const KxDTI* dti = nullptr;
    onGame([&] {
      if (const cArea* a = mpMain->getArea()->getCurrentArea()) dti = a->getDTI();
    });
    return dti;
  }
  // The started scenario area's step after the frame; -1 while another
  // screen runs or the scenario area waits for its start.
  s32 step() {
    s32 s = -1;
    onGame([&] {
      if (auto* a = kxCast<aScenario>(mpMain->getArea()->getCurrentArea()); a && a->isInit()) s = a->getStep();
    });
    return s;
  }
  // Asks for a start of this kind at a target, as the title does.
  void requestStart(u32 kind, s32 scenarioNo, s32 chapterNo, s32 sceneNo, const KxDTI* area) {
    onGame([&] {
      save()->mStartRequest = kind;
      save()->mStartScenarioNo = scenarioNo;
      save()->mStartChapterNo = chapterNo;
      save()->mStartSceneNo = sceneNo;
      mpMain->getArea()->changeArea(area);
    });
  }
  // Frames until the scenario area runs its story (or has left it); the steps seen after
  // each frame from its start on.
  // Before the scenario area starts, the pre-jump screen waits for the
  // storage thread's delete: once its frames run out, the clock (20 s)
  // bounds that wait, as a loaded machine needs. The area then has `limit`
  // frames of its own.
  std::vector<s32> runToStory(int limit = 60) {
    std::vector<s32> steps;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int waited = 0, ran = 0; ran < limit;) {
      if (!steps.empty()) {
        ++ran;
      } else if (waited++ >= limit) {
        if (std::chrono::steady_clock::now() >= deadline) break;
        nativeSleep(1);
      }
      waitForLoads();
      frame();
      const s32 s = step();
      if (s >= 0) steps.push_back(s);
      if (s == aScenario::STEP_RUN || s == aScenario::STEP_LEAVE) break;
    }
    return steps;
  }

  KxTestFileRoot mRoot;
};

}  // namespace kxtest
