#pragma once
// GPU buffers: the CPU copy of the data, locked by one thread at a time, and
// the device buffer that the ring creates and updates from it.
#include "engine/core/NativeThread.h"
#include "engine/render/nDrawResource.h"

namespace nDraw {

class Texture;

enum BufferUsage : u32 { USAGE_STATIC = 0, USAGE_DYNAMIC = 1, USAGE_STREAM = 2 };
enum BufferLock : u32 { LOCK_READ = 0, LOCK_WRITE = 1, LOCK_WRITE_FLAGGED = 2 };

class Buffer : public Resource {
  KX_DECLARE_DTI(Buffer)
 public:
  explicit Buffer(u32 usage = USAGE_STATIC);
  ~Buffer() override;

  void registerProperties(KxPropertyList* list) override;
  u32 getUsageType() const { return mUsageType; }
  u32 getDataSize() const { return mDataSize; }

  // Records the size and makes the CPU copy, filled from `source` when given.
  bool allocData(u32 size, const void* source);
  // Pushes the device object's create with the CPU copy.
  void createGLObject();
  // Holds the buffer's mutex until unlock; a pointer at `offset` into the data.
  u8* lock(u32 mode, u32 offset);
  // Pushes an update of `size` bytes from the lock offset unless the lock only read.
  void unlock(u32 size);

 protected:
  NativeMutex mMutex;
  u32 mUsageType;
  u32 mDataSize = 0;
  u8* mpData = nullptr;
  u32 mLockMode = 0;
  u32 mLockOffset = 0;
};

class ArrayBuffer : public Buffer {
  KX_DECLARE_DTI(ArrayBuffer)
 public:
  explicit ArrayBuffer(u32 usage = USAGE_STATIC) : Buffer(usage) {}
  const u8* getUploadCopy() const { return mpUpload; }

 protected:
  // Builds the device buffer of `kind` and pushes its create; a static
  // buffer's data then belongs to the device object.
  bool build(u32 kind, u32 size, const void* data);

  u8* mpUpload = nullptr;  // owned by the device object
};

// 16-bit indices.
class IndexBuffer : public ArrayBuffer {
  KX_DECLARE_DTI(IndexBuffer)
 public:
  IndexBuffer() : IndexBuffer(0, USAGE_STATIC, nullptr) {}
  IndexBuffer(u32 size, u32 usage, const void* data);
};

class VertexBuffer : public ArrayBuffer {
  KX_DECLARE_DTI(VertexBuffer)
 public:
  VertexBuffer() : VertexBuffer(0, USAGE_STATIC, nullptr) {}
  VertexBuffer(u32 size, u32 usage, const void* data);
};

// A render target over a colour and a depth texture (either may be null).
// It uses none of the buffer fields, but derives from the buffer as its
// registry record says, so that a checked cast to a buffer stays sound.
class FrameBuffer : public Buffer {
  KX_DECLARE_DTI(FrameBuffer)
 public:
  FrameBuffer() : FrameBuffer(nullptr, nullptr, 0, 0) {}
  FrameBuffer(Texture* colour, Texture* depth, u32 colourLevel, u32 depthLevel);
  ~FrameBuffer() override;

  Texture* getColorTexture() const { return mpColor; }
  Texture* getDepthTexture() const { return mpDepth; }
  // The colour texture's size, else the depth texture's, else 0 x 0.
  void getSize(u32* width, u32* height) const;

 private:
  Texture* mpColor;
  Texture* mpDepth;
};

}  // namespace nDraw
