/*
 * Turns an enumeration name and an element name from data into a number, by making a temporary
 * enumeration object and searching its table. It also manages a resizable block of property
 * entries that is released before each new allocation.
 */
#include "engine/ai/nAIEnum.h"

#include <cstring>

#include "engine/core/KxPropertyList.h"

namespace nAI {

KX_DEFINE_DTI_NAMED(EnumObject, "nAI::EnumObject", KxObject, 0);
KX_DEFINE_DTI_NAMED(EnumProp, "nAI::EnumProp", KxObject, 0);
KX_DEFINE_DTI_NAMED(LocalPropertyList, "nAI::LocalPropertyList", KxObject, 0);

// The result 0 is ambiguous: it stands for a missing name or table as well as for an element whose
// value is 0.
s32 findElementValue(const EnumObject* enumeration, const char* name) {
  if (!enumeration || !name) return 0;
  s32 count = 0;
  const EnumObject::Element* table = enumeration->getElementTable(&count);
  if (!table || count <= 0) return 0;
  for (s32 i = 0; i < count; ++i)
    if (table[i].name && std::strcmp(table[i].name, name) == 0) return table[i].value;
  return 0;
}

void EnumProp::registerProperties(KxPropertyList* list) {
  KxObject::registerProperties(list);
  list->addField<KX_PROP_S32>("mValue", this, &mValue, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_STRING>("mName", this, &mName);
  list->addField<KX_PROP_STRING>("mEnumName", this, &mEnumName);
}

void EnumProp::resolve() {
  // Every early return below leaves 0, never the value of an earlier resolve.
  mValue = 0;
  const KxDTI* record = KxDTI::findByName(mEnumName.c_str());
  // The name comes from data: only an enumeration class may be made here.
  if (!record || !record->isCreatableAs(EnumObject::DTI)) return;
  EnumObject* enumeration = kxCast<EnumObject>(record->newInstance());
  if (!enumeration) return;
  mValue = findElementValue(enumeration, mName.c_str());
  delete enumeration;
}

LocalPropertyList::~LocalPropertyList() { release(); }

bool LocalPropertyList::allocate(u32 count) {
  release();
  if (count == 0) return true;
  // Widening the count first keeps the byte size from wrapping at 32 bits.
  void* block = kxClassBlockAlloc(DTI, u64(count) * sizeof(KxProperty), true);
  // The old block is already gone here, so a failure leaves an empty list, not the previous one.
  if (!block) return false;
  mpEntries = static_cast<KxProperty*>(block);
  mCount = count;
  return true;
}

KxProperty* LocalPropertyList::getEntry(u32 index) const { return index < mCount ? &mpEntries[index] : nullptr; }

void LocalPropertyList::release() {
  kxClassBlockFree(DTI, mpEntries);
  // Clearing the pointer and count lets release run again, as it does when the destructor follows
  // an allocate of 0.
  mpEntries = nullptr;
  mCount = 0;
}

}  // namespace nAI
