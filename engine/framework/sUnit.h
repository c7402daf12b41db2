#pragma once
// The unit system: owns every unit. Units live in numbered move lines (doubly
// linked, processed in line order) and belong to up to 64 unit groups that can
// be switched off for moving and for drawing. Three update passes a frame run
// the unit state machine (new, active, kill requested, dead); a parallel line
// runs its units' first and third passes as jobs on the job threads.
#include "engine/core/KxArray.h"
#include "engine/framework/cSystem.h"
#include "engine/framework/cUnit.h"
#include "engine/render/cDraw.h"

class sUnit : public cSystem {
  KX_DECLARE_DTI(sUnit)
 public:
  static constexpr u32 MOVE_LINE_MAX = 64;
  static constexpr u32 UNIT_GROUP_MAX = 64;

  class MoveLine : public KxObject {
    KX_DECLARE_DTI(MoveLine)
   public:
    enum : u32 { FLAG_PARALLEL = 1, FLAG_PAUSE = 2, FLAG_DRAW = 4, INDEX_SHIFT = 3 };

    void registerProperties(KxPropertyList* list) override;

    bool isParallel() const { return mFlags & FLAG_PARALLEL; }
    void setParallel(bool on) { setFlag(FLAG_PARALLEL, on); }
    bool isPause() const { return mFlags & FLAG_PAUSE; }
    void setPause(bool on) { setFlag(FLAG_PAUSE, on); }
    bool isDraw() const { return mFlags & FLAG_DRAW; }
    void setDraw(bool on) { setFlag(FLAG_DRAW, on); }
    u32 getIndex() const { return (mFlags >> INDEX_SHIFT) & 0x3f; }
    f32 getDeltaTime() const { return mDeltaTime; }
    void setDeltaTime(f32 speed) { mDeltaTime = speed; }
    cUnit* getHead() const { return mpHead; }
    cUnit* getTail() const { return mpTail; }
    u32 getUnitNum() const;
    void setCount(u32) {}  // the count follows the units
    // The "Unit" array: element i is the i-th unit, null past the end;
    // setting an element appends that unit to this line.
    KxObject* getUnitAt(u32 index) const;
    void setUnitAt(KxObject* unit, u32 index);
    void resizeUnits(u32) {}

    const char* mName = nullptr;  // display name; the unit system never fills it

   private:
    friend class sUnit;
    void setFlag(u32 bit, bool on) { mFlags = on ? (mFlags | bit) : (mFlags & ~bit); }

    u32 mFlags = FLAG_PARALLEL | FLAG_DRAW;
    cUnit* mpHead = nullptr;
    cUnit* mpTail = nullptr;
    f32 mDeltaTime = 1.0f;  // the line's speed factor
    // Per pass with jobs (first, third): whether this parallel line's units
    // were last found too cheap to share, so the walk moves them itself.
    bool mInline[2] = {false, false};
  };

  // A group's members: a list of units it does not own.
  class UnitGroup : public KxObject {
    KX_DECLARE_DTI(UnitGroup)
   public:
    u32 getMemberNum() const { return mMember.length(); }
    cUnit* getMember(u32 i) const { return static_cast<cUnit*>(mMember.get(i)); }

    const char* mName = nullptr;

   private:
    friend class sUnit;
    bool add(cUnit* unit) { return mMember.push(unit); }
    // Finds the unit's entry and shifts the later ones down.
    void remove(const cUnit* unit);
    void clear() { mMember.clear(); }

    KxArray mMember;  // does not own its units
  };

  explicit sUnit(u32 lineCount = 32, u32 groupCount = 64);
  ~sUnit() override;

  static sUnit* get() { return spInstance.load(std::memory_order_acquire); }

  void registerProperties(KxPropertyList* list) override;
  void reset() override;                                                         // slot 6
  void update() override;                                                        // slot 7: first pass
  void shiftOrigin(const KxVector3& offset, const KxVector3& origin) override;  // slot 9
  virtual void updateThird();                                                    // slot 10
  virtual void updateSecond();                                                   // slot 11
  virtual const char* getLineName(u32 line) const;                               // slot 12
  virtual void draw(cDraw* draw);                                                // slot 13
  virtual void updateLine(u32 line);                                             // slot 14
  virtual void updateLineThird(u32 line);                                        // slot 15
  virtual void updateLineSecond(u32 line);                                       // slot 16
  virtual void shiftOriginLine(u32 line, const KxVector3& offset, const KxVector3& origin);  // slot 17
  virtual const char* getGroupName(u32 group) const;                             // slot 18
  // Stores the unit's default groups in its mask and returns them.
  virtual u64 setDefaultUnitGroup(cUnit* unit);                                  // slot 19

  // False for a null unit, a unit already in a line or a line out of range.
  bool addUnit(u32 line, cUnit* unit, u64 groupMask);
  bool addUnitTop(u32 line, cUnit* unit, u64 groupMask);
  bool addUnitLike(u32 line, cUnit* unit, const cUnit* reference);
  // False for a null unit or one in no line.
  bool removeUnit(cUnit* unit);
  void setUnitGroup(cUnit* unit, u64 groupMask);
  void killAll();

  void setMoveGroup(u32 group, bool on);
  void setDrawGroup(u32 group, bool on);
  u64 getMoveMask() const { return mMoveMask; }
  u64 getDrawMask() const { return mDrawMask; }
  bool isDrawGroup(const cUnit* unit) const;
  bool isDrawUnit(const cUnit* unit) const;

  u32 getLineCount() const { return mLineCount; }
  u32 getGroupCount() const { return mGroupCount; }
  MoveLine* getMoveLine(u32 line) { return line < MOVE_LINE_MAX ? &mLine[line] : nullptr; }
  UnitGroup* getUnitGroup(u32 group) { return group < UNIT_GROUP_MAX ? &mGroup[group] : nullptr; }

 private:
  enum class Insert { TAIL, HEAD };
  bool insertUnit(u32 line, cUnit* unit, u64 groupMask, Insert where);
  void unlink(MoveLine& line, cUnit* unit);
  void leaveGroups(cUnit* unit);
  void destroyUnit(MoveLine& line, cUnit* unit);
  bool passGate(const MoveLine& line) const;
  bool isMovable(const cUnit* unit) const;
  bool isDrawable(const MoveLine& line, const cUnit* unit, u32 viewMask, u32 viewBit) const;

  MoveLine mLine[MOVE_LINE_MAX];
  u32 mLineCount;
  u32 mReserved = 0;
  UnitGroup mGroup[UNIT_GROUP_MAX];
  u32 mGroupCount;
  u64 mMoveMask = ~0ull;
  u64 mDrawMask = ~0ull;
  cDraw mSlice[2];  // one per job thread during a parallel draw pass

  static std::atomic<sUnit*> spInstance;
};
