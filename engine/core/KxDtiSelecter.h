#pragma once
// Holds a choice of registered class and exposes it as properties: object
// files store the class by name, tools pick it from a list of ids.
#include "engine/core/KxObject.h"

class KxString;

class KxDtiSelecter : public KxObject {
  KX_DECLARE_DTI(KxDtiSelecter)
 public:
  void registerProperties(KxPropertyList* list) override;

  const KxDTI* getSelected() const { return mpDTI; }
  void select(const KxDTI* record) {
    if (record != mpDTI) mpDTI = record;
  }

  // The accessors behind the properties.
  u32 getDtiId() const { return mpDTI ? mpDTI->getId() : 0; }
  void setDtiId(u32 id) { select(KxDTI::findById(id)); }
  // "-" when nothing is selected.
  const char* getDtiName() const { return mpDTI && mpDTI->getName() ? mpDTI->getName() : "-"; }
  void setDtiName(const KxString& name);

 private:
  const KxDTI* mpDTI = nullptr;
};

static_assert(sizeof(KxDtiSelecter) == 16);
