#pragma once
// Texture animations of the particles ("ean"): numbered animations, each a
// list of frames that cut a rectangle out of an entry's texture. The file is
// a 16-byte header and a payload that the resource keeps as it is: a table
// of 32-byte animation heads at the payload's start, each naming its frame
// table and its frame count, and 24-byte frames. The file stores no
// animation count, so every user of a frame goes through findFrame, which
// answers only for a head and a frame table inside the payload.
#include "engine/core/cResource.h"
#include "engine/effect/cEffectPayload.h"

namespace nEffectAnim {
constexpr u32 MAGIC = 0x004E4145;  // "EAN"
constexpr u32 VERSION = 0x20100924;
constexpr u32 HEADER_SIZE = 16;
// Header fields.
constexpr u32 H_MAGIC = 0, H_VERSION = 4, H_PAYLOAD_SIZE = 8, H_WORD12 = 12;
// An animation head, at 32 x animation in the payload.
constexpr u32 HEAD_SIZE = 32;
constexpr u32 HEAD_FRAME_TABLE = 0;  // u32 payload offset
constexpr u32 HEAD_FRAME_NUM = 4;    // u16
// A frame, at frame table + 24 x frame.
constexpr u32 FRAME_SIZE = 24;
constexpr u32 FRAME_X = 0, FRAME_Y = 2, FRAME_WIDTH = 4, FRAME_HEIGHT = 6;  // u16 texels
constexpr u32 FRAME_UV = 8;  // 4 x f32: left, top, right, bottom
static_assert(H_WORD12 + 4 == HEADER_SIZE && HEAD_FRAME_NUM + 2 <= HEAD_SIZE && FRAME_UV + 16 == FRAME_SIZE);
}  // namespace nEffectAnim

class rEffectAnim : public cResource {
  KX_DECLARE_DTI(rEffectAnim)
 public:
  // One frame as its fields.
  struct Frame {
    u16 x, y, width, height;
    f32 uv[4];
  };

  rEffectAnim();
  ~rEffectAnim() override;

  // Start-up hook of the class: the effect system calls it so that the
  // class is registered; it does nothing else.
  static void startUp();

  const char* getExtension() const override { return "ean"; }  // slot 7
  bool load(KxStream* stream) override;                         // slot 13
  bool save(KxStream* stream) override;                         // slot 14
  void clear() override;                                        // slot 17

  const u8* getPayload() const { return mpPayload; }
  u32 getPayloadSize() const { return mPayloadSize; }
  cEffectPayload getView() const { return cEffectPayload(mpPayload, mPayloadSize); }
  u32 getWord12() const { return mWord12; }

  // Frames of an animation whose head and frame table lie in the payload; 0 otherwise.
  u32 getFrameNum(u32 animation) const;
  // The animation's head lies in the payload, and its frame table too when it has frames.
  bool hasAnimation(u32 animation) const;
  // The 24 bytes of a frame, or null unless the animation's head and frame
  // table lie in the payload and the frame is below its count.
  const u8* findFrame(u32 animation, u32 frame) const;
  // The same frame as its fields; false (and *out untouched) when there is none.
  bool getFrame(u32 animation, u32 frame, Frame* out) const;
  // The fields of the 24 bytes `findFrame` gave.
  static void readFrame(const u8* record, Frame* out);

 private:
  u32 mPayloadSize = 0;
  u32 mWord12 = 0;
  u8* mpPayload = nullptr;
};
