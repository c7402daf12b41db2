#pragma once
// The per-element extension object of a zone layout element, and the
// abstract base of the zone module's small records.
#include "engine/core/KxObject.h"

namespace nZone {
class cLayoutElement;

// No fields; its record makes no instance.
class cAllocaterIntermediate : public KxObject {
  KX_DECLARE_DTI(cAllocaterIntermediate)
 public:
  cAllocaterIntermediate() = default;
};
}  // namespace nZone

class cZoneExtendObject : public nZone::cAllocaterIntermediate {
  KX_DECLARE_DTI(cZoneExtendObject)
 public:
  cZoneExtendObject() = default;

  void registerProperties(KxPropertyList* list) override;

  // Set when the element reads its extension object.
  nZone::cLayoutElement* mpOwner = nullptr;
};
