/*
 * Keeps a list of owned geometry resources and moves it between memory and an 8-byte header
 * followed by one object file. A read goes in stages: the header, the objects, then the checks for
 * shared holds and foreign classes; a failure at any stage leaves the list empty. Members get
 * their parent link when they are added by hand or once a read has passed the checks.
 */
#include "engine/collision/rGeometry2Group.h"

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"

KX_DEFINE_DTI(rGeometry2Group, cResource, 0);

rGeometry2Group::rGeometry2Group() {
  addAttr(22);
  mGeometryResourceArray.setAutoDelete(true);
  mGeometryResourceArray.setElementClass(&rGeometry2::DTI);
}

rGeometry2Group::~rGeometry2Group() { unload(); }

void rGeometry2Group::registerProperties(KxPropertyList* list) {
  cResource::registerProperties(list);
  list->addField<KX_PROP_U32>("mMagic", this, &mMagic, KX_PROP_NO_TABLE);
  list->addField<KX_PROP_U32>("mVersion", this, &mVersion, KX_PROP_NO_TABLE);
  list->addField<KX_PROP_CLASS>("mGeometryResourceArray", this, &mGeometryResourceArray, KX_PROP_NO_TABLE);
}

bool rGeometry2Group::unload() {
  mGeometryResourceArray.deleteAll();
  return true;
}

bool rGeometry2Group::addGeometryResource(rGeometry2* member) {
  // A null member or a full array leaves the member with the caller and its parent link untouched.
  if (!member || !mGeometryResourceArray.push(member)) return false;
  member->setParentResource(this);
  return true;
}

bool rGeometry2Group::load(KxStream* stream) {
  unload();
  mMagic = mVersion = 0;
  if (!nGeometry2::readHeader(stream, &mMagic, &mVersion) || mMagic != MAGIC || mVersion != VERSION) return false;
  bool ok = nGeometry2::readObjectFile(stream, this);
  // mMagic and mVersion are registered as properties, so the object read may write them; the
  // values checked above are put back.
  mMagic = MAGIC;
  mVersion = VERSION;
  bool abandon = false;
  if (ok && !nGeometry2::ownsEachOnce(this, &abandon)) {
    // What the file holds twice is let go; an unknown holder leaves it all.
    if (abandon) mGeometryResourceArray.clear(true);
    unload();
    return false;
  }
  // Members of another class are not kept: the read fails.
  for (u32 i = 0; ok && i < mGeometryResourceArray.length(); ++i) {
    KxObject* e = mGeometryResourceArray.get(i);
    // A null entry passes and keeps its index.
    if (e && (!kxCast<rGeometry2>(e) || !kxCast<rGeometry2>(e)->holdsOwnClasses())) ok = false;
  }
  if (!ok) {
    unload();
    return false;
  }
  for (u32 i = 0; i < mGeometryResourceArray.length(); ++i)
    if (rGeometry2* g = getGeometryResource(i)) g->setParentResource(this);
  return true;
}

bool rGeometry2Group::save(KxStream* stream) {
  if (!stream || !stream->isWritable()) return false;
  mMagic = MAGIC;
  mVersion = VERSION;
  return nGeometry2::writeHeader(stream, mMagic, mVersion) && nGeometry2::writeObjectFile(stream, this, nullptr);
}
