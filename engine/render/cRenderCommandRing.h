#pragma once
// The lock-free ring of 1,024 create, update and release commands through
// which every thread reaches the GL device objects. Any thread pushes; only
// the main thread drains. It also keeps the list of all live device objects.
#include <pthread.h>

#include <atomic>
#include <type_traits>

#include "engine/core/NativeThread.h"

class cGLObject;

enum cRenderCommandKind : u32 {
  RENDER_COMMAND_CREATE = 0,
  RENDER_COMMAND_RELEASE = 1,
  RENDER_COMMAND_UPDATE = 2,
};

class cRenderCommandRing {
 public:
  static constexpr u32 SLOT_COUNT = 1024;
  static constexpr u32 SLOT_MASK = SLOT_COUNT - 1;
  static constexpr u32 PAYLOAD_SIZE = 64;

  // Constructed on the main thread, which becomes the ring's consumer.
  cRenderCommandRing();
  virtual ~cRenderCommandRing();

  // Enqueues one command; `payload` (at most 64 bytes) is copied at once.
  // Waits while the ring is full, as its caller's thread allows.
  void push(u32 kind, cGLObject* object, const void* payload, u32 payloadSize);
  template <class T>
  void push(u32 kind, cGLObject* object, const T& payload) {
    static_assert(sizeof(T) <= PAYLOAD_SIZE && std::is_trivially_copyable_v<T>);
    push(kind, object, &payload, sizeof(T));
  }
  void push(u32 kind, cGLObject* object) { push(kind, object, nullptr, 0); }

  // Runs every command pushed so far, and those pushed meanwhile (main thread).
  void drain();
  // Empties the ring without GL work (main thread, at shut-down).
  void discard();
  // Performs one command at once (a producer already on the main thread).
  static void run(u32 kind, cGLObject* object, void* payload);

  // Pushes onto the ring when there is one, else runs at once: without a
  // render system nothing would ever run it. `atOnceOnConsumer` also runs it
  // at once on the main thread, for objects the caller uses right away.
  template <class T>
  static void submit(u32 kind, cGLObject* object, const T& payload, bool atOnceOnConsumer = false) {
    cRenderCommandRing* ring = get();
    if (ring && !(atOnceOnConsumer && ring->isConsumerThread())) {
      ring->push(kind, object, payload);
      return;
    }
    T copy = payload;  // what the ring's cell would hold
    run(kind, object, &copy);
  }
  static void submit(u32 kind, cGLObject* object) {
    if (cRenderCommandRing* ring = get())
      ring->push(kind, object);
    else
      run(kind, object, nullptr);
  }

  void addObject(cGLObject* object);
  void removeObject(cGLObject* object);
  u32 getObjectCount();

  u32 getPendingCount() const {
    return mWrite.load(std::memory_order_acquire) - mRead.load(std::memory_order_acquire);
  }
  bool isConsumerThread() const { return pthread_equal(pthread_self(), mConsumer) != 0; }
  // How often producers found the ring full.
  u32 getFullWaitCount() const { return mFullWaits.load(std::memory_order_relaxed); }

  static cRenderCommandRing* get() { return spRing.load(std::memory_order_acquire); }

 private:
  struct Slot {
    std::atomic<u32> word;  // bit 0 ready, bits 1 up the kind
    cGLObject* object;
    void* payload;
  };

  void waitForRoom();

  Slot mSlot[SLOT_COUNT];
  std::atomic<u32> mRead{0};
  std::atomic<u32> mWrite{0};
  alignas(16) u8 mPayload[SLOT_COUNT][PAYLOAD_SIZE];
  cGLObject* mpHead = nullptr;
  cGLObject* mpTail = nullptr;
  u32 mObjectCount = 0;
  NativeMutex mListMutex;
  pthread_t mConsumer;
  std::atomic<u32> mFullWaits{0};

  static std::atomic<cRenderCommandRing*> spRing;
};
