#pragma once
// A collision object ("obc"): an object's collision as parts made of
// primitive shapes instead of a polygon mesh. The records, the part words
// and the per-geometry words are kept and saved as read; nothing here gives
// them a meaning. Every count in a file is checked against the bytes left
// before anything is allocated, and a file that fails leaves the resource
// empty.
#include "engine/core/KxArray.h"
#include "engine/core/KxMath.h"
#include "engine/core/cResource.h"

class KxGeometry;
class KxStreamReader;
class KxStreamWriter;

namespace nCollisionObj {
constexpr u32 VERSION = 2008112600;
// The header.
constexpr u32 H_MAGIC = 0, H_VERSION = 4, H_RECORD_NUM = 8, H_PARTS_NUM = 12, HEADER_SIZE = 16;
constexpr u32 RECORD_SIZE = 32;
// A part's head: geometry count, part word, box (min x, y, z, w; max x, y, z, w).
constexpr u32 P_GEOMETRY_NUM = 0, P_PART_WORD = 4, P_BOX = 8, PART_HEAD_SIZE = 40;
// Each geometry costs its word and its type code before its shape data.
constexpr u32 GEOMETRY_HEAD_SIZE = 8;
static_assert(H_PARTS_NUM + 4 == HEADER_SIZE && P_BOX + 32 == PART_HEAD_SIZE);
// The shapes a part may hold, and their binary forms in f32 values.
constexpr u32 SPHERE = 5, CAPSULE = 6, BOX = 7, ORIENTED_BOX = 8, TRIANGLE = 11;
// The f32 count of a shape code's binary form; 0 for a code a part cannot hold.
constexpr u32 shapeFloats(u32 type) {
  switch (type) {
    case SPHERE: return 4;
    case CAPSULE: return 9;
    case BOX: return 8;
    case ORIENTED_BOX: return 20;
    case TRIANGLE: return 12;
    default: return 0;
  }
}
// The smallest shape, for the count checks.
constexpr u32 MIN_SHAPE_SIZE = 16;
}  // namespace nCollisionObj

class rCollisionObj : public cResource {
  KX_DECLARE_DTI(rCollisionObj)
 public:
  class cPartsData : public KxObject {
    KX_DECLARE_DTI(cPartsData)
   public:
    cPartsData();
    ~cPartsData() override;

    // Empties the part: no geometries, no words, a zero box.
    void clear();
    // Reads one part; `bytesLeft` bounds the geometry count. False (the part
    // cleared) on a short stream or a shape code outside the five.
    bool read(KxStreamReader* reader, u64 bytesLeft);
    bool write(KxStreamWriter* writer) const;

    u32 getPartWord() const { return mPartWord; }
    const KxVector3& getBoxMin() const { return mBox[0]; }
    const KxVector3& getBoxMax() const { return mBox[1]; }
    u32 getGeometryNum() const { return mGeometryArray.length(); }
    KxGeometry* getGeometry(u32 i) const;
    // The file's word of geometry i; 0 past the count.
    u32 getGeometryWord(u32 i) const { return i < getGeometryNum() ? mpGeometryWord[i] : 0; }

   private:
    u32 mPartWord = 0;
    KxVector3 mBox[2];
    KxArray mGeometryArray;
    u32* mpGeometryWord = nullptr;
  };

  rCollisionObj();
  ~rCollisionObj() override;

  void registerProperties(KxPropertyList* list) override;      // slot 4
  const char* getExtension() const override { return "obc"; }  // slot 7
  bool load(KxStream* stream) override;                         // slot 13
  bool save(KxStream* stream) override;                         // slot 14
  void clear() override;                                        // slot 17
  virtual bool read(KxStreamReader* reader);                    // slot 18
  virtual bool write(KxStreamWriter* writer);                   // slot 19

  u32 getMagic() const { return mMagic; }
  u32 getVersion() const { return mVersion; }
  u32 getPartsNum() const { return mPartsNum; }
  const cPartsData* getPart(u32 i) const { return i < mPartsNum ? &mpParts[i] : nullptr; }
  u32 getRecordNum() const { return mRecordNum; }
  // Record i's 32 bytes; null past the count.
  const u8* getRecord(u32 i) const { return i < mRecordNum ? mpRecord + u64(i) * nCollisionObj::RECORD_SIZE : nullptr; }

 private:
  void setReadOnly(u32) {}

  u32 mMagic = 0;
  u32 mVersion = nCollisionObj::VERSION;
  cPartsData* mpParts = nullptr;
  u32 mPartsNum = 0;
  u8* mpRecord = nullptr;
  u32 mRecordNum = 0;
};
