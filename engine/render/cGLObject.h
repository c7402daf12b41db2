#pragma once
// Device objects: the GL-side twins of the engine's GPU resources. They are
// constructed on any thread (which only links them into the ring's object
// list) and created, updated and deleted on the main thread by commands from
// the resource command ring.
#include <GLES2/gl2.h>

#include "engine/core/KxTypes.h"

class cRenderCommandRing;
class KxAllocator;

enum cGLObjectKind : u32 {
  GLOBJ_FRAME_BUFFER = 0,
  GLOBJ_RENDER_BUFFER = 1,
  GLOBJ_VERTEX_BUFFER = 2,
  GLOBJ_INDEX_BUFFER = 3,
  GLOBJ_VERTEX_ARRAY = 4,
  GLOBJ_TEXTURE = 5,
  GLOBJ_PROGRAM = 6,
};

// Engine buffer usages as device objects see them.
enum : u32 { GLUSAGE_STATIC = 1, GLUSAGE_DYNAMIC = 2, GLUSAGE_STREAM = 3 };

class cGLObject {
 public:
  cGLObject(u32 kind, u32 usage);
  virtual void create(const void* payload) = 0;      // slot 0
  virtual void deleteGL() = 0;                       // slot 1
  virtual void update(const void* payload) { (void)payload; }  // slot 2
  virtual void releasePayload(void* payload) { (void)payload; } // slot 3
  virtual void lose() { deleteGL(); }                // slot 4
  virtual void restore() = 0;                        // slot 5
  virtual ~cGLObject();                              // slots 6, 7

  // Device objects live in the memory of the engine's GPU resources.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p) noexcept;
  // Frees data held in GL-side memory (null does nothing).
  static void freeGLData(const void* data);

  u32 getKind() const { return mKind; }
  u32 getUsage() const { return mUsage; }
  u32 getSize() const { return mSize; }
  bool isCreated() const { return mCreated != 0; }

 protected:
  u32 mKind;
  u32 mUsage;
  u32 mSize = 0;
  u32 mCreated = 0;

 private:
  friend class cRenderCommandRing;
  cGLObject* mpPrev = nullptr;
  cGLObject* mpNext = nullptr;
  cRenderCommandRing* mpList = nullptr;  // the ring whose list holds it
};
