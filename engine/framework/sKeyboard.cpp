/*
 * Turns the platform's held-key bits into per-frame masks: each update keeps the previous frame's
 * keys, reads the new ones, derives the changed, pressed and released bits a word at a time, then
 * steps every key's repeat against the main system's timer.
 */
#include "engine/framework/sKeyboard.h"

#include "engine/core/KxPropertyList.h"
#include "engine/framework/InputRepeat.h"
#include "engine/framework/sMain.h"
#include "platform/ios/NativeKeyboard.h"
#include "engine/core/KxSingleton.h"

KX_DEFINE_DTI(sKeyboard, cSystem, 0);

std::atomic<sKeyboard*> sKeyboard::spInstance{nullptr};

sKeyboard::sKeyboard() { spInstance.store(this, std::memory_order_release); }

sKeyboard::~sKeyboard() {
  kxReleaseInstance(spInstance, this);
}

void sKeyboard::registerProperties(KxPropertyList* list) {
  cSystem::registerProperties(list);
  list->addField<KX_PROP_U32>("mRepeatStartTime", this, &mRepeatStartTime, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_U32>("mRepeatTime", this, &mRepeatTime, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_BOOL>("mActive", this, &mActive, KX_PROP_NO_SAVE);
}

void sKeyboard::update() {
  // Must precede the read, which overwrites mOn; afterwards the two sets would match and no change
  // would show.
  mOld = mOn;
  native::keyboard::getState(mOn.word);  // the keys held in the window
  for (u32 w = 0; w < WORDS; ++w) {
    // Old 0110 and On 0011 give Chg 0101, Trg 0001 and Rel 0100.
    mChg.word[w] = mOn.word[w] ^ mOld.word[w];
    mTrg.word[w] = mChg.word[w] & mOn.word[w];
    mRel.word[w] = mChg.word[w] & mOld.word[w];
    mRep.word[w] = 0;
  }
  const sMain* main = sMain::get();
  // Without a main system every repeat step gets time 0.
  const u64 now = main ? main->getTimer() : 0;
  for (u32 k = 0; k < KEYS; ++k)
    if (inputRepeatStep(mOn.test(k), &mRepeatStamp[k], now, mRepeatStartTime, mRepeatTime)) mRep.set(k);
}
