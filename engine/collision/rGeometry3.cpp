/*
 * Holds joint groups and a lookup table, read and written as an 8-byte header followed by one
 * object file. Table entries are group indices that nothing checks when they are set, so their
 * range is tested at lookup instead. unload drops groups and table together; load runs it first,
 * and again when the objects read are refused.
 */
#include "engine/collision/rGeometry3.h"

#include "engine/collision/rGeometry2.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"

KX_DEFINE_DTI(rGeometry3, cResource, 0);

rGeometry3::rGeometry3() {
  addAttr(22);
  mGroupArray.setAutoDelete(true);
  mGroupArray.setElementClass(&nCollision::cGeometryJointGroup::DTI);
}

rGeometry3::~rGeometry3() { unload(); }

void rGeometry3::registerProperties(KxPropertyList* list) {
  cResource::registerProperties(list);
  list->addField<KX_PROP_CLASS>("mGroupArray", this, &mGroupArray);
  list->addArrayAccessor<KX_PROP_U32>("UniqueIDTable", this, &rGeometry3::getUniqueIDTable,
                                      &rGeometry3::getUniqueIDTableNum, &rGeometry3::setUniqueIDTable,
                                      &rGeometry3::resizeUniqueIDTable, KX_PROP_NO_TABLE);
  list->addField<KX_PROP_BOOL>("mFlgEnableMotionSequence", this, &mFlgEnableMotionSequence, KX_PROP_NO_TABLE);
}

void rGeometry3::freeUniqueIDTable() {
  kxClassBlockFree(rGeometry3::DTI, mpUniqueIDTable);
  mpUniqueIDTable = nullptr;
  mUniqueIDNum = 0;
}

// Old values are not carried over, even when the count is unchanged.
void rGeometry3::resizeUniqueIDTable(u32 count) {
  freeUniqueIDTable();
  if (count == 0) return;
  // The size is worked out in 64 bits: a count of 0x40000000 asks for 0x100000000 bytes instead of
  // wrapping to 0.
  mpUniqueIDTable = static_cast<u32*>(kxClassBlockAlloc(rGeometry3::DTI, u64(count) * sizeof(u32), true));
  mUniqueIDNum = mpUniqueIDTable ? count : 0;
}

nCollision::cGeometryJointGroup* rGeometry3::getGroupByUniqueID(u32 id) const {
  // With a table of {2, 0} and two groups, id 1 gives group 0, id 0 names group 2 and gives null,
  // and id 2 lies outside the table.
  if (id >= mUniqueIDNum) return nullptr;
  const u32 index = mpUniqueIDTable[id];
  return index < getGroupNum() ? getGroup(index) : nullptr;
}

bool rGeometry3::addGroup(nCollision::cGeometryJointGroup* group) { return group && mGroupArray.push(group); }

bool rGeometry3::unload() {
  mGroupArray.deleteAll();
  freeUniqueIDTable();
  return true;
}

bool rGeometry3::load(KxStream* stream) {
  unload();
  u32 magic = 0, version = 0;
  if (!nGeometry2::readHeader(stream, &magic, &version) || magic != MAGIC || version != VERSION) return false;
  bool ok = nGeometry2::readObjectFile(stream, this);
  bool abandon = false;
  if (ok && !nGeometry2::ownsEachOnce(this, &abandon)) {
    // What the file holds twice is let go; an unknown holder leaves it all.
    if (abandon) mGroupArray.clear(true);
    unload();
    return false;
  }
  // Groups of another class are not kept: the read fails.
  for (u32 i = 0; ok && i < mGroupArray.length(); ++i) {
    KxObject* e = mGroupArray.get(i);
    if (e && !kxCast<nCollision::cGeometryJointGroup>(e)) ok = false;
  }
  // This also catches a failed object read, which skips both checks above and may have filled part
  // of the groups or the table.
  if (!ok) unload();
  return ok;
}

bool rGeometry3::save(KxStream* stream) {
  if (!stream || !stream->isWritable()) return false;
  return nGeometry2::writeHeader(stream, MAGIC, VERSION) &&
         nGeometry2::writeObjectFile(stream, this, &rGeometry3::DTI);
}
