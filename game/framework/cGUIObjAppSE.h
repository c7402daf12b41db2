#pragma once
// A GUI object whose animation plays and stops sound effects: key frames
// write the SE kind, the request number and a play or stop request, and the
// object carries the request out in its per-frame update.
#include "engine/gui/cGUIObject.h"

class cGUIObjAppSE : public cGUIObject {
  KX_DECLARE_DTI(cGUIObjAppSE)
 public:
  enum : s16 { SE_TYPE_NONE = 159 };  // kinds are 0-158
  enum : s32 { REQUEST_NONE = 0, REQUEST_PLAY = 1, REQUEST_STOP = 2 };

  cGUIObjAppSE() { mFlags |= FLAG_UPDATE; }
  void registerProperties(KxPropertyList* list) override;
  void update(f32 delta) override;

  u32 getType() const { return u32(s32(mSeType)); }
  void setType(u32 type) { mSeType = s16(type); }
  u32 getNo() const { return u32(s32(mRequestNo)); }
  void setNo(u32 no) { mRequestNo = s16(no); }
  s32 getPlayRequest() const { return mPlayRequest; }
  void setPlayRequest(u32 request) { mPlayRequest = s32(request); }

 private:
  s16 mSeType = SE_TYPE_NONE;
  s16 mRequestNo = -1;
  s32 mPlayRequest = REQUEST_NONE;
};
