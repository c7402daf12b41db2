/*
 * Stores object pointers in one buffer, with a length for the slots in use and a capacity for the
 * slots allocated. push() and resize() get room through reserve(), which moves the content to a
 * new buffer, so a pointer taken from data() does not survive growth. Elements are deleted through
 * erase() and deleteAll(), and both allow for a destructor that changes this same array.
 */
#include "engine/core/KxArray.h"

#include <cstring>

#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI(KxArray, KxObject, 0);
KX_DEFINE_DTI(KxHeapArray, KxArray, 0);

KxArray::~KxArray() {
  if (mAutoDelete) deleteAll(false);
  clear(true);
}

void KxArray::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_BOOL>("mAutoDelete", this, &mAutoDelete);
  list->addField<KX_PROP_U32>("mLength", this, &mLength, KX_PROP_NO_TABLE | KX_PROP_NO_SAVE);
  KxProperty* elements = list->addArrayAccessor<KX_PROP_CLASSREF>("mpArray", this, &KxArray::getElement, &KxArray::length,
                                                                 &KxArray::setElement, &KxArray::resizeElements);
  if (elements) elements->setElementClass(mElementClassId ? KxDTI::findById(mElementClassId) : nullptr);
}

bool KxArray::reserve(u32 n) {
  if (n < mLength) return false;
  // Buffers always come from KxArray's allocator, also for a KxHeapArray.
  KxObject** buffer = nullptr;
  if (n) {
    // The old buffer is released after the new one is filled, so a failure leaves the array as it
    // was. With n = 0 the buffer is just given up.
    buffer = static_cast<KxObject**>(kxClassAlloc(KxArray::DTI, u64(n) * sizeof(KxObject*)));
    if (!buffer) return false;
    std::memset(buffer, 0, u64(n) * sizeof(KxObject*));
    if (mLength) std::memcpy(buffer, mpArray, u64(mLength) * sizeof(KxObject*));
  }
  if (mpArray) kxClassFree(KxArray::DTI, mpArray);
  mpArray = buffer;
  mCapacity = n;
  return true;
}

bool KxArray::push(KxObject* object) {
  // The first test keeps the capacity from wrapping past 32 bits.
  if (mLength == mCapacity && (mCapacity > 0xffffffffu - 32 || !reserve(mCapacity + 32))) return false;
  mpArray[mLength++] = object;
  return true;
}

void KxArray::erase(u32 index) {
  if (index >= mLength) return;
  if (mAutoDelete && mpArray[index]) delete mpArray[index];
  // The deletion may have changed the array; take the length afresh.
  if (index >= mLength) return;
  // With length 5 and index 1, three pointers move down; the old last slot keeps its stale value.
  std::memmove(mpArray + index, mpArray + index + 1, u64(mLength - index - 1) * sizeof(KxObject*));
  --mLength;
}

bool KxArray::resize(u32 n) {
  if (mCapacity < n && !reserve(n)) return false;
  while (mLength > n) erase(mLength - 1);
  if (mLength < n) {
    // Slots past the length may hold stale pointers from erase() or clear(), so they are nulled
    // before they count as elements.
    std::memset(mpArray + mLength, 0, u64(n - mLength) * sizeof(KxObject*));
    mLength = n;
  }
  return true;
}

bool KxArray::append(const KxArray& other) {
  const u32 old = mLength, add = other.mLength;
  if (add > 0xffffffffu - old) return false;
  const KxArray* source = &other;
  if (!resize(old + add)) return false;
  // The source pointer is read after resize(), because other may be this array and its buffer may
  // have moved. Three elements appended to themselves go from slots 0-2 to 3-5.
  if (add) std::memcpy(mpArray + old, source->mpArray, u64(add) * sizeof(KxObject*));
  return true;
}

void KxArray::deleteAll(bool freeBuffer) {
  for (u32 i = 0; i < mLength; ++i) {
    KxObject* o = mpArray[i];
    if (!o) continue;
    // Emptied before the deletion, so a destructor that looks into the array does not find the
    // dying object.
    mpArray[i] = nullptr;
    delete o;  // the length is read again: a destructor may change the array
  }
  clear(freeBuffer);
}

void KxArray::clear(bool freeBuffer) {
  mLength = 0;
  if (freeBuffer) {
    if (mpArray) kxClassFree(KxArray::DTI, mpArray);
    mpArray = nullptr;
    mCapacity = 0;
  }
}

void KxArray::resizeElements(u32 n) {
  // setElement() overwrites without deleting, so owned elements must go before a refill.
  if (mAutoDelete) deleteAll(false);
  resize(n);
}
