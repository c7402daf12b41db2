/*
 * Copies parameter objects by way of their property lists. When source and target are of the same
 * class and the registered properties are all plain data, one block copy does it; otherwise
 * properties are matched by type and name and copied one at a time.
 */
#include "engine/ai/cAIObject.h"

#include <algorithm>
#include <cstring>

#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI(cAIObject, KxObject, 0);
KX_DEFINE_DTI(cAIResource, KxObject, 0);
KX_DEFINE_DTI(cAICopiableParameter, cAIResource, 0);
KX_DEFINE_DTI(cAIDEnum, cAIObject, 0);

namespace {

bool isPlainEntry(const KxProperty* p) {
  switch (p->getType()) {
    case KX_PROP_EVENT: case KX_PROP_EVENT32: case KX_PROP_EVENT64: case KX_PROP_GROUP:
    case KX_PROP_PAGEBEGIN: case KX_PROP_PAGEEND: case KX_PROP_GROUPEND:
      return true;  // no data of their own
    case KX_PROP_CLASS: case KX_PROP_CLASSREF: case KX_PROP_STRING: case KX_PROP_CSTRING:
    case KX_PROP_PROPERTY: case KX_PROP_PROPERTYLIST: case KX_PROP_UNDEFINED:
      return false;
    default:
      // An accessor works through functions rather than a bare field, so it rules out the block
      // copy, as do types from KX_PROP_CUSTOM up.
      return p->getType() < KX_PROP_CUSTOM && !p->isAccessor();
  }
}

}  // namespace

bool cAICopiableParameter::hasOnlyPlainFields() {
  KxPropertyList list;
  registerProperties(&list);
  for (KxProperty* p = list.getFirst(); p; p = p->getNewer())
    if (!isPlainEntry(p)) return false;
  return true;
}

void cAICopiableParameter::copy(const cAICopiableParameter* source) {
  if (!source || source == this) return;
  const KxDTI* record = getDTI();
  if (source->getDTI() == record && hasOnlyPlainFields()) {
    const size_t size = record->getSize();
    // Starting behind the KxObject part leaves the virtual table pointer alone. Members that are
    // not registered are copied along with the rest.
    if (size > sizeof(KxObject))
      std::memcpy(reinterpret_cast<char*>(this) + sizeof(KxObject),
                  reinterpret_cast<const char*>(source) + sizeof(KxObject), size - sizeof(KxObject));
    return;
  }
  KxPropertyList to;
  KxPropertyList from;
  registerProperties(&to);
  const_cast<cAICopiableParameter*>(source)->registerProperties(&from);
  for (KxProperty* d = to.getFirst(); d; d = d->getNewer()) {
    const KxProperty* s = from.findProperty(d->getType(), d->getName());
    // A property that belongs to some other object is not the source's own and is left out.
    if (!s || s->getOwner() != source) continue;
    if (d->getType() == KX_PROP_CLASS) continue;  // an embedded object cannot be re-pointed
    if (d->isArray()) {
      KxProperty* dd = d;
      KxProperty* ss = const_cast<KxProperty*>(s);
      // The shorter array sets the limit: with 8 entries here and 4 in the source, the last 4 keep
      // their values.
      const u32 n = std::min(dd->getArrayCount(), ss->getArrayCount());
      for (u32 i = 0; i < n; ++i) {
        dd->setIndex(i);
        ss->setIndex(i);
        KxProperty::copyValue(dd, ss);
      }
      continue;
    }
    KxProperty::copyValue(d, s);
  }
}

void cAIDEnum::registerProperties(KxPropertyList* list) {
  cAIObject::registerProperties(list);
  list->addField<KX_PROP_STRING>("mElementName", this, &mElementName);
  list->addField<KX_PROP_U32>("mId", this, &mId);
}
