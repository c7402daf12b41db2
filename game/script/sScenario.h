#pragma once
// The scenario: story position, the main script, the two script players and
// the message input.
// Not yet: all of it but the script tables; reset has no state to clear and
// the update does nothing.
#include <atomic>

#include "engine/framework/cSystem.h"
#include "game/script/cScenarioParam.h"

class sScenario : public cSystem {
  KX_DECLARE_DTI(sScenario)
 public:
  sScenario();
  ~sScenario() override;

  static sScenario* get() { return spInstance.load(std::memory_order_acquire); }

  // The scenario state back to its start values.
  void reset() override {}  // slot 6

  // The script tables.
  const char* getScriptInfo(u32 type, u32 index) const { return mParam.getScriptName(type, index); }
  u32 getScriptChapter(u32 type, u32 index) const { return mParam.getChapter(type, index); }
  u32 getScriptTableValue(u32 scenarioNo, u32 index) const { return mParam.getScene(scenarioNo, index); }
  static bool isValidScenarioNo(u32 n) { return cScenarioParam::isScenarioNo(n); }
  s32 findScriptIndex(u32 scenarioNo, u32 chapter, u32 scene) const {
    return mParam.findScriptIndex(scenarioNo, chapter, scene);
  }
  const cScenarioParam& getParam() const { return mParam; }

  // Whether the live scene stands on one of the backgrounds listed for
  // place-bound effects (4-7, 14-20, 24-26).
  bool isListedBg() const;
  static bool isListedBgNo(s32 bg) { return (bg >= 4 && bg <= 7) || (bg >= 14 && bg <= 20) || (bg >= 24 && bg <= 26); }

  bool mScreenQuake = true;  // the player's screen-quake option

 private:
  cScenarioParam mParam;
  static std::atomic<sScenario*> spInstance;
};
