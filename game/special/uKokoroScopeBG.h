#pragma once
// The emotion scope's animated background: one timeline of effect units for
// each phase of the scope, of which the one of `mIndex` shows while the
// background is shown and no movie animation plays.
#include "engine/framework/cUnitRef.h"
#include "engine/framework/uScheduler.h"
#include "game/framework/cSaveBlock.h"
#include "game/framework/uAppUnit.h"

class uKokoroScope;

class uKokoroScopeBG : public uAppUnit {
  KX_DECLARE_DTI(uKokoroScopeBG)
 public:
  static constexpr u32 TIMELINE_NUM = 2;
  static constexpr const char* TIMELINE_PATH[TIMELINE_NUM] = {"effect\\efc002\\Kokoro03", "effect\\efc002\\Kokoro_B"};
  static constexpr u64 TIMELINE_GROUPS = 0x20000;
  static constexpr u32 UNIT_DRAW_VIEW = 2;
  static constexpr u32 SAVE_SIZE = 16;

  uKokoroScopeBG() = default;

  // Keeps the scope and makes both timelines, hidden, their units made.
  void setOwner(uKokoroScope* scope);
  void setShown(bool shown);
  bool isShown() const { return mShown; }
  void moveSecond() override;  // slot 11
  void kill() override;        // slot 16

  void save(cSaveBlock& out) const;
  // A block whose index is not 0 or 1 is refused and changes nothing.
  bool load(const cSaveBlockView& in);

  uScheduler* getTimeline(u32 i) const { return i < TIMELINE_NUM ? mpTimeline[i].get() : nullptr; }
  uKokoroScope* getOwner() const { return mpScope.get(); }

  s32 mIndex = 0;  // the phase whose timeline shows
  bool mShown = false;

 private:
  void show(bool index);
  cUnitRef<uKokoroScope> mpScope;
  cUnitRef<uScheduler> mpTimeline[TIMELINE_NUM];
};
