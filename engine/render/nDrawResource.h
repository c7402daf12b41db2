#pragma once
// The engine side of every GPU object: a reference count and the last frame
// whose commands use it, so that an object the game releases is deleted only
// after the main thread has executed every frame that refers to it. Its one
// device object is created, updated and deleted through the command ring.
#include <atomic>

#include "engine/core/KxObject.h"

class cGLObject;

namespace nDraw {

class Resource : public KxObject {
  KX_DECLARE_DTI(Resource)
 public:
  Resource();
  ~Resource() override;

  void registerProperties(KxPropertyList* list) override;  // slot 4
  virtual bool unloadDevice() { return false; }  // slot 6
  virtual bool slot7() { return false; }         // slot 7

  void addRef() { mRefCount.fetch_add(1, std::memory_order_acq_rel); }
  // The last release deletes at once, or hands the object to the render
  // system's deferred releases while a frame that uses it may still run.
  void release();

  // Every draw-context setter that stores the resource marks it used.
  // Job threads mark the same resources many times a frame: store only a
  // change, so that the line holding it is not written back and forth.
  void setRefFrame(u32 frame) {
    if (mRefFrame.load(std::memory_order_relaxed) != frame) mRefFrame.store(frame, std::memory_order_release);
  }
  u32 getRefFrame() const { return mRefFrame.load(std::memory_order_acquire); }
  s32 getRefCount() const { return mRefCount.load(std::memory_order_acquire); }

  // A different device object pushes the release of the old one.
  void setGLObject(cGLObject* object);
  cGLObject* getGLObject() const { return mpGLObject; }
  bool isUnloaded() const { return mUnloaded != 0; }

  // The property setter that ignores its value.
  void setDmyU32(u32) {}

 protected:
  std::atomic<u32> mRefFrame;
  std::atomic<s32> mRefCount{1};
  cGLObject* mpGLObject = nullptr;
  u8 mUnloaded = 0;
};

}  // namespace nDraw
