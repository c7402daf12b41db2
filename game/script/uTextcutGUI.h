#pragma once
// Text documents over the scene: a title and a body from a message file,
// shown by one of two layers. The 99-row table of pages is the program's own.
#include "engine/core/KxMath.h"
#include "engine/framework/cUnitRef.h"
#include "game/framework/cSaveBlock.h"
#include "game/framework/uAppGUI.h"

class rGUIMessage;
class uTextcutGUIImpl;

class uTextcutGUI : public uAppGUI {
  KX_DECLARE_DTI(uTextcutGUI)
 public:
  static constexpr s32 ROW_NUM = 99;
  static constexpr u32 LAYER_NUM = 2;
  static constexpr u32 TEXT_FLAG = 7;  // system flag while layer 0 shows a page

  struct Row {
    u32 body;
    s32 title;         // -1: no title
    const char* file;  // null: an empty row
  };
  // Null outside the table.
  static const Row* getRow(s32 row);

  uTextcutGUI();
  ~uTextcutGUI() override;
  void kill() override;

  // A row outside the table or an empty one shows nothing.
  void open(s32 row, s32 layer, bool arg);
  void close(s32 layer);
  bool isHit(s32 layer, const KxPoint& at) const;
  void setDepth(s32 layer, f32 depth);
  // The layer's page moved sideways.
  void setCutRate(s32 layer, f32 x);
  // The picture fader's tint of both layers.
  void setColor(const KxVector4& color);
  uTextcutGUIImpl* getLayerUnit(s32 layer) const;
  s32 getShownRow() const { return mShownRow; }

  // ---- save block ----
  static constexpr u32 SAVE_SIZE = 4;
  void saveState(cSaveBlock& out) const;
  static bool checkState(const cSaveBlockView& in);
  // A block that fails the check changes nothing and answers false.
  bool loadState(const cSaveBlockView& in);

  s32 mShownRow = -1;  // layer 0's row; -1 none

 private:
  cUnitRef<uTextcutGUIImpl> mLayer[LAYER_NUM];
  rGUIMessage* mpMessage = nullptr;
};
