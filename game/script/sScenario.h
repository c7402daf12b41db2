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

 private:
  cScenarioParam mParam;
  static std::atomic<sScenario*> spInstance;
};
