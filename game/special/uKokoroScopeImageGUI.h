#pragma once
// The emotion scope's pictures: one cKokoroScopeImage per picture row of the
// scope, in table order, under the layout's instance "Null". A page turn
// slides the pictures in and out (or changes only the scene when both pages
// show the same picture), an insert statement reveals its picture, and the
// pointing phase picks the piece under a screen point. Its layout is the
// scope's image layout from the file table.
#include "engine/core/KxArray.h"
#include "engine/core/KxMath.h"
#include "engine/framework/cUnitRef.h"
#include "game/framework/cSaveBlock.h"
#include "game/framework/uAppGUI.h"
#include "game/special/cKokoroScopeImage.h"
#include "game/special/cKokoroScopePageMgr.h"

class cGUIInstNull;
class rGUIMessage;
class uKokoroScope;

class uKokoroScopeImageGUI : public uAppGUI {
  KX_DECLARE_DTI(uKokoroScopeImageGUI)
 public:
  static constexpr u32 DRAW_VIEW = 4;
  static constexpr u32 IMAGE_CAPACITY = 8;
  static constexpr f32 BLINK_FRAMES = 40.0f;
  static constexpr const char* NAME_MESSAGE_PATH = "msg\\kokoro_name_jpn";
  // The block inside the scope's save block: the "Null" instance's visibility.
  static constexpr u32 SAVE_SIZE = 1;

  uKokoroScopeImageGUI();
  ~uKokoroScopeImageGUI() override;

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void kill() override;
  void moveSecond() override;  // slot 11

  void setOwner(uKokoroScope* scope);
  uKokoroScope* getOwner() const;

  // Kind 0 puts the current page's picture up in place, 1 and 2 turn to the
  // next or the previous page.
  void turn(u32 kind, bool instant, const cKokoroScopePageMgr& pages);
  void reveal(const cKokoroScopePageMgr& pages);
  void resetAll();
  void setVisible(bool visible);
  bool isBusy() const;
  // True also when the current page has no picture.
  bool isRevealHalfDone(const cKokoroScopePageMgr& pages) const;
  // The piece under a screen position (as touches give it); null for none.
  cKokoroScopePiece* pick(const KxPoint& position) const;

  void save(cSaveBlock& out) const;
  void load(const cSaveBlockView& in);
  // Busy on its first call after a load, done after.
  bool restoreStep(const cSaveBlockView& in);

  u32 getImageNum() const { return mImages.length(); }
  cKokoroScopeImage* getImage(u32 i) const { return static_cast<cKokoroScopeImage*>(mImages.get(i)); }
  // The picture of the current page; null without pages, statement or a picture of that number.
  cKokoroScopeImage* getPageImage(const cKokoroScopePageMgr& pages, u32 page) const;
  cGUIInstNull* getNullInstance() const { return mpInstNull; }

  f32 mBlinkTime = 0.0f;
  KxColor mSelectImageColor{60, 60, 60, 0};

 private:
  KxColor getSelectImageColor() const { return mSelectImageColor; }
  void setSelectImageColor(const KxColor& c) { mSelectImageColor = c; }
  // The scene base and visits of a page's statement.
  static bool getScene(const cKokoroScopePageMgr& pages, u32 page, s32* scene, u32* visits);

  cUnitRef<uKokoroScope> mpOwner;
  KxArray mImages;
  cGUIInstNull* mpInstNull = nullptr;
  u32 mRestoreStep = 0;
  u32 mScope = 0;
  // The piece names point into it, so it is held while the pictures live.
  rGUIMessage* mpNames = nullptr;
};
