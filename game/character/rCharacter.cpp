/*
 * Holds, fills, empties and writes one character resource. load() first resets the object, then
 * lets the serializer fill it, and accepts the result only when both the model and the motion list
 * are present; any failure resets it again, so a caller sees either a complete character or an
 * empty one. References to other resources go through hold(), which pairs each addRef with a
 * release. The motion array owns its entries, so repeats are removed before anything can delete
 * them.
 */
#include "game/character/rCharacter.h"

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"
#include "engine/framework/rScheduler.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"

KX_DEFINE_DTI(rCharacter, cResource, 0);
KX_DEFINE_DTI_NAMED(rCharacter::Motion, "rCharacter::Motion", KxObject, 0);
KX_DEFINE_DTI_NAMED(rCharacter::RotConstraint, "rCharacter::RotConstraint", KxObject, 0);

namespace {

// Takes a reference on `r` when it is an R, drops the old one.
template <class R>
void hold(R*& slot, cResource* r) {
  // The cast gives null for a resource of another class, so such a resource empties the slot just
  // as null does. The new reference is taken before the old one is released, in case the old
  // resource was all that kept the new one alive.
  R* next = kxCast<R>(r);
  if (next == slot) return;
  if (next) next->addRef();
  if (slot) slot->release();
  slot = next;
}

// A file may list one entry twice: later places are emptied, so that the
// owning array deletes it once.
void dropRepeats(KxArray& array) {
  // The length does not change, so the remaining entries keep their numbers: A, B, A becomes A, B,
  // null. An empty items[i] ends its inner loop at once.
  KxObject** items = array.data();
  for (u32 i = 0; i < array.length(); ++i)
    for (u32 j = i + 1; items[i] && j < array.length(); ++j)
      if (items[j] == items[i]) items[j] = nullptr;
}

}  // namespace

// ---------------------------------------------------------------- Motion

rCharacter::Motion::~Motion() { hold(mpScheduler, nullptr); }

void rCharacter::Motion::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_BOOL>("loop", this, &loop);
  // The scheduler goes through its setter and not as a plain field, so that a loaded reference is
  // counted by hold().
  if (KxProperty* p = list->newProperty())
    p->initAccessor("scheduler", this, "resource", &Motion::getScheduler, nullptr, &Motion::setScheduler, nullptr, 0);
}

void rCharacter::Motion::setScheduler(cResource* scheduler) { hold(mpScheduler, scheduler); }

// ---------------------------------------------------------------- RotConstraint

void rCharacter::RotConstraint::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U8>("mBaseNo", this, &mBaseNo);
  list->addField<KX_PROP_U8>("mNo", this, &mNo);
  list->addField<KX_PROP_VECTOR3>("mRotRatio", this, &mRotRatio);
}

// ---------------------------------------------------------------- rCharacter

rCharacter::rCharacter() {
  addAttr(0x2 | ATTR_NATIVE);
  mMotion.setAutoDelete(true);
  mMotion.setElementClass(&Motion::DTI);
  mMotion.reserve(64);
  // mPartsDisp has no initial value in the class, so it must be filled here.
  setPartsDispAll(1);
}

rCharacter::~rCharacter() { clearData(); }

void rCharacter::clearData() {
  // This must come before deleteAll(), or an entry listed twice would be deleted twice. It matters
  // after a failed load, whose entries were not yet checked.
  dropRepeats(mMotion);
  mMotion.deleteAll(false);
  // Reading a file can switch ownership off; the next fill must start with it on.
  mMotion.setAutoDelete(true);
  hold(mpMotionList, nullptr);
  hold(mpModel, nullptr);
  setPartsDispAll(1);
  for (RotConstraint& c : mRotConstraints) {
    c.mBaseNo = c.mNo = NO_JOINT;
    c.mRotRatio = KxVector3(0, 0, 0);
  }
}

void rCharacter::registerProperties(KxPropertyList* list) {
  if (KxProperty* p = list->newProperty())
    p->initAccessor("mpModel", this, "resource", &rCharacter::getModel, nullptr, &rCharacter::setModel, nullptr, 0);
  if (KxProperty* p = list->newProperty())
    p->initAccessor("mpMotionList", this, "resource", &rCharacter::getMotionList, nullptr, &rCharacter::setMotionList,
                    nullptr, 0);
  // The count is fixed at 128: a count from outside is ignored by setPartsDispCnt(), and
  // setPartsDisp() drops numbers past the end.
  list->addArrayAccessor<KX_PROP_BOOL>("PartsDisp", this, &rCharacter::isPartsDisp, &rCharacter::getPartsDispCnt,
                                       &rCharacter::setPartsDisp, &rCharacter::setPartsDispCnt);
  list->addEvent32("On All", this, &rCharacter::setPartsDispAll, 1);
  list->addEvent32("Off All", this, &rCharacter::setPartsDispAll, 0);
  list->addField<KX_PROP_CLASS>("mMotion", this, &mMotion);
  if (KxProperty* p = list->addArray<KX_PROP_CLASS>("mRotConstraints", this, &mRotConstraints[0], ROT_CONSTRAINT_NUM))
    p->setElementClass(&RotConstraint::DTI);
  cResource::registerProperties(list);
}

// A resource of another class also drops the model held so far; the slot does not keep its old
// value.
void rCharacter::setModel(cResource* model) { hold(mpModel, model); }
void rCharacter::setMotionList(cResource* list) { hold(mpMotionList, list); }

void rCharacter::setPartsDisp(bool on, u32 n) {
  // Part n is bit n % 32 of word n / 32, so part 37 is bit 5 of word 1. A number of 128 or more
  // would reach past the four words.
  if (n >= PARTS_NUM) return;
  if (on)
    mPartsDisp[n / 32] |= 1u << (n % 32);
  else
    mPartsDisp[n / 32] &= ~(1u << (n % 32));
}

void rCharacter::setPartsDispAll(u32 on) {
  for (u32& w : mPartsDisp) w = on ? ~0u : 0u;
}

bool rCharacter::load(KxStream* stream) {
  // Clearing comes before the null check, so even a null stream leaves an empty resource and never
  // the previous content.
  clearData();
  if (!stream) return false;
  KxSerializer serializer(OBJECT_TABLE_SIZE);
  // A character names its model and motion list; without them the file is
  // broken (a missing timeline only leaves its entry empty).
  if (!serializer.loadXfs(stream, FILE_KIND, this, &rCharacter::DTI) || !mpModel || !mpMotionList) {
    clearData();
    return false;
  }
  // A file that says the array does not own its entries is not believed,
  // and an entry listed twice is kept once.
  mMotion.setAutoDelete(true);
  // A repeated action number is left as an empty entry, for which getMotion() returns null.
  dropRepeats(mMotion);
  return true;
}

bool rCharacter::save(KxStream* stream) {
  if (!stream || !stream->isWritable()) return false;
  KxSerializer serializer(OBJECT_TABLE_SIZE);
  return serializer.saveXfs(stream, FILE_KIND, this, KxSerializer::MODE_NORMAL, &rCharacter::DTI);
}
