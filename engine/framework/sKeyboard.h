#pragma once
// The keyboard system: the per-key state machine for 256 keys, fed each frame
// with the keys held in the platform's window (none headless).
#include <atomic>

#include "engine/framework/cSystem.h"

class sKeyboard : public cSystem {
  KX_DECLARE_DTI(sKeyboard)
 public:
  static constexpr u32 KEYS = 256;
  static constexpr u32 WORDS = KEYS / 32;

  // 256 bits: key k in word k / 32, bit k % 32.
  struct KeySet {
    u32 word[WORDS];
    bool test(u32 k) const { return k < KEYS && ((word[k / 32] >> (k % 32)) & 1); }
    void set(u32 k) {
      if (k < KEYS) word[k / 32] |= 1u << (k % 32);
    }
  };

  sKeyboard();
  ~sKeyboard() override;

  static sKeyboard* get() { return spInstance.load(std::memory_order_acquire); }

  void registerProperties(KxPropertyList* list) override;  // slot 4
  void update() override;  // slot 7

  const KeySet& getOn() const { return mOn; }
  const KeySet& getOld() const { return mOld; }
  const KeySet& getTrg() const { return mTrg; }
  const KeySet& getRel() const { return mRel; }
  const KeySet& getChg() const { return mChg; }
  const KeySet& getRep() const { return mRep; }

  u32 mRepeatStartTime = 500;
  u32 mRepeatTime = 100;
  bool mActive = true;  // carried for tools

 protected:
  KeySet mOn{}, mOld{}, mTrg{}, mRel{}, mChg{}, mRep{};
  u64 mRepeatStamp[KEYS] = {};

 private:
  static std::atomic<sKeyboard*> spInstance;
};
