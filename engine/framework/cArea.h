#pragma once
// An area: one screen or top-level state of the application. Each area class
// names the area class it lives inside, which makes a tree rooted in
// "AreaRoot"; the area system keeps the chain of active areas and starts,
// updates and ends them.
#include "engine/core/KxObject.h"
#include "engine/core/NativeThread.h"

class cArea : public KxObject {
  KX_DECLARE_DTI(cArea)
 public:
  cArea();
  ~cArea() override;

  void registerProperties(KxPropertyList* list) override;

  virtual bool isReady() { return true; }  // slot 6: asked every frame until true
  virtual void start() {}                  // slot 7: once, when ready
  virtual void update() {}                 // slot 8: every frame from the start on
  virtual void end() {}                    // slot 9: before the area is deleted
  // The class record of the enclosing area; the root's (cArea) by default.
  virtual const KxDTI* getParentArea() const { return &cArea::DTI; }  // slot 10
  virtual const char* getName() const;                                 // slot 11
  // The name without a leading "a" that starts a capitalised word.
  virtual const char* getDisplayName() const;                          // slot 12

  bool isInit() const { return mInit; }
  s32 getAreaPt() const { return mAreaPt; }

  u32 mRno = 0;  // state of the area's own state machine

 protected:
  NativeMutex mMutex;  // for the area's own use

 private:
  friend class sArea;
  bool mInit = false;
  s32 mAreaPt = -1;
};

// The outer area of every game screen: it stays active while the screens
// inside it change.
class aGame : public cArea {
  KX_DECLARE_DTI(aGame)
};
