#pragma once
// The area system: the tree of area classes, built once from the registry,
// and the stack of at most eight active areas from the outermost to the
// innermost. A request is carried out in a later update, once the innermost
// area has started; a switch ends only the areas the new chain does not share
// and creates the missing ones.
#include <atomic>

#include "engine/framework/cArea.h"
#include "engine/framework/cSystem.h"

class sArea : public cSystem {
  KX_DECLARE_DTI(sArea)
 public:
  static constexpr u32 AREA_MAX = 8;
  static constexpr u32 NODE_MAX = 512;

  // One node of the area tree.
  class AreaInfo : public KxObject {
    KX_DECLARE_DTI(AreaInfo)
   public:
    const char* mName = "";  // known once the class has been visited
    const KxDTI* mpClass = nullptr;
    AreaInfo* mpParent = nullptr;
    AreaInfo* mpChild = nullptr;
    AreaInfo* mpNext = nullptr;
    AreaInfo* mpPrev = nullptr;
  };

  sArea();
  ~sArea() override;

  static sArea* get() { return spInstance.load(std::memory_order_acquire); }

  void registerProperties(KxPropertyList* list) override;
  void reset() override;                             // slot 6: ends every area
  void update() override;                            // slot 7
  void addDebugMenu(KxPropertyList* list) override;  // slot 8
  virtual void reload();                             // slot 10
  virtual void request(const KxDTI* area);           // slot 11

  cArea* getArea(u32 index) const { return index < AREA_MAX ? mpArea[index] : nullptr; }
  u32 getAreaNum() const { return AREA_MAX; }
  // Fills an empty slot at the top of the stack; anything else is ignored,
  // so no active area is lost or left unended.
  void setArea(KxObject* area, u32 index);
  void setAreaNum(u32) {}
  u32 getDepth() const { return mAreaPt; }
  const KxDTI* getPending() const { return mpPending; }

  u32 getNodeCount() const { return mNodeCount; }
  const AreaInfo* getNode(u32 index) const { return index < mNodeCount ? &mInfo[index] : nullptr; }
  const AreaInfo* findNode(const KxDTI* area) const;

 private:
  KxObject* getAreaObject(u32 index) { return getArea(index); }
  void requestRecord(u64 record) { request(reinterpret_cast<const KxDTI*>(record)); }
  AreaInfo* findOrAppend(const KxDTI* area);
  void buildTree(const KxDTI* record);
  void switchTo(const KxDTI* area);
  cArea* createArea(const KxDTI* area, u32 level);
  void endAndDelete(u32 level);
  void addLeaves(KxPropertyList* list, AreaInfo* node);

  AreaInfo mInfo[NODE_MAX];
  u32 mNodeCount = 0;
  u32 mAreaPt = 0;  // active areas
  const KxDTI* mpPending = nullptr;
  cArea* mpArea[AREA_MAX] = {};

  static std::atomic<sArea*> spInstance;
};
