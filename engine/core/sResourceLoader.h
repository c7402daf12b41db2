#pragma once
// Background loading of the resource manager: the "Loader thread" that reads
// queued requests, and the batch in which an archive's thread streams the
// archive into a ring while a "Decode thread-%d" inflates and loads its
// members through the stream below.
#include "engine/core/KxInflateStream.h"
#include "engine/core/sResource.h"

// One batch member, inflated from the ring as the batch runner fills it.
class sResource::DecompressStream : public KxInflateStream {
  KX_DECLARE_DTI(DecompressStream)
 public:
  DecompressStream() = default;
  DecompressStream(sResource* owner, u32 job);
  ~DecompressStream() override;

 private:
  // The next piece of the job's data, once the ring holds it; false when the
  // data is used up or the batch aborts (which breaks the member).
  bool nextInput() override;

  sResource* mpOwner = nullptr;
  u32 mJob = 0;
  u32 mChunk = 0;  // the length of the current input piece
};
