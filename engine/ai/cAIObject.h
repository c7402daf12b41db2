#pragma once
// The roots of the AI classes: cAIObject for what runs (services, tasks,
// processes, machine instances), cAIResource for what lives in AI resource
// files; the parameter objects a machine node hands to its processes, and the
// name-and-number pair that names a condition tree.
#include "engine/core/KxObject.h"
#include "engine/core/KxString.h"

class cAIObject : public KxObject {
  KX_DECLARE_DTI(cAIObject)
};

class cAIResource : public KxObject {
  KX_DECLARE_DTI(cAIResource)
};

class cAICopiableParameter : public cAIResource {
  KX_DECLARE_DTI(cAICopiableParameter)
 public:
  // Makes this object a copy of the source. Two objects of one class whose
  // registered fields own nothing (no texts, no objects, no accessors) copy
  // their bytes after the object header; any other pair copies every
  // registered field the source has under the same name and type, so a
  // smaller target never overflows and shared texts keep their counts.
  virtual void copy(const cAICopiableParameter* source);  // slot 6

  // Whether this class's registered fields are all plain values.
  bool hasOnlyPlainFields();
};

class cAIDEnum : public cAIObject {
  KX_DECLARE_DTI(cAIDEnum)
 public:
  void registerProperties(KxPropertyList* list) override;

  KxString mElementName;
  u32 mId = 0;
};
