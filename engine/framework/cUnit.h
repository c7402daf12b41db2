#pragma once
// The base of every unit: a scene object that lives in one move line of the
// unit system, moves and draws each frame and is killed rather than deleted.
#include <atomic>

#include "engine/core/KxObject.h"
#include "engine/core/KxString.h"

struct KxVector3;
class cDraw;
class cUnitRefBase;

class cUnit : public KxObject {
  KX_DECLARE_DTI(cUnit)
 public:
  enum State : u32 {
    STATE_NONE = 0,  // taken out of its line
    STATE_NEW = 1,
    STATE_ACTIVE = 2,
    STATE_KILL = 3,  // kill requested
    STATE_DEAD = 4,
  };
  enum Flag : u32 {
    FLAG_STATE_MASK = 0x7,
    FLAG_LINE_SHIFT = 3,
    FLAG_LINE_MASK = 0x7f << FLAG_LINE_SHIFT,
    FLAG_MOVE = 1u << 10,
    FLAG_DRAW = 1u << 11,
    FLAG_FIX = 1u << 13,
    FLAG_SHOWN = 1u << 14,
    FLAG_VIEW_SHIFT = 16,
    FLAG_VIEW_MASK = 0x3ffu << FLAG_VIEW_SHIFT,
  };
  static constexpr u32 NO_LINE = 127;

  cUnit();
  ~cUnit() override;

  KxObject* getSubObject() override { return nullptr; }
  void registerProperties(KxPropertyList* list) override;
  bool isAlive() const override {
    const u32 s = getBeFlag();
    return s == STATE_NEW || s == STATE_ACTIVE;
  }

  virtual void setup() {}                                     // slot 6: once, leaving state new
  virtual u64 getDefaultUnitGroup() { return 0; }             // slot 7: for a group mask of 0
  virtual u64 getFixedUnitGroup() { return 0; }               // slot 8: always added
  virtual void move() {}                                      // slot 9: first pass
  virtual void moveThird() {}                                 // slot 10: third pass
  virtual void moveSecond() {}                                // slot 11: second pass
  virtual void draw(cDraw* draw) { (void)draw; }              // slot 12
  virtual bool getBoundingSphere(KxVector3* centre, f32* radius) {  // slot 13
    (void)centre;
    (void)radius;
    return false;
  }
  virtual const char* getName() const;                        // slot 14: the class name
  virtual void shiftOrigin(const KxVector3& offset, const KxVector3& origin) {  // slot 15
    (void)offset;
    (void)origin;
  }
  virtual void kill();                                        // slot 16

  // Move: the state is active and the Move bit is set.
  bool isMove() const { return getBeFlag() == STATE_ACTIVE && (flags() & FLAG_MOVE); }
  void setMove(bool on) { setBits(FLAG_MOVE, on); }
  bool getTrans() const { return flags() & FLAG_DRAW; }
  void setDraw(bool on) { setBits(FLAG_DRAW, on); }
  bool isFix() const { return flags() & FLAG_FIX; }
  void setFix(bool on) { setBits(FLAG_FIX, on); }
  bool isShown() const { return flags() & FLAG_SHOWN; }
  void setShown(bool on) { setBits(FLAG_SHOWN, on); }
  u32 getDrawMode() const { return mDrawMode; }
  void setDrawMode(u32 mode) { mDrawMode = mode; }
  u32 getDrawView() const { return (flags() & FLAG_VIEW_MASK) >> FLAG_VIEW_SHIFT; }
  void setDrawView(u32 view) { setField(FLAG_VIEW_MASK, (view & 0x3ff) << FLAG_VIEW_SHIFT); }
  // Changes no list: moving a unit between lines is the unit system's job.
  u32 getMoveLine() const { return (flags() & FLAG_LINE_MASK) >> FLAG_LINE_SHIFT; }
  void setMoveLine(u32 line) { setField(FLAG_LINE_MASK, (line & 0x7f) << FLAG_LINE_SHIFT); }
  u32 getBeFlag() const { return flags() & FLAG_STATE_MASK; }
  void setBeFlag(u32 state) { setField(FLAG_STATE_MASK, state & FLAG_STATE_MASK); }
  u32 getFlags() const { return flags(); }
  // The name is the class's; setting it changes nothing.
  void setName(const KxString&) {}

  cUnit* getNext() const { return mpNext; }
  cUnit* getPrev() const { return mpPrev; }
  f32 getDeltaTime() const { return mDeltaTime; }
  // For a unit that runs on another clock than its line's.
  void setDeltaTime(f32 frames) { mDeltaTime = frames; }
  u64 getUnitGroup() const { return mUnitGroup; }

  u32 mRno = 0;        // routine step of the subclass's state machine
  u32 mUnitParam = 0;  // free word for the subclass

 private:
  friend class sUnit;
  friend class cUnitRefBase;

  // The flags word is read by weak references and by other units' jobs while
  // its own unit runs, so it changes atomically.
  u32 flags() const { return mFlags.load(std::memory_order_acquire); }
  void setBits(u32 bits, bool on) {
    if (on)
      mFlags.fetch_or(bits, std::memory_order_acq_rel);
    else
      mFlags.fetch_and(~bits, std::memory_order_acq_rel);
  }
  void setField(u32 mask, u32 value) {
    u32 old = mFlags.load(std::memory_order_relaxed);
    while (!mFlags.compare_exchange_weak(old, (old & ~mask) | value, std::memory_order_acq_rel)) {
    }
  }

  std::atomic<u32> mFlags;
  u32 mDrawMode = 0;  // compared with the draw context's view mask; 0 draws nowhere
  cUnit* mpNext = nullptr;
  cUnit* mpPrev = nullptr;
  f32 mDeltaTime = 1.0f;  // main delta time times the line's speed, set before moving
  u64 mUnitGroup = 0;
  // The weak references that point at this unit; changed under their list's mutex.
  std::atomic<cUnitRefBase*> mpRefs{nullptr};
};
