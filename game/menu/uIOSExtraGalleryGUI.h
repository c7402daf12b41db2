#pragma once
// The extras gallery: one icon per unlocked movie or event cut, placed in
// columns of three on a horizontally scrolling strip, each showing its cell
// of a thumbnail atlas, with the hit test and looks the movie-cut and
// event-cut screens use. An event cut of several pages shows one icon; its
// further pages take hidden records behind it.
#include "game/framework/cAppParamBase.h"
#include "game/framework/cAppParamPicture.h"
#include "game/framework/uAppGUI.h"

class cGUIObjTexture;

class uIOSExtraGalleryGUI : public uAppGUI {
  KX_DECLARE_DTI(uIOSExtraGalleryGUI)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\4_menu\\43_extra\\ios_ex_gallery";
  static constexpr const char* MOVIE_ATLAS = "UI\\4_menu\\43_extra\\tex\\ios_ex_mov_BM_NOMIP";
  static constexpr const char* EVENT_ATLAS = "UI\\4_menu\\43_extra\\tex\\ios_ex_eve01_jpn_BM_NOMIP";
  static constexpr u32 ICON_NUM = 80;
  static constexpr u32 MOVIE_ICON_NUM = 27;  // record 0 and 26 copies
  static constexpr u32 MOVIE_ROWS = 14;
  static constexpr u32 EVENT_ROWS = 80;
  static constexpr u32 NO_ICON = 0xffffffffu;
  // Progress words before the slot headers: bits at or past this are locked.
  static constexpr u32 UNLOCK_BIT_LIMIT = 320;
  static constexpr f32 COLUMN_STEP = 330.0f, ROW_STEP = 180.0f;
  static constexpr f32 FIRST_X = -370.0f, FIRST_Y = -180.0f;
  static constexpr f32 CELL_W = 256.0f, CELL_H = 146.0f;
  static constexpr u32 CELLS_PER_PAGE = 28;
  enum : u32 { INST_STRIP = 15, INST_HIDDEN = 40, INST_ICON = 12 };
  enum : s32 { OBJ_PICTURE = 4 };
  enum : u32 { ATLAS_ENTRY = 8 };
  enum : s32 { SEQ_NORMAL = 1, SEQ_PRESS = 10006, SEQ_DECIDE = 10009 };
  enum : s32 { MODE_MOVIE = 0, MODE_EVENT = 1 };

  struct cGalleryIcon {
    cGUIInstAnimation* inst = nullptr;
    cGUIObjTexture* picture = nullptr;
    s32 page = 0;
    s32 itemId = 0;
    u8 animated = 0;
    u8 groupPage = 0;
    u8 groupSize = 0;
  };

  uIOSExtraGalleryGUI();

  KxObject* getSubObject() override { return nullptr; }
  void setup() override;
  bool isReady() const { return mRno != 0; }

  void buildMovies();
  void buildEventcuts();

  // Bit n of the current system block's progress words; locked past them.
  static bool isUnlocked(u32 bit);
  // The texture entry of an event-cut picture by atlas page.
  static u32 pageTextureEntry(s32 page);

  u32 hitIcon() const;
  void setIconLook(s32 icon, s32 sequence);

  f32 getFitScale() const;
  void setScroll(f32 x);
  f32 getScroll() const;
  f32 getScrollLimit() const;

  const cGalleryIcon& getIcon(u32 i) const { return mIcon[i < ICON_NUM ? i : 0]; }
  u32 getIconCount() const { return mIconCount; }
  u32 getPlacedCount() const { return mPlacedCount; }
  u32 getColumnCount() const { return mColumnCount; }
  u32 getRecordCount() const { return mRecords; }
  s32 getMode() const { return mMode; }
  bool isBuilt() const { return mBuilt; }
  void setIconTouch(bool on) { mIconTouch = on; }
  bool isIconTouch() const { return mIconTouch; }
  KxFloat4 getThumbnailRect() const { return {{mThumbLeft, mThumbTop, mThumbRight, mThumbBottom}}; }

  // Placing and the atlas walk, as the builds take them.
  void advance(bool place);
  void advanceThumbnail();
  void resetPlacing();

 private:
  // Copies of the icon template up to record `last`; a copy that cannot be
  // made ends the records there.
  void makeRecords(u32 last);
  void putAtlas(const char* path);
  void fillIcon(cGalleryIcon& icon, s32 page, s32 itemId);
  void hideFrom(u32 first, u32 last);

  cGUIInstNull* mpStrip = nullptr;
  cGUIInstance* mpHidden = nullptr;
  cGalleryIcon mIcon[ICON_NUM];
  u32 mRecords = 0;  // records that hold an instance
  f32 mCurX = 0.0f, mCurY = 0.0f;
  f32 mNextX = FIRST_X, mNextY = FIRST_Y;
  u32 mIconCount = 0, mPlacedCount = 0, mColumnCount = 0;
  f32 mThumbLeft = 0.0f, mThumbTop = 0.0f, mThumbRight = CELL_W, mThumbBottom = CELL_H;
  s32 mMode = MODE_MOVIE;
  bool mBuilt = false;
  bool mIconTouch = true;
  cAppParamHolder<APP_PARAM_EVENTCUT> mEventcut;
  cAppParamHolder<APP_PARAM_EVENTCUT_TEST> mEventcutTest;
  cAppParamHolder<APP_PARAM_ID_ANIME> mAnime;
  cAppParamHolder<APP_PARAM_MOVIE_TEST> mMovieTest;
};
