#pragma once
// The engine's own audio graph: nodes connected output to input and pulled
// from one output node, 44,100 Hz float stereo, non-interleaved.
//
// Topology changes (connections and input callbacks) are staged and take
// effect only at update(), which the render notification calls between two
// renders; the interaction count answers what renders, so a caller can tell
// when its change has been taken. Staging and update take the lock given at
// construction (the back end's render lock), nothing else. Rendering runs on
// one thread at a time and allocates nothing.
#include <atomic>

#include "engine/core/NativeThread.h"
#include "engine/sound/cAudioNode.h"

class cAudioGraph {
 public:
  enum : u32 { NOTIFY_PRE_RENDER = 1u << 2, NOTIFY_POST_RENDER = 1u << 3 };
  // Called before and after each render slice with the output buffers.
  using NotifyProc = void (*)(void* user, u32 flags, u32 frames, f32* const* buffers, u32 channels);

  static constexpr u32 MAX_NODES = 40;
  // The widest a resampling bus reads in one slice: rate 4 at the highest
  // source rate, plus the interpolator's four frames.
  static constexpr u32 MAX_BUS_READ = AUDIO_MAX_FRAMES * 18 + 8;

  // `lock` guards staging and update; null: the graph's own mutex.
  explicit cAudioGraph(NativeMutex* lock = nullptr);
  ~cAudioGraph();
  cAudioGraph(const cAudioGraph&) = delete;
  cAudioGraph& operator=(const cAudioGraph&) = delete;

  // Takes the node; its index, or -1 when full or null (the node is deleted).
  s32 addNode(cAudioNode* node);
  cAudioNode* getNode(s32 index) const;
  u32 getNodeCount() const { return mNodeCount; }
  // The output node whose input renders; -1 none.
  bool setOutputNode(s32 index);

  // Staged. A node's output feeds one input only, and a connection that
  // would close a loop is refused, so a render never runs a node twice or
  // for ever.
  bool connect(s32 source, s32 dest, u32 element);
  bool disconnect(s32 dest, u32 element);
  bool setInputCallback(s32 dest, u32 element, cAudioInputProc proc, void* user);

  // Commits the staged changes (the first call also marks the graph
  // initialised). Never waits on the render.
  bool initialize();
  bool update();
  bool isInitialized() const { return mInitialized.load(std::memory_order_acquire); }
  // Connections and callbacks that render now.
  u32 getInteractionCount() const { return mInteractions.load(std::memory_order_acquire); }

  void setRenderNotify(NotifyProc proc, void* user);

  // Render thread: `frames` frames into the two buffers, in slices of at
  // most AUDIO_MAX_FRAMES with the notification around each. An
  // uninitialised graph renders silence.
  void render(u32 frames, f32* left, f32* right);

  // Render thread, for nodes: the input of an element into `buffers`.
  // Without a source the buffers are zeroed.
  void pullInput(cAudioInput& input, u32 frames, f32* const* buffers, u32 channels);
  // The resampling buses' shared read buffer (one mixer bus at a time).
  f32* getBusScratch(u32 channel) { return mBusScratch[channel]; }

 private:
  bool reaches(s32 from, s32 to) const;  // staged edges, under the lock
  void renderSlice(u32 frames, f32* left, f32* right);

  NativeMutex mOwnLock;
  NativeMutex* mpLock;
  cAudioNode* mpNodes[MAX_NODES] = {};
  u32 mNodeCount = 0;
  s32 mOutput = -1;
  std::atomic<bool> mInitialized{false};
  std::atomic<u32> mInteractions{0};
  NotifyProc mpNotify = nullptr;
  void* mpNotifyUser = nullptr;
  f32 mBusScratch[AUDIO_CHANNELS][MAX_BUS_READ];
};
