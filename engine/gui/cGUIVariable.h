#pragma once
// GUI variables: named integer and float values of a layout that the program
// and the layout's animations both read and write. A value is kept in its
// range by clamping or, with LoopValue, by one wrap; a change sets the
// changed bit that the animations read until the GUI unit clears it.
#include "engine/core/KxObject.h"

class KxPropertyList;

class cGUIVariable : public KxObject {
  KX_DECLARE_DTI(cGUIVariable)
 public:
  enum : u32 {
    FLAG_LOOP_VALUE = 1u << 1,
    FLAG_CHANGED = 1u << 16,
  };

  void registerProperties(KxPropertyList* list) override;
  virtual void registerEvents(KxPropertyList* list) { (void)list; }
  // The description texts of the events registerEvents adds, null-ended; null for none.
  virtual const char* const* getEventDescriptions() const { return nullptr; }
  virtual s32 getInt() const = 0;

  u32 getId() const { return mId; }
  void setId(u32 id) { mId = id; }
  const char* getName() const { return mpName; }
  void setName(const char* name) { mpName = name; }
  bool isLoopValue() const { return mFlags & FLAG_LOOP_VALUE; }
  void setLoopValue(bool on) { mFlags = on ? mFlags | FLAG_LOOP_VALUE : mFlags & ~FLAG_LOOP_VALUE; }
  bool isChanged() const { return mFlags & FLAG_CHANGED; }
  void clearChanged() { mFlags &= ~FLAG_CHANGED; }

 protected:
  u32 mId = 0xFFFFFFFFu;
  u32 mFlags = 0;
  const char* mpName = nullptr;  // the layout's text
};

class cGUIVarInt : public cGUIVariable {
  KX_DECLARE_DTI(cGUIVarInt)
 public:
  void registerProperties(KxPropertyList* list) override;
  void registerEvents(KxPropertyList* list) override;
  const char* const* getEventDescriptions() const override;
  s32 getInt() const override { return mValue; }

  // Applies the range; a different result, or `force`, moves the value to the
  // previous value, stores the result and marks the change.
  void setValue(s32 value, bool force = false) { setRanged(value, force); }
  void incrementForProperty() { setRanged(s64(mValue) + 1, false); }
  void decrementForProperty() { setRanged(s64(mValue) - 1, false); }

  s32 get() const { return mValue; }
  s32 getOld() const { return mOldValue; }
  void setOld(s32) {}  // the previous value is not written through the property
  s32 getInit() const { return mInitValue; }
  void setInit(s32 value) { mInitValue = value; }
  s32 getMin() const { return mMinValue; }
  void setMin(s32 value) { mMinValue = value; }
  s32 getMax() const { return mMaxValue; }
  void setMax(s32 value) { mMaxValue = value; }

 private:
  // The range rule in 64 bits, so that neither the request nor the range
  // length overflows.
  s32 applyRange(s64 value) const;
  void setRanged(s64 value, bool force);
  // The "Value" property: the range, but no change mark.
  void setValueForProperty(s32 value) { mValue = applyRange(value); }

  s32 mValue = 0;
  s32 mOldValue = 0;
  s32 mInitValue = 0;
  s32 mMaxValue = 100000;
  s32 mMinValue = 0;
};

class cGUIVarFloat : public cGUIVariable {
  KX_DECLARE_DTI(cGUIVarFloat)
 public:
  void registerProperties(KxPropertyList* list) override;
  s32 getInt() const override;

  void setValue(bool force, f32 value);

  f32 get() const { return mValue; }
  f32 getOld() const { return mOldValue; }
  void setOld(f32) {}
  f32 getInit() const { return mInitValue; }
  void setInit(f32 value) { mInitValue = value; }
  f32 getMin() const { return mMinValue; }
  void setMin(f32 value) { mMinValue = value; }
  f32 getMax() const { return mMaxValue; }
  void setMax(f32 value) { mMaxValue = value; }

 private:
  f32 applyRange(f32 value) const;
  void setValueForProperty(f32 value) { mValue = applyRange(value); }

  f32 mValue = 0;
  f32 mOldValue = 0;
  f32 mInitValue = 0;
  f32 mMaxValue = 100000.0f;
  f32 mMinValue = 0;
};
