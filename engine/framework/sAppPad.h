#pragma once
// The game's pad system: two button tables of 17 entries that turn the pad
// masks into per-entry on, trigger, release and repeat flags, which game
// code reads by entry number. The window's keyboard stands in for the
// decide and back buttons (entries 0 and 1).
#include "engine/framework/sPad.h"

class sAppPad : public sPad {
  KX_DECLARE_DTI(sAppPad)
 public:
  static constexpr u32 ENTRIES = 17;
  static constexpr u32 TABLES = 2;
  // The pad mask that turns each entry on.
  static constexpr u32 ENTRY_MASK[ENTRIES] = {
      0x2000,     0x4000,     0x1000,     0x2000,     0x4000, 0x8000,
      0x0100,     0x0200,     0x0001,     0x0008,     // further pad buttons
      0x10000000, 0x20000000, 0x40000000, 0x80000000,  // up, right, down, left
      0x01000000, 0x2000,     0x5008,                  // 16: A, Y or 0x0008
  };

  // One button table.
  class cPad : public KxObject {
    KX_DECLARE_DTI(cPad)
   public:
    void registerProperties(KxPropertyList* list) override;  // slot 4
    void update();
    void updateHoldTime(f32 deltaTime);

    bool isOn(u32 e) const { return e < ENTRIES && mOn[e]; }
    bool isTrigger(u32 e) const { return e < ENTRIES && mTrigger[e]; }
    bool isRelease(u32 e) const { return e < ENTRIES && mRelease[e]; }
    bool isRepeat(u32 e) const { return e < ENTRIES && mRepeat[e].repeat; }
    f32 getHoldTime() const { return mHoldTime; }

    sAppPad* mpOwner = nullptr;
    bool mEnable = true;  // follows the pad only while set

   private:
    struct Repeat {
      u32 held;  // the pad bit whose repeat the entry follows; 0 while off
      u8 repeat;
    };
    u8 mOn[ENTRIES] = {};
    u8 mTrigger[ENTRIES] = {};
    u8 mRelease[ENTRIES] = {};
    Repeat mRepeat[ENTRIES] = {};
    f32 mHoldTime = 0.0f;  // frames entry 14 has been held
  };

  sAppPad();

  // Its tables' entry first, then the base's: a lookup of "mPad" by name
  // finds the base's pad record.
  void registerProperties(KxPropertyList* list) override;  // slot 4
  void update() override;  // slot 7
  // Once, right after the main system created the systems: the game's pad
  // repeats after 240 ms and then every 80 ms.
  void setup();

  cPad& getTable(u32 i) { return mTable[i % TABLES]; }
  // Table 0 of the one pad system (the player's); null without one.
  static const cPad* getPlayerTable() {
    sAppPad* pad = kxCast<sAppPad>(sPad::get());
    return pad ? &pad->getTable(0) : nullptr;
  }

 private:
  cPad mTable[TABLES];
};
