#pragma once
// The big-lettered shout bubble a character calls out, one of ten kinds. Its
// look comes from the kind, the colour-correct filter of the main display
// and the language; on a big-face camera one look serves every kind.
#include "engine/gui/cGUIInstAnimation.h"
#include "game/framework/uAppGUI.h"

class uObjectionGUI : public uAppGUI {
  KX_DECLARE_DTI(uObjectionGUI)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\1_ig\\14_bigfont\\bigfont_jpn";  // language replaced
  static constexpr s32 KIND_NUM = 10;
  static constexpr s32 FRAME_INSTANCE = 3, BUBBLE_INSTANCE = 4;
  static constexpr u32 PRIORITY = 3000;
  static constexpr s32 BACKLOG_SCRIPT_TYPE = 13;
  static constexpr s32 BIG_FACE_SEQUENCE = 1000014, BIG_FACE_SEQUENCE_OTHER = 1000013;
  enum : u32 { RNO_START = 0, RNO_PLAY = 1, RNO_IDLE = 2 };

  uObjectionGUI() : uAppGUI(LAYOUT_PATH) {}

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;
  void draw(cDraw* draw) override { uAppGUI::draw(draw); }

  // Starts the bubble of a kind (0-9) for a speaker (the backlog's name
  // tag). Before the first move, or with another kind, nothing happens.
  void request(s32 kind, s32 speaker, s32 mode = 1);
  bool isPlaying() const { return mRno == RNO_PLAY; }

  // The bubble's sequence for a kind under a filter preset and language.
  static s32 getSequence(s32 kind, u32 filterPreset, bool firstLanguage, bool bigFace);
  static s32 getBacklogLabel(s32 kind);

  cGUIInstNull* mpInstFrame = nullptr;
  cGUIInstAnimation* mpInstBubble = nullptr;
  // The last accepted shout.
  s32 mKind = -1;
  s32 mSpeaker = 0;
  s32 mSequence = -1;
  u32 mRequestCount = 0;
};
