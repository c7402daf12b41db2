#pragma once
// A unit that plays one timeline: each frame it binds every track to a live
// object (creating the units of unit tracks, finding systems, following
// sub-object fields, looking up the named property of the parent track's
// object) and, when the play position changed, writes each value track's
// value at that position through the property list. Then it advances by its
// speed and the unit's time step, wrapping or stopping at the ends.
#include "engine/core/KxProperty.h"
#include "engine/framework/cUnit.h"
#include "engine/framework/cUnitRef.h"
#include "engine/framework/rScheduler.h"

class uScheduler : public cUnit {
  KX_DECLARE_DTI(uScheduler)
 public:
  static constexpr u32 NONE = 0xFFFFFFFF;
  // Entries that a data file must never drive: tool and configuration ones.
  static constexpr u16 FORBIDDEN_FLAGS = KX_PROP_TOOL_0008 | KX_PROP_CONFIG;

  struct TrackState {
    const rScheduler::Track* track;  // null once switched off
    u32 typeAndCursor;               // type in the low byte, key cursor above
    KxObject* object;
    KxProperty property;

    u8 type() const { return u8(typeAndCursor); }
    u32 cursor() const { return typeAndCursor >> 8; }
    void setCursor(u32 c) { typeAndCursor = (typeAndCursor & 0xff) | (c << 8); }
  };

  uScheduler();
  ~uScheduler() override;

  KxObject* getSubObject() override { return cUnit::getSubObject(); }
  void registerProperties(KxPropertyList* list) override;
  void move() override;
  void moveThird() override {}
  void moveSecond() override {}
  void draw(cDraw*) override {}
  void kill() override;

  void setScheduler(rScheduler* scheduler);
  rScheduler* getData() const { return mpScheduler; }
  u32 getFrame() const { return u32(mFrame); }
  void setFrame(u32 frame) {
    if (mpScheduler) mFrame = f32(frame);
  }
  f32 getFrameF() const { return mFrame; }
  void setFrameF(f32 frame) { mFrame = frame; }
  f32 getPrevFrame() const { return mPrevFrame; }
  void setPause(bool pause);
  bool isPause() const { return mPause; }
  u32 getFrameNum() const { return mpScheduler ? mpScheduler->getFrameNum() : 0; }
  u32 getNextFrame() const { return u32(mFrame + mSpeed * getDeltaTime()); }

  u32 getUnitNum() const { return mUnitListCount; }
  KxObject* getUnit(u32 i) const { return i < mUnitListCount ? mpUnitRefs[i].get() : nullptr; }
  void setUnit(KxObject* object, u32 i) {
    if (i >= mUnitListCount) return;
    mpUnitRefs[i] = kxCast<cUnit>(object);
    mpUnitList[i]->object = mpUnitRefs[i].get();
  }
  void setUnitNum(u32) {}
  u32 findUnitIndex(const KxDTI* type, const char* name) const;

  u32 getMarkerNo() const;
  void setMarkerNo(u32 n);
  f32 getMarkerFrame() const;
  void setMarkerFrame(f32 x);

  u32 getTrackStateNum() const { return mTrackCount; }
  const TrackState* getTrackState(u32 i) const { return i < mTrackCount ? &mpTracks[i] : nullptr; }

  f32 mSpeed = 1.0f;
  bool mPause = true;
  bool mLoop = true;
  bool mFloorFrame = false;
  bool mMarkerAdjust = true;
  bool mKillUnitsOnRelease = true;

 private:
  void releaseTracks(bool killUnits);
  void evaluate(bool apply);
  void bindProperty(TrackState& s, KxObject* owner);
  void applyTrack(TrackState& s, f32 f, f32 p, u32 a);
  KxObject* parentObject(const TrackState& s) const;
  u32 markerCount() const;
  u32 markerFrame(u32 i) const;

  u32 mTrackCount = 0;
  f32 mFrame = 0.0f;
  f32 mPrevFrame = -1.0f;
  TrackState* mpTracks = nullptr;
  TrackState** mpUnitList = nullptr;
  // The units of the unit tracks, held weakly: a unit deleted while the
  // player does not move reads null instead of leaving a dangling pointer.
  cUnitRef<>* mpUnitRefs = nullptr;
  u32 mUnitListCount = 0;
  rScheduler* mpScheduler = nullptr;
};

// The same player for tools, hidden from debug menus.
class uSchedulerEdit : public uScheduler {
  KX_DECLARE_DTI(uSchedulerEdit)
 public:
  ~uSchedulerEdit() override = default;
};
