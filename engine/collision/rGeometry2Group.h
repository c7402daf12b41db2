#pragma once
// A "geog" file: several "geo2" resources in one object file. Every member
// read names the group as its parent.
#include "engine/collision/rGeometry2.h"
#include "engine/core/KxArray.h"

class rGeometry2Group : public cResource {
  KX_DECLARE_DTI(rGeometry2Group)
 public:
  static constexpr u32 MAGIC = 0x676F6567;  // "geog"
  static constexpr u32 VERSION = 201030400;

  rGeometry2Group();
  ~rGeometry2Group() override;

  void registerProperties(KxPropertyList* list) override;
  const char* getExtension() const override { return "geog"; }
  bool load(KxStream* stream) override;
  bool save(KxStream* stream) override;
  bool unload() override;
  void clear() override { unload(); }

  rGeometry2* getGeometryResource(u32 index) const { return kxCast<rGeometry2>(mGeometryResourceArray.get(index)); }
  u32 getGeometryResourceNum() const { return mGeometryResourceArray.length(); }
  // Takes ownership and names the group as the member's parent; false when full.
  bool addGeometryResource(rGeometry2* member);

  u32 mMagic = 0;
  u32 mVersion = 0;
  KxArray mGeometryResourceArray;
};
