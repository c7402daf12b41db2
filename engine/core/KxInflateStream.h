#pragma once
// The base of the streams that inflate one zlib member at a time (the
// archive's sequential reader and the resource batch's decode threads): the
// inflater, the position in the member's unpacked bytes, and the check that a
// member ends at exactly its stated size. A subclass hands the inflater its
// input; it keeps the registry record of its own, whose parent is KxStream.
#include <zlib.h>

#include "engine/core/KxStream.h"

class KxInflateStream : public KxStream {
 public:
  ~KxInflateStream() override;

  bool isReadable() const override { return true; }
  u32 getPosition() const override { return mPosition; }
  u32 getSize() const override { return mSize; }
  // Up to `size` unpacked bytes of the member. A member that ends early
  // delivers what it made; a corrupt or broken one gives 0.
  u32 read(void* buffer, u32 size) override;
  // After the member's reader: inflates what it left and tells whether the
  // member came out at exactly its stated size, its zlib stream ending there.
  virtual bool finish();

 protected:
  // A new member of `size` unpacked bytes with a new inflater; false (and the
  // member broken) when the inflater cannot start.
  bool beginMember(u32 size);
  void endInflater();
  // Before the first read of a member; false breaks the member.
  virtual bool startInput() { return true; }
  // Hands the inflater its next input; false when there is none.
  virtual bool nextInput() = 0;

  z_stream mZ = {};
  u32 mPosition = 0;  // unpacked bytes delivered
  u32 mSize = 0;      // the member's unpacked size
  bool mInflating = false;  // mZ holds a started inflater
  bool mStarted = false;    // the member has been read from
  bool mEnded = false;      // its zlib stream ended
  bool mBroken = false;
};
