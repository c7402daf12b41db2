/*
 * Keeps audio nodes in a fixed array, edits the links between them in a staged copy, and renders
 * by pulling sound upstream from one output node. The connecting calls write the staged half of an
 * input under the lock and mark it dirty; update() copies dirty inputs to the half that
 * pullInput() reads. Rendering takes no lock here, so update() must not overlap a pull. render()
 * cuts a request into slices, and each slice runs the output node, whose pull runs the nodes above
 * it in turn.
 */
#include "engine/sound/cAudioGraph.h"

#include <cstring>

cAudioGraph::cAudioGraph(NativeMutex* lock) {
  // Initialised even when a lock is passed in, so the destructor can end it without asking which
  // one is in use. A passed lock is not owned and must outlive the graph.
  nativeMutexInit(&mOwnLock);
  mpLock = lock ? lock : &mOwnLock;
  std::memset(mBusScratch, 0, sizeof mBusScratch);
}

cAudioGraph::~cAudioGraph() {
  for (u32 i = 0; i < mNodeCount; ++i) delete mpNodes[i];
  nativeMutexTerm(&mOwnLock);
}

s32 cAudioGraph::addNode(cAudioNode* node) {
  if (!node) return -1;
  NativeScopedLock hold(mpLock);
  if (mNodeCount >= MAX_NODES) {
    // The graph owns the node even when it refuses it, so the caller must not touch the pointer
    // after -1.
    delete node;
    return -1;
  }
  mpNodes[mNodeCount] = node;
  return s32(mNodeCount++);
}

cAudioNode* cAudioGraph::getNode(s32 index) const {
  return index >= 0 && u32(index) < mNodeCount ? mpNodes[index] : nullptr;
}

bool cAudioGraph::setOutputNode(s32 index) {
  cAudioNode* node = getNode(index);
  if (!node || node->getKind() != cAudioNode::KIND_OUTPUT) return false;
  mOutput = index;
  return true;
}

// Follows staged edges rather than committed ones, so links made since the last update() count
// too. With A already feeding B, connect(B, A) asks reaches(B, A), finds A on B's input and is
// refused.
bool cAudioGraph::reaches(s32 from, s32 to) const {
  // Walks inputs upstream from `from`; the graph is small and loop-free.
  if (from == to) return true;
  cAudioNode* node = getNode(from);
  if (!node) return false;
  for (u32 e = 0; e < node->getInputCount(); ++e) {
    const s32 up = node->getInput(e)->stagedNode;
    if (up >= 0 && reaches(up, to)) return true;
  }
  return false;
}

bool cAudioGraph::connect(s32 source, s32 dest, u32 element) {
  NativeScopedLock hold(mpLock);
  cAudioNode* from = getNode(source);
  cAudioNode* to = getNode(dest);
  cAudioInput* input = to ? to->getInput(element) : nullptr;
  if (!from || !input || from->getKind() == cAudioNode::KIND_OUTPUT) return false;
  // An input holds a node or a callback, not both, and a taken one must be disconnected first.
  if (input->stagedNode >= 0 || input->stagedProc) return false;
  for (u32 n = 0; n < mNodeCount; ++n)
    for (u32 e = 0; e < mpNodes[n]->getInputCount(); ++e)
      if (mpNodes[n]->getInput(e)->stagedNode == source) return false;
  // The source must not already hear the destination.
  if (reaches(source, dest)) return false;
  input->stagedNode = source;
  input->dirty = true;
  return true;
}

bool cAudioGraph::disconnect(s32 dest, u32 element) {
  NativeScopedLock hold(mpLock);
  cAudioNode* to = getNode(dest);
  cAudioInput* input = to ? to->getInput(element) : nullptr;
  if (!input) return false;
  input->stagedNode = -1;
  input->stagedProc = nullptr;
  input->stagedUser = nullptr;
  input->dirty = true;
  return true;
}

bool cAudioGraph::setInputCallback(s32 dest, u32 element, cAudioInputProc proc, void* user) {
  NativeScopedLock hold(mpLock);
  cAudioNode* to = getNode(dest);
  cAudioInput* input = to ? to->getInput(element) : nullptr;
  if (!input || input->stagedNode >= 0) return false;
  input->stagedProc = proc;
  input->stagedUser = proc ? user : nullptr;
  input->dirty = true;
  return true;
}

bool cAudioGraph::initialize() {
  if (mOutput < 0) return false;
  // Committing comes before the release store, so a render that sees the flag also sees the links.
  update();
  mInitialized.store(true, std::memory_order_release);
  return true;
}

bool cAudioGraph::update() {
  NativeScopedLock hold(mpLock);
  u32 count = 0;
  for (u32 n = 0; n < mNodeCount; ++n) {
    for (u32 e = 0; e < mpNodes[n]->getInputCount(); ++e) {
      cAudioInput& in = *mpNodes[n]->getInput(e);
      if (in.dirty) {
        in.node = in.stagedNode;
        in.proc = in.stagedProc;
        in.user = in.stagedUser;
        in.dirty = false;
      }
      // Counts live inputs even on nodes that the output node does not reach.
      if (in.node >= 0 || in.proc) ++count;
    }
  }
  mInteractions.store(count, std::memory_order_release);
  return true;
}

void cAudioGraph::setRenderNotify(NotifyProc proc, void* user) {
  NativeScopedLock hold(mpLock);
  mpNotify = proc;
  mpNotifyUser = user;
}

void cAudioGraph::render(u32 frames, f32* left, f32* right) {
  while (frames > 0) {
    const u32 slice = frames < AUDIO_MAX_FRAMES ? frames : AUDIO_MAX_FRAMES;
    renderSlice(slice, left, right);
    left += slice;
    right += slice;
    frames -= slice;
  }
}

void cAudioGraph::renderSlice(u32 frames, f32* left, f32* right) {
  f32* buffers[AUDIO_CHANNELS] = {left, right};
  // The notification runs before anything is pulled, so an update() made in it takes effect in
  // this very slice.
  if (mpNotify) mpNotify(mpNotifyUser, NOTIFY_PRE_RENDER, frames, buffers, AUDIO_CHANNELS);
  cAudioNode* output = isInitialized() ? getNode(mOutput) : nullptr;
  if (output) {
    output->render(*this, frames);
    std::memcpy(left, output->mOut[0], frames * sizeof(f32));
    std::memcpy(right, output->mOut[1], frames * sizeof(f32));
  } else {
    std::memset(left, 0, frames * sizeof(f32));
    std::memset(right, 0, frames * sizeof(f32));
  }
  if (mpNotify) mpNotify(mpNotifyUser, NOTIFY_POST_RENDER, frames, buffers, AUDIO_CHANNELS);
}

void cAudioGraph::pullInput(cAudioInput& input, u32 frames, f32* const* buffers, u32 channels) {
  // A committed node wins over a callback; index -1 gives null here and falls through.
  if (cAudioNode* node = getNode(input.node)) {
    node->render(*this, frames);
    // Node outputs are stereo; a mono reader takes their mean.
    if (channels == 1) {
      for (u32 i = 0; i < frames; ++i) buffers[0][i] = 0.5f * (node->mOut[0][i] + node->mOut[1][i]);
    } else {
      std::memcpy(buffers[0], node->mOut[0], frames * sizeof(f32));
      std::memcpy(buffers[1], node->mOut[1], frames * sizeof(f32));
    }
    return;
  }
  if (input.proc) {
    input.proc(input.user, frames, buffers, channels);
    return;
  }
  for (u32 c = 0; c < channels; ++c) std::memset(buffers[c], 0, frames * sizeof(f32));
}
