/*
 * Reads and writes one owned object behind a three-word header, whose class id tells load which
 * object to build before the serializer fills it. Both directions take the data version from the
 * object's own property list through getVersion. The new object is held locally until the whole
 * load has succeeded, so a half-read one is never published.
 */
#include "engine/core/rPropParam.h"

#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"

KX_DEFINE_DTI(rPropParam, cResource, 0);

rPropParam::rPropParam() { addAttr(ATTR_NATIVE | ATTR_SAVABLE); }

rPropParam::~rPropParam() { clear(); }

void rPropParam::registerProperties(KxPropertyList* list) {
  cResource::registerProperties(list);
  list->addField<KX_PROP_CLASSREF>("mpEditObject", this, &mpEditObject);
}

void rPropParam::clear() {
  delete mpEditObject;
  mpEditObject = nullptr;
}

u16 rPropParam::getVersion(KxObject* object) {
  if (!object) return 0;
  KxPropertyList list;
  object->registerProperties(&list);
  // Only the first registered property is looked at: a "ver" registered after another property
  // counts as no version and gives 0.
  const KxProperty* first = list.getFirst();
  constexpr u16 kMark = KX_PROP_NO_TABLE | KX_PROP_NO_SAVE;
  if (!first || first->getType() != KX_PROP_U16 || (first->getFlags() & kMark) != kMark || !first->getName() ||
      std::strcmp(first->getName(), "ver") != 0)
    return 0;
  return first->getU16();
}

bool rPropParam::load(KxStream* stream) {
  // The old object goes before anything is checked, so a failed load leaves the resource empty
  // instead of keeping its earlier contents.
  clear();
  if (!stream) return false;
  u32 head[3];
  if (stream->read(head, sizeof head) != sizeof head) return false;
  mMagic = head[0];
  mFormatTag = head[1];
  if (mMagic != MAGIC || mFormatTag != FORMAT_TAG) return false;
  const KxDTI* record = KxDTI::findById(head[2]);
  KxObject* object = record ? record->newInstance() : nullptr;
  if (!object) return false;
  // The header must carry the version the class's constructor sets.
  KxSerializer serializer(65536);
  if (!serializer.loadXfs(stream, getVersion(object), object)) {
    delete object;
    return false;
  }
  mpEditObject = object;
  return true;
}

bool rPropParam::save(KxStream* stream) {
  if (!mpEditObject || !stream || !stream->isWritable()) return false;
  const u32 head[3] = {MAGIC, FORMAT_TAG, mpEditObject->getDTI()->getId()};
  if (stream->write(head, sizeof head) != sizeof head) return false;
  KxSerializer serializer(65536);
  return serializer.saveXfs(stream, getVersion(mpEditObject), mpEditObject, KxSerializer::MODE_NORMAL, nullptr);
}
