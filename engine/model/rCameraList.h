#pragma once
// The camera list file 'lcm': the cuts of one scene's camera animation. Each
// cut animates the eye, the target, a rotation (for the up vector) and the
// field of view over its frames, and carries the clip planes, look-around
// limits and ornament fade percentages the game's cameras read.
//
// As with the motion lists, the image is kept as read and never written to:
// every cut record, track and curve is checked and resolved into a table of
// our own, and every key run is walked once to its end inside the image, or
// the load fails and nothing is kept.
#include "engine/core/cResource.h"
#include "engine/model/nMotion.h"

class rCameraList : public cResource {
  KX_DECLARE_DTI(rCameraList)
 public:
  static constexpr u32 MAGIC = 0x004D434C;  // "LCM\0"
  static constexpr u16 VERSION = 5;
  static constexpr u32 HEADER_SIZE = 8, CUT_SIZE = 216, TRACK_SIZE = 48, CURVE_SIZE = 24, BOUNDS_SIZE = 32;
  enum PanLimit : u32 { PAN_LEFT, PAN_RIGHT, PAN_UP, PAN_DOWN };  // -x, +x, +y, -y
  enum Fade : u32 { FADE_IN_START, FADE_IN_END, FADE_OUT_START, FADE_OUT_END };

  // A cut record, resolved.
  struct Cut {
    s32 nearPlane = 0;  // 0: the camera's own
    s32 farPlane = 0;
    u16 panLimit[4] = {};
    u16 fade[4] = {};  // percent of the cut's frames; an end of 0 means 90
    u32 frameNum = 0;  // 0: the cut never ends
    u32 fovType = 0;   // 0 vertical, other horizontal
    nMotion::Track eye, target, rotation;
    nMotion::Curve fov;
  };

  rCameraList();
  ~rCameraList() override;

  const char* getExtension() const override { return "lcm"; }  // slot 7
  bool load(KxStream* stream) override;                         // slot 13
  bool save(KxStream*) override { return false; }               // slot 14: never written
  // Frees the image and the cut table.
  void clear() override;  // slot 17

  // Null when not loaded, the number is not below the count, or the slot is empty.
  const Cut* getCut(u32 no) const;
  u32 getCutNum() const { return mCutNum; }
  bool hasImage() const { return mpImage != nullptr; }
  // Grows with every load, so a holder of cursors sees that they went stale.
  u32 getLoadCount() const { return mLoadCount; }

  // The eye or target track of a cut at a frame, with a fresh cursor.
  static KxVector4 evalCutPosition(const Cut& cut, f32 frame);
  static KxVector4 evalCutTarget(const Cut& cut, f32 frame);

 private:
  bool resolve();

  u8* mpImage = nullptr;
  u32 mImageSize = 0;
  u32 mCutNum = 0;
  u32 mLoadCount = 0;
  const Cut** mpSlots = nullptr;
  void* mpTables = nullptr;  // the slots and the cuts in one block
};
