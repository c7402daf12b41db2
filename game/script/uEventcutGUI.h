#pragma once
// Still pictures over or inside the scene: two picture layers and a third
// for cross-fades, with fades, a pan-and-zoom over layer 0's picture and a
// depth among the scene's layers. A table row can hand its picture to the
// top view instead.
#include "engine/core/KxMath.h"
#include "engine/framework/cUnitRef.h"
#include "game/framework/cAppParamPicture.h"
#include "game/framework/cSaveBlock.h"
#include "game/framework/uAppGUI.h"

class cGUIObjTexture;

// One picture layer.
class uEventcutGUIImpl : public uAppGUI {
  KX_DECLARE_DTI(uEventcutGUIImpl)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\2_doc\\22_evtcut\\evtcut";
  static constexpr const char* DUMMY_PATH = "UI\\2_doc\\22_evtcut\\tex\\dummy_BM_NOMIP";
  static constexpr s32 KIND_NUM = 4;
  static constexpr s32 ROOT_INSTANCE = 3, PICTURE_INSTANCE = 2, TEXTURE_OBJECT = 6;

  explicit uEventcutGUIImpl(s32 layer = 0);

  void setup() override;
  void move() override;
  void draw(cDraw* draw) override;

  void show(bool zoomIn);
  void hide();
  bool isShownLayer() const { return isShown(); }
  void setKind(s32 kind);
  void playPictureSequence(u32 id);
  void fade(f32 time);
  bool isFadeEnd() const { return mFadeRate == 0.0f; }
  // The layout's texture slot of a kind index (slot 20 for layer 1; -1 outside the table).
  s32 slotOf(s32 index) const;
  rTexture* getPictureTexture(s32 index) const;
  // The slot takes the texture (its own reference) and lets the old one go.
  void replacePicture(rTexture* texture, s32 index);
  void hideCut();
  void setDepth(f32 depth);
  f32 getDepth() const;
  void setPositionX(f32 x);
  f32 getPositionX() const;
  void setRootDrawModes(u32 first, u32 second);
  u32 getRootDrawMode(u32 n) const;
  KxRect getTextureRect() const;
  void setTextureRect(const KxRect& rect);
  void setColor(const KxVector4& color);
  bool hasKindTables() const { return mLayer != 1; }
  bool isHit(const KxPoint& at) const;

  s32 getLayer() const { return mLayer; }
  s32 getKind() const { return mKind; }
  s32 getPreviousKind() const { return mPrevKind; }
  f32 getAlpha() const { return mAlpha; }
  f32 getScale() const { return mLayerScale; }
  bool isTouched() const { return mTouched; }
  cGUIInstNull* getRootInstance() const { return mpInstRoot; }
  cGUIInstAnimation* getPictureInstance() const { return mpInstPicture; }

 private:
  void bindLayout();
  void applyColor();
  void putDummy(s32 index);
  cGUIObjTexture* textureObject() const;

  s32 mLayer = 0;
  cGUIInstNull* mpInstRoot = nullptr;
  cGUIInstAnimation* mpInstPicture = nullptr;
  s32 mKind = -1, mPrevKind = -1;
  KxVector4 mColor{1, 1, 1, 1};
  f32 mAlpha = 1.0f, mFadeRate = 0.0f;
  f32 mLayerScale = 1.0f;
  bool mTouched = false;
  bool mWasShown = false;
  bool mBound = false;
};

class uEventcutGUI : public uAppGUI {
  KX_DECLARE_DTI(uEventcutGUI)
 public:
  static constexpr u32 LAYER_NUM = 3;
  static constexpr u32 CUT_FLAG = 3, FRONT_FLAG = 38;  // system flags
  enum : s32 { FADE_IDLE = 0, FADE_CROSS = 1, FADE_IN = 2, FADE_OUT = 3 };

  uEventcutGUI();
  ~uEventcutGUI() override;
  void move() override;
  void kill() override;

  void openCut(s32 row, s32 layer, bool zoomIn, bool arg);
  void closeCut(s32 layer);
  void hideCut(s32 layer);
  void setFront(bool on);
  void setDepth(s32 layer, f32 depth);
  void setCutRate(s32 layer, f32 time);
  // The table into a holder of another unit (once; the holder keeps it).
  static void loadParam(cAppParamHolder<APP_PARAM_EVENTCUT>& holder) { holder.load(); }
  void crossFade(s32 row, f32 time);
  void fade(f32 time);
  void setZoom(f32 dx, f32 dy, s32 kind, f32 zoom, f32 time);
  bool isZooming() const;
  bool isHit(s32 layer, const KxPoint& at) const;
  // The picture fader's tint of every layer.
  void setColor(const KxVector4& color);

  uEventcutGUIImpl* getLayerUnit(s32 layer) const;
  s32 getShownRow() const { return mShownRow; }
  s32 getFadeState() const { return mFadeState; }
  bool isFront() const { return mInFront; }
  bool isZoomActive() const { return mZoomActive; }
  const KxRect& getBaseRect() const { return mBaseRect; }
  const KxRect& getZoomTo() const { return mZoomTo; }
  // A row's picture kind: a type past the kind tables counts as 0.
  static s32 kindOf(const APP_PARAM_EVENTCUT::PARAM& row) { return row.type > 3 ? 0 : s32(row.type); }

  // ---- save block ----
  static constexpr u32 SAVE_SIZE = 68;
  void saveState(cSaveBlock& out) const;
  // Row -1 or one the table has; finite floats.
  static bool checkState(const cSaveBlockView& in);
  // A block that fails the check changes nothing and answers false.
  bool loadState(const cSaveBlockView& in);

  // What divides a cut rate; nothing sets it yet, and 0 leaves the picture where it is.
  f32 mCutLength = 0.0f;

 private:
  const APP_PARAM_EVENTCUT::PARAM* row(s32 n) const;
  // The row's picture in the layer's slot of a kind index; false without a picture.
  bool loadPicture(uEventcutGUIImpl* layer, const APP_PARAM_EVENTCUT::PARAM& row, s32 index);
  KxRect zoomNow() const;

  cUnitRef<uEventcutGUIImpl> mLayer[LAYER_NUM];
  s32 mShownRow = -1;
  s32 mFadeState = FADE_IDLE;
  bool mInFront = false;
  bool mZoomActive = false;
  KxVector3 mBasePos{0, 0, 0};
  KxRect mBaseRect{0, 0, 0, 0};
  s32 mZoomKind = 0;
  KxRect mZoomFrom{0, 0, 0, 0}, mZoomTo{0, 0, 0, 0};
  f32 mZoomTime = 0.0f, mZoomDuration = 0.0f;
  bool mZoomPause = false;
  cAppParamHolder<APP_PARAM_EVENTCUT> mTable;
};
