#pragma once
// The assertions of spirit vision: what the player has claimed about the
// senses seen in the movie, by number and change number, with the changes
// the script asks for kept apart until they are committed.
#include "engine/core/KxTypes.h"
#include "game/framework/cAppObjUnit.h"
#include "game/special/cAssertionTag.h"

class cSaveBlock;
class cSaveBlockView;
class uBackLogGUI;

class cSpiritAssertionMgr : public cAppObjUnit {
  KX_DECLARE_DTI(cSpiritAssertionMgr)
 public:
  static constexpr u32 ASSERTION_MAX = 8;
  static constexpr u32 LABEL_SIZE = 32;
  enum : u32 { REQ_NONE = 0, REQ_CHANGE = 1, REQ_NEW = 2 };
  class cAssertion : public KxObject {
    KX_DECLARE_DTI(cAssertion)
   public:
    cAssertion() = default;
    cAssertion(s32 no, s32 change, u32 req) : mTag(cAssertionTag::Data{no, u32(change)}), mReqChange(req) {}
    cAssertion(const cAssertion& other) : KxObject(), mTag(other.mTag), mReqChange(other.mReqChange) {}
    cAssertion& operator=(const cAssertion& other) {
      mTag = other.mTag;
      mReqChange = other.mReqChange;
      return *this;
    }
    void registerProperties(KxPropertyList* list) override;
    s32 getNo() const { return mTag.mData.mAssertNo; }
    s32 getChange() const { return s32(mTag.mData.mChangeNo); }

    cAssertionTag mTag;
    u32 mReqChange = REQ_NONE;
  };

  void registerProperties(KxPropertyList* list) override;

  // A new list for a segment: its phase and the label of its first
  // assertion's backlog text.
  void reset(u32 phase, s32 backlogLabel);
  void clear();
  // Appends one kept assertion; nothing with the list full.
  bool add(s32 no, s32 change);
  // A new assertion before the first one numbered `before`, at the end for
  // -1 or a number not held; nothing with the list full.
  bool insertAssertion(s32 before, s32 no, s32 change);
  // The last held assertion numbered `no` is to change at the next commit.
  bool requestChange(s32 no);
  // Requested changes raise their change number; every mark is cleared.
  void commitChanges();
  // Entry i, or entry 0 for an index past the held ones.
  const cAssertion& getAssertion(u32 i) const { return mAssertion[i < mAssertionNum ? i : 0]; }
  // "AST_<phase>_<number>_<change>".
  void makeLabel(char (&out)[LABEL_SIZE], s32 no, s32 change) const;
  void getLabel(char (&out)[LABEL_SIZE], u32 i) const;
  // One backlog record per held assertion (script type 13, index 21, label
  // base + i, page 0, name tag 30); nothing without a base label.
  void writeBacklog(uBackLogGUI* backlog) const;

  // ---- its part of the unit's save block
  static constexpr u32 SAVE_SIZE = 12 + ASSERTION_MAX * 12;
  void saveState(cSaveBlock& out, u32 at) const;
  static bool checkState(const cSaveBlockView& in, u32 at);
  void loadState(const cSaveBlockView& in, u32 at);

  u32 mPhase = 0;
  s32 mBacklogLabel = -1;  // first backlog label, -1 for none
  u32 mAssertionNum = 0;
  cAssertion mAssertion[ASSERTION_MAX];
};
