#pragma once
// Symbolic enumerations: resources name an element by text and the number is
// looked up at run time in the element table of a registered enumeration class.
#include "engine/core/KxObject.h"
#include "engine/core/KxString.h"

class KxProperty;

namespace nAI {

class EnumObject : public KxObject {
  KX_DECLARE_DTI(EnumObject)
 public:
  struct Element {
    const char* name;
    s32 value;
  };
  // The element table and its length; the base has none.
  virtual const Element* getElementTable(s32* count) const {  // slot 6
    if (count) *count = 0;
    return nullptr;
  }
};

// The value of the first element named exactly `name`; 0 when there is none.
s32 findElementValue(const EnumObject* enumeration, const char* name);

class EnumProp : public KxObject {
  KX_DECLARE_DTI(EnumProp)
 public:
  void registerProperties(KxPropertyList* list) override;

  // Sets mValue from the enumeration class mEnumName and the element mName.
  // Only an enumeration class is made: a name of any other class gives 0.
  void resolve();

  s32 mValue = 0;
  KxString mName;
  KxString mEnumName;
};

class LocalPropertyList : public KxObject {
  KX_DECLARE_DTI(LocalPropertyList)
 public:
  LocalPropertyList() = default;
  ~LocalPropertyList() override;
  LocalPropertyList(const LocalPropertyList&) = delete;
  LocalPropertyList& operator=(const LocalPropertyList&) = delete;

  // Replaces the entries by `count` cleared ones in one block; false (and
  // no entries) when the block cannot be had.
  bool allocate(u32 count);
  void release();
  u32 getCount() const { return mCount; }
  KxProperty* getEntry(u32 index) const;

 private:
  u32 mCount = 0;
  KxProperty* mpEntries = nullptr;
};

}  // namespace nAI
