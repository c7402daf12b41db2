#pragma once
// A growable array of object pointers. It owns its elements only while
// mAutoDelete is set, and then deletes them whenever it drops them.
#include "engine/core/KxObject.h"

class KxArray : public KxObject {
  KX_DECLARE_DTI(KxArray)
 public:
  KxArray() = default;
  ~KxArray() override;
  KxArray(const KxArray&) = delete;
  KxArray& operator=(const KxArray&) = delete;

  void registerProperties(KxPropertyList* list) override;

  u32 length() const { return mLength; }
  u32 capacity() const { return mCapacity; }
  bool isAutoDelete() const { return mAutoDelete; }
  void setAutoDelete(bool on) { mAutoDelete = on; }
  KxObject** data() const { return mpArray; }
  // Null past the end.
  KxObject* get(u32 index) const { return index < mLength ? mpArray[index] : nullptr; }
  KxObject* operator[](u32 index) const { return get(index); }

  // A buffer of exactly n slots; false when n is below the length or memory runs out.
  bool reserve(u32 n);
  // Grows by 32 slots when full; false when memory runs out.
  bool push(KxObject* object);
  // Deletes an owned element, then closes the gap; an index past the end is ignored.
  void erase(u32 index);
  // Shrinking erases from the end; growing fills with null.
  bool resize(u32 n);
  // Appends the other array's pointers; ownership is not transferred.
  bool append(const KxArray& other);
  void deleteAll(bool freeBuffer = true);
  void clear(bool freeBuffer = false);

  // The accessors behind the "mpArray" property.
  KxObject* getElement(u32 index) { return get(index); }
  void setElement(KxObject* object, u32 index) {
    if (index < mLength) mpArray[index] = object;
  }
  // An owning array deletes all its elements first: a refill replaces the content.
  void resizeElements(u32 n);
  // Object files may then fill the array only with objects of that class or
  // derived from it (null: any class).
  void setElementClass(const KxDTI* record) { mElementClassId = record ? record->getId() : 0; }

 protected:
  u32 mLength = 0;
  u32 mCapacity = 0;
  bool mAutoDelete = false;
  u32 mElementClassId = 0;
  KxObject** mpArray = nullptr;
};

// The same array under its own record, so that its instances come from that record's allocator.
class KxHeapArray : public KxArray {
  KX_DECLARE_DTI(KxHeapArray)
};

static_assert(sizeof(KxArray) == 32 && sizeof(KxHeapArray) == 32);
