/*
 * Turns a registered property entry into a record that can be applied to other objects of the same
 * class.
 */
#include "engine/gui/nGUIPropertyInfo.h"

bool nGUI::PropertyInfo::set(const KxProperty& entry) {
  PropertyInfo info;
  info.mType = entry.getType();
  info.mFlags = entry.getFlags();
  info.mpName = entry.getName();
  if (info.isEvent()) {
    info.mFunction = entry.getEventMethod();
    info.mEventArgument = u16(entry.getEventArgument());
  } else if (entry.isAccessor()) {
    info.mFunction = entry.getSetterMethod();
  } else {
    // Another object of the class keeps the field at the same place.
    const KxObject* owner = entry.getOwner();
    const u8* field = static_cast<const u8*>(entry.getElementAddress());
    const u32 size = KxProperty::getTypeSize(info.mType);
    if (!owner || !field || !size) return false;
    const u8* base = reinterpret_cast<const u8*>(owner);
    const u64 classSize = owner->getDTI()->getSize();
    // The whole field must lie inside the object: in a class of 64 bytes, a 4-byte field passes at
    // offset 60 and is refused at 62.
    if (field < base || u64(field - base) + size > classSize) return false;
    info.mFieldOffset = u32(field - base);
  }
  *this = info;
  return true;
}
