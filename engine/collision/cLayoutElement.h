#pragma once
// A zone layout element: one zone shape (owned, or external: in a resource
// block or shared with another element) with its priority, flags, ids and a
// reference into a contents pool. Game thread only.
#include "engine/collision/ShapeInfoBase.h"

class cZoneLayout;
class cZoneExtendObject;

namespace nZone {

class cContentsPool;

class cLayoutElement : public KxObject {
  KX_DECLARE_DTI(cLayoutElement)
 public:
  cLayoutElement() = default;
  ~cLayoutElement() override;
  cLayoutElement(const cLayoutElement&) = delete;
  cLayoutElement& operator=(const cLayoutElement&) = delete;

  void registerProperties(KxPropertyList* list) override;  // slot 4
  // Priority, enable flag, an owned copy of the shape and the contents.
  virtual void copy(const cLayoutElement* other);          // slot 6

  s32 getContentsPoolID() const { return mContentsPoolID; }
  // Kept without a pool, or when it indexes one of its lists; else ignored.
  void setContentsPoolID(s32 id);
  u32 getShapeTypeInterface() const { return mpShapeInfo ? mpShapeInfo->getShapeType() : SHAPE_BASE; }
  void setShapeTypeInterface(u32 code) { changeShapeType(code); }
  ShapeInfoBase* getShapeInfo() const { return mpShapeInfo; }
  KxObject* getShapeInfoObject() const { return mpShapeInfo; }
  // An owned shape it replaces is deleted; the new one is owned.
  void setShapeInfo(ShapeInfoBase* shape);
  void setShapeInfoObject(KxObject* shape) { setShapeInfo(kxCast<ShapeInfoBase>(shape)); }
  // The code the resource writer lists: 0 without a shape.
  u32 getShapeTypeForWrite() const { return getShapeTypeInterface(); }
  s32 getGroupNo() const { return GNo; }
  // Without a pool it is stored; with one it also selects the first list of
  // that group, and a group no list has changes nothing.
  void setGroupNo(s32 group);

  // Replaces the shape by one of the code's class carrying the geometry
  // over; codes above 11 are ignored.
  void changeShapeType(u32 code);
  // The code's default shape built in the block (external); above 11 no
  // shape. False when the block has no room left.
  bool createNativeShape(KxShapeBuffer& buffer, u32 code);
  // The other's shape shared or as an owned copy. Only a shape in a
  // resource block is shared: another element's owned shape may be freed
  // under this one, so it is copied.
  void setShapeFrom(const cLayoutElement* other, bool share);
  void copyContents(const cLayoutElement* other);
  // The element record of a zone file. False when an extension object does
  // not read as a cZoneExtendObject (or its block fails); the shape and the
  // fields read so far are kept.
  bool readBinary(KxStreamReader* reader);
  bool writeBinary(KxStreamWriter* writer);
  // Back to the shape of the same element in the layout's resource, or none.
  void restoreShape();

  cZoneLayout* mpOwner = nullptr;
  s32 mPriority = 512;
  ShapeInfoBase* mpShapeInfo = nullptr;
  s32 mContentsPoolID = -1;
  s32 GNo = -1;
  bool mIsEnable = true;
  bool mIsDynamic = false;
  u8 mIsExternalShape = 0;
  u32 mIndex = 0;
  u32 mLayoutGroupIndex = 0;
  u32 mIndexOfLayoutGroup = 0;
  cZoneExtendObject* mpExtendObj = nullptr;
  u32 mUniqueID = 0xFFFFFFFF;
  s32 mGroupID = -1;
  cContentsPool* mpContentsPool = nullptr;

 private:
  void dropShape();
  void setGroupNoDirect(s32 group) { setGroupNo(group); }
};

}  // namespace nZone
