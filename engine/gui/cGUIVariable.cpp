/*
 * Registers the variables' properties and events and holds the rules that keep a value in range.
 * setRanged and setValue put a request through applyRange and compare the result with the stored
 * value; a difference, or force, moves the stored value to mOldValue and sets FLAG_CHANGED. The
 * Value property applies the range but skips those steps, so a write through it raises no change.
 */
#include "engine/gui/cGUIVariable.h"

#include "engine/core/KxPropertyList.h"
#include "engine/gui/nGUITrack.h"

KX_DEFINE_DTI(cGUIVariable, KxObject, KX_DTI_ABSTRACT);
KX_DEFINE_DTI(cGUIVarInt, cGUIVariable, 0);
KX_DEFINE_DTI(cGUIVarFloat, cGUIVariable, 0);

namespace {
// In the order registerEvents adds the events, increment and then decrement; the null ends the
// list.
const char* const kIntEventDescriptions[] = {"現在の値を＋１する", "現在の値を－１する", nullptr};
}  // namespace

void cGUIVariable::registerProperties(KxPropertyList* list) {
  KxObject::registerProperties(list);
  list->addField<KX_PROP_U32>("Id", this, &mId, KX_PROP_NO_TABLE);
  list->addAccessor<KX_PROP_BOOL>("LoopValue", this, &cGUIVariable::isLoopValue, &cGUIVariable::setLoopValue);
}

// ---- integers ----

void cGUIVarInt::registerProperties(KxPropertyList* list) {
  cGUIVariable::registerProperties(list);
  list->addAccessor<KX_PROP_S32>("MinValue", this, &cGUIVarInt::getMin, &cGUIVarInt::setMin);
  list->addAccessor<KX_PROP_S32>("MaxValue", this, &cGUIVarInt::getMax, &cGUIVarInt::setMax);
  // The limits held at the time of the write apply; changing MinValue or MaxValue later leaves the
  // stored value as it is.
  list->addAccessor<KX_PROP_S32>("Value", this, &cGUIVarInt::get, &cGUIVarInt::setValueForProperty);
  list->addAccessor<KX_PROP_S32>("OldValue", this, &cGUIVarInt::getOld, &cGUIVarInt::setOld, KX_PROP_NO_TABLE);
  list->addAccessor<KX_PROP_S32>("InitValue", this, &cGUIVarInt::getInit, &cGUIVarInt::setInit);
}

void cGUIVarInt::registerEvents(KxPropertyList* list) {
  list->addEvent("increment", this, &cGUIVarInt::incrementForProperty, KX_PROP_NO_SAVE | KX_PROP_TOOL_0008);
  list->addEvent("decrement", this, &cGUIVarInt::decrementForProperty, KX_PROP_NO_SAVE | KX_PROP_TOOL_0008);
}

const char* const* cGUIVarInt::getEventDescriptions() const { return kIntEventDescriptions; }

s32 cGUIVarInt::applyRange(s64 v) const {
  const s64 lo = mMinValue, hi = mMaxValue;
  if (!isLoopValue()) return s32(v < lo ? lo : v > hi ? hi : v);
  // Both ends count: 0 to 9 has length 10, so 10 becomes 0 and -1 becomes 9, while 25 comes down
  // only to 15.
  const s64 length = hi - lo + 1;
  // One wrap only: a request further out stays outside the range.
  if (v < lo) v += length;
  else if (v > hi) v -= length;
  return s32(v);  // bounds set the wrong way round may leave the 32-bit range: kept modulo 2^32
}

void cGUIVarInt::setRanged(s64 value, bool force) {
  const s32 v = applyRange(value);
  // Compared after the range is applied: with 100 stored and a maximum of 100, clamping a request
  // for 150 changes nothing. Forcing the same value leaves mOldValue equal to mValue.
  if (v == mValue && !force) return;
  mOldValue = mValue;
  mValue = v;
  mFlags |= FLAG_CHANGED;
}

// ---- floats ----

void cGUIVarFloat::registerProperties(KxPropertyList* list) {
  cGUIVariable::registerProperties(list);
  list->addAccessor<KX_PROP_F32>("MinValue", this, &cGUIVarFloat::getMin, &cGUIVarFloat::setMin);
  list->addAccessor<KX_PROP_F32>("MaxValue", this, &cGUIVarFloat::getMax, &cGUIVarFloat::setMax);
  list->addAccessor<KX_PROP_F32>("Value", this, &cGUIVarFloat::get, &cGUIVarFloat::setValueForProperty);
  list->addAccessor<KX_PROP_F32>("OldValue", this, &cGUIVarFloat::getOld, &cGUIVarFloat::setOld, KX_PROP_NO_TABLE);
  list->addAccessor<KX_PROP_F32>("InitValue", this, &cGUIVarFloat::getInit, &cGUIVarFloat::setInit);
}

s32 cGUIVarFloat::getInt() const { return nGUI::toS32(mValue); }

f32 cGUIVarFloat::applyRange(f32 v) const {
  if (!isLoopValue()) return v < mMinValue ? mMinValue : v > mMaxValue ? mMaxValue : v;
  // The same length as for integers, so whole numbers wrap alike: in 0 to 9, 10.0 becomes 0.0.
  const f32 length = mMaxValue - mMinValue + 1.0f;
  if (v < mMinValue) return v + length;
  if (v > mMaxValue) return v - length;
  return v;
}

void cGUIVarFloat::setValue(bool force, f32 value) {
  const f32 v = applyRange(value);
  if (v == mValue && !force) return;
  mOldValue = mValue;
  mValue = v;
  mFlags |= FLAG_CHANGED;
}
