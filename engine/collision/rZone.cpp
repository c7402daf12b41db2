#include "engine/collision/rZone.h"

KX_DEFINE_DTI(rZone, cResource, 0);

rZone::rZone() { addAttr(ATTR_SAVABLE | ATTR_NATIVE); }

rZone::~rZone() { clear(); }

void rZone::clear() {
  delete[] mpElementArray;
  mpElementArray = nullptr;
  mElementNum = 0;
  mContentsPool.clear();
}

void rZone::setElements(nZone::cLayoutElement* elements, u32 num) {
  clear();
  mpElementArray = elements;
  mElementNum = elements ? num : 0;
}
