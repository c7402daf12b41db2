#pragma once
// The small picture of a court-record item shown beside the text while a
// line talks about it, sliding in and out with its own animations.
#include "game/framework/cSaveBlock.h"
#include "game/framework/uAppGUI.h"

class uThumbnailGUI : public uAppGUI {
  KX_DECLARE_DTI(uThumbnailGUI)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\8_evi\\evidence";
  enum : s32 { STATE_HIDDEN = 0, STATE_APPEARING = 1, STATE_DISAPPEARING = 2, STATE_SHOWN = 3 };
  static constexpr u32 PICTURE_SLOT = 20;
  static constexpr s32 ROOT_INSTANCE = 4, PICTURE_INSTANCE = 2, PICTURE_OBJECT = 2;

  uThumbnailGUI();
  void move() override;
  void draw(cDraw* draw) override;
  void kill() override;

  // An id past its table shows nothing.
  void open(s32 kind, s32 id, s32 variant, bool immediate);
  void close(bool immediate);
  bool isAnimating() const { return mState == STATE_APPEARING || mState == STATE_DISAPPEARING; }
  bool isShownItem() const { return mState == STATE_APPEARING || mState == STATE_SHOWN; }
  s32 getState() const { return mState; }
  cGUIInstNull* getRootInstance() const { return mpInstRoot; }
  cGUIInstAnimation* getPictureInstance() const { return mpInstPicture; }

  // ---- save block ----
  static constexpr u32 SAVE_SIZE = 20;
  void saveState(cSaveBlock& out) const;
  // State 0 to 3; a shown item's id inside its table.
  static bool checkState(const cSaveBlockView& in);
  // A block that fails the check changes nothing and answers false.
  bool loadState(const cSaveBlockView& in);

 private:
  u32 sequence(u32 variant0, u32 variant1) const { return mVariant == 0 ? variant0 : variant1; }
  void playPicture(u32 id);
  void setPictureTexture();
  void applyFilter();
  void drop();

  s32 mState = STATE_HIDDEN;
  s32 mKind = 0;  // 0 evidence, else a person file
  s32 mVariant = 0;
  s32 mId = 0;
  cGUIInstNull* mpInstRoot = nullptr;
  cGUIInstAnimation* mpInstPicture = nullptr;
};
