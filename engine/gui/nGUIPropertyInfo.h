#pragma once
// One registered property of a GUI class as layout records address it: its
// type, event argument, name and how a value reaches it on any object of the
// class (the setter or event function, or the place of a plain field).
#include "engine/core/KxProperty.h"

namespace nGUI {

struct PropertyInfo {
  u16 mType = 0;
  u16 mEventArgument = 0;  // event and event32: the registered argument, cut to 16 bits
  u16 mFlags = 0;          // the entry's flags (accessor, array)
  u32 mFieldOffset = 0;    // a plain field: its place in the object
  const char* mpName = nullptr;
  KxProperty::Method mFunction = nullptr;  // the setter or the event function

  // Takes the entry of a property list made on an object of the class. False
  // (and the record left as it was) for a plain field outside its owner.
  bool set(const KxProperty& entry);

  bool isEvent() const { return mType == KX_PROP_EVENT || mType == KX_PROP_EVENT32; }
  bool isArray() const { return mFlags & KX_PROP_IS_ARRAY; }

  // Writes a value of the property's own type into `target`: through the
  // setter, or into the field. Which T fits which type is the binder's check
  // (bindProperty); arrays take no value without an index.
  template <class T>
  void write(KxObject* target, const T& value) const {
    if (!target || isArray() || isEvent()) return;
    if (mFlags & KX_PROP_ACCESSOR) {
      KxProperty::callMethod<kxprop::ArgT<T>>(target, mFunction, value);
      return;
    }
    *reinterpret_cast<T*>(reinterpret_cast<u8*>(target) + mFieldOffset) = value;
  }
  // event: the function without argument; event32: with `argument`.
  void callEvent(KxObject* target, u32 argument) const {
    if (mType == KX_PROP_EVENT) KxProperty::callMethod<>(target, mFunction);
    else if (mType == KX_PROP_EVENT32) KxProperty::callMethod<u32>(target, mFunction, argument);
  }
};

}  // namespace nGUI
