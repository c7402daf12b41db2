#pragma once
// One text-cut layer: a framed document page with an optional title. It
// zooms in from a small start when shown; the frame's tint follows the zoom.
// Layer 0 lies under the scene's GUIs, layer 1 over them.
#include "engine/core/KxMath.h"
#include "game/framework/uAppGUI.h"

class cGUIObjMessage;

class uTextcutGUIImpl : public uAppGUI {
  KX_DECLARE_DTI(uTextcutGUIImpl)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\2_doc\\23_txtcut\\txtcut";
  static constexpr s32 PAGE_INSTANCE = 2, FRAME_INSTANCE = 3;
  // Message objects of the page: Japanese first, then the other languages'.
  static constexpr s32 BODY_OBJECT = 4, TITLE_OBJECT = 5, BODY_OBJECT_OTHER = 14, TITLE_OBJECT_OTHER = 15;
  static constexpr u32 SEQ_UNTITLED = 1000000, SEQ_TITLED = 1000001;
  static constexpr f32 SMALL_ZOOM = 0.2f;
  static constexpr u32 UPPER_PRIORITY = 300;

  explicit uTextcutGUIImpl(s32 layer = 0);

  void setup() override;
  void move() override;

  // A null title shows the body alone; a null body clears the body.
  void setText(const char* body, const char* title);
  void show(bool smallStart);
  void hide();
  void setColor(const KxVector4& color);
  void setPositionX(f32 x);
  bool isHit(const KxPoint& at) const;
  void setDepth(f32 depth) { mPos.z = depth; }
  f32 getDepth() const { return mPos.z; }

  s32 getLayer() const { return mLayer; }
  f32 getZoom() const { return mZoom; }
  cGUIInstNull* getFrame() const { return mpFrame; }
  cGUIInstAnimation* getPage() const { return mpPage; }
  cGUIObjMessage* getTitleObject() const { return mpTitle; }
  cGUIObjMessage* getBodyObject() const { return mpBody; }

 private:
  void applyZoom();

  cGUIInstNull* mpFrame = nullptr;
  cGUIInstAnimation* mpPage = nullptr;
  cGUIObjMessage* mpTitle = nullptr;
  cGUIObjMessage* mpBody = nullptr;
  s32 mLayer = 0;
  f32 mZoom = 1.0f;
};
