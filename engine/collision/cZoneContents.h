#pragma once
// What a zone holds: a named record of a category, kept in the contents
// lists of a contents pool.
#include "engine/core/KxObject.h"
#include "engine/core/KxString.h"

class cZoneContents : public KxObject {
  KX_DECLARE_DTI(cZoneContents)
 public:
  cZoneContents() = default;

  void registerProperties(KxPropertyList* list) override;                // slot 4
  virtual void registerPropertiesSecond(KxPropertyList* list) { registerProperties(list); }  // slot 6
  // Every property of the other object that this one also has (same name
  // and type), copied by value.
  virtual void copyProperties(KxObject* other);                          // slot 7
  // Name, category and use flag, never Native. False: the caller still runs
  // the property copy, which reaches a subclass's own fields.
  virtual bool copy(const cZoneContents* other);                          // slot 8

  // A copy is never native, also of a native record.
  void assign(cZoneContents* other);

  KxString mName;
  KxString mCategoryName;
  bool Use = false;
  bool Native = false;  // the record lives in a resource's block
};
