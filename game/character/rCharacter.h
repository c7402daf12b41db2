#pragma once
// A character's data file ("chr"): its model and motion list, which of the
// model's 128 parts are shown, the numbered action timelines that the action
// controller plays, and eight rotation constraints between joints. It is one
// object tree in the binary object form, header kind 2, read and written
// through the object serializer; its references resolve through the
// resource manager.
#include "engine/core/KxArray.h"
#include "engine/core/KxMath.h"
#include "engine/core/cResource.h"

class rModel;
class rMotionList;
class rScheduler;

class rCharacter : public cResource {
  KX_DECLARE_DTI(rCharacter)
 public:
  static constexpr u16 FILE_KIND = 2;
  static constexpr u32 OBJECT_TABLE_SIZE = 0x10000;
  static constexpr u32 PARTS_NUM = 128;
  static constexpr u32 ROT_CONSTRAINT_NUM = 8;
  static constexpr u8 NO_JOINT = 255;

  // One action: a timeline and whether it loops when played.
  class Motion : public KxObject {
    KX_DECLARE_DTI(Motion)
   public:
    Motion() = default;
    ~Motion() override;
    Motion(const Motion&) = delete;
    Motion& operator=(const Motion&) = delete;
    void registerProperties(KxPropertyList* list) override;

    rScheduler* getScheduler() const { return mpScheduler; }
    // Keeps its own reference; a resource of another class clears the entry.
    void setScheduler(cResource* scheduler);

    bool loop = false;

   private:
    rScheduler* mpScheduler = nullptr;
  };

  class RotConstraint : public KxObject {
    KX_DECLARE_DTI(RotConstraint)
   public:
    void registerProperties(KxPropertyList* list) override;

    u8 mBaseNo = NO_JOINT;  // the joint whose rotation is followed
    u8 mNo = NO_JOINT;      // the joint that follows
    KxVector3 mRotRatio{0, 0, 0};
  };

  rCharacter();
  ~rCharacter() override;

  void registerProperties(KxPropertyList* list) override;
  const char* getExtension() const override { return "chr"; }          // slot 7
  bool saveSecond(KxStream* stream) override { return save(stream); }  // slot 8
  bool load(KxStream* stream) override;                                // slot 13
  bool save(KxStream* stream) override;                                // slot 14

  rModel* getModel() const { return mpModel; }
  rMotionList* getMotionList() const { return mpMotionList; }
  // Each keeps its own reference; a resource of another class is not taken.
  void setModel(cResource* model);
  void setMotionList(cResource* list);

  bool isPartsDisp(u32 n) const { return n < PARTS_NUM && ((mPartsDisp[n / 32] >> (n % 32)) & 1); }
  void setPartsDisp(bool on, u32 n);
  void setPartsDispAll(u32 on);
  u32 getPartsDispCnt() const { return PARTS_NUM; }
  void setPartsDispCnt(u32) {}  // the set has a fixed size

  u32 getMotionNum() const { return mMotion.length(); }
  // Null for a number outside the list and for an empty entry.
  Motion* getMotion(s32 n) const { return n < 0 ? nullptr : kxCast<Motion>(mMotion.get(u32(n))); }
  bool addMotion(Motion* motion) { return mMotion.push(motion); }
  RotConstraint* getRotConstraint(u32 i) { return i < ROT_CONSTRAINT_NUM ? &mRotConstraints[i] : nullptr; }

 private:
  // Back to a new resource's content: no entries, no references, every part
  // shown, constraints without joints.
  void clearData();

  u32 mWord = 0;
  rModel* mpModel = nullptr;
  rMotionList* mpMotionList = nullptr;
  KxArray mMotion;
  u32 mPartsDisp[PARTS_NUM / 32];
  RotConstraint mRotConstraints[ROT_CONSTRAINT_NUM];
};
