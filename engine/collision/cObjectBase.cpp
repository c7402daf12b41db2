/*
 * Gives collision objects their shared state, the active flag, as a property, as one byte in a
 * stream and as something to copy. Both stream methods report success whatever the reader or
 * writer did, and neither touches the stream argument.
 */
#include "engine/collision/cObjectBase.h"

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStreamReader.h"
#include "engine/core/KxStreamWriter.h"

KX_DEFINE_DTI_NAMED(nCollision::cObjectBase, "nCollision::cObjectBase", KxObject, 0);

namespace nCollision {

void cObjectBase::registerProperties(KxPropertyList* list) { list->addField<KX_PROP_BOOL>("Active", this, &Active); }

bool cObjectBase::readBinary(KxStreamReader* reader, KxStream*) {
  u8 active = 0;
  reader->read(&active, 1);  // the end of the stream reads as false
  Active = active != 0;
  return true;
}

bool cObjectBase::writeBinary(KxStreamWriter* writer, KxStream*) {
  const u8 active = Active ? 1 : 0;
  writer->write(&active, 1);
  return true;
}

bool cObjectBase::isCopyable(const cObjectBase* other) const {
  // The test runs one way: a derived object can be copied into a base one, but not a base object
  // into a derived one.
  return other && other != this && other->getDTI()->isKindOf(getDTI());
}

void cObjectBase::copy(const cObjectBase* other) {
  if (isCopyable(other)) Active = other->Active;
}

}  // namespace nCollision
