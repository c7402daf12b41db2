#pragma once
// Listeners: the objects that collect the layout elements containing a
// watched position. A listener belongs to one query at a time and takes no
// lock; game thread only.
#include "engine/core/KxMath.h"
#include "engine/core/KxObject.h"
#include "engine/core/KxProperty.h"

namespace nZone {
class cLayoutElement;
}

// The base; its record makes no instance.
class cZoneListener : public KxObject {
  KX_DECLARE_DTI(cZoneListener)
 public:
  cZoneListener() = default;

  u32 mMask0 = 0x7fffffff;
  u32 mMask1 = 0x7fffffff;
  void* mpUser0 = nullptr;
  void* mpUser1 = nullptr;
  s32 mUserIndex = -1;
  u32 mUserCount = 1;
  u8 mFlag0 = 1;
  u8 mFlag1 = 0;
  u8 mFlag2 = 0;
};

class cZoneListenerEx : public cZoneListener {
  KX_DECLARE_DTI(cZoneListenerEx)
 public:
  cZoneListenerEx() = default;
  ~cZoneListenerEx() override;
  cZoneListenerEx(const cZoneListenerEx&) = delete;
  cZoneListenerEx& operator=(const cZoneListenerEx&) = delete;

  void registerProperties(KxPropertyList* list) override;          // slot 4
  // Stores the element; a full buffer grows by two entries unless growth is
  // off (false, nothing stored) or memory runs out (false).
  virtual bool addHit(nZone::cLayoutElement* element);               // slot 6
  // The watched vector3, else zero.
  virtual KxVector3 getPosition() const;                             // slot 7
  virtual void getDirection(KxVector3& origin, KxVector3& axis) const {  // slot 8
    origin = KxVector3();
    axis = KxVector3(1, 0, 0);
  }
  virtual u32 getUserValue() const { return 0; }                     // slot 9

  // Null at or past the count.
  KxObject* getHitObject(u32 index) const;
  u32 getHitNum() const { return mLayoutElementArrayNum; }
  u32 getHitMax() const { return mLayoutElementArrayMax; }
  nZone::cLayoutElement* getHit(u32 index) const {
    return index < mLayoutElementArrayNum ? HitLayoutArray[index] : nullptr;
  }

  KxProperty mWatchProperty{};  // the object and field to watch; empty: type 0
  nZone::cLayoutElement** HitLayoutArray = nullptr;
  u32 mLayoutElementArrayNum = 0;
  u32 mLayoutElementArrayMax = 0;
  bool mFlgAutoExpandBuffer = true;
};
