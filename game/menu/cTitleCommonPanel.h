#pragma once
// One panel of a menu layout: an instance with its text, whose looks are
// played by a kind and a state. It does no work of its own each frame; the
// owning screen binds it to its instance and plays its looks.
#include "game/framework/cAppObjUnit.h"

class cGUIInstance;
class cGUIInstAnimation;
class cGUIObjMessage;

class cTitleCommonPanel : public cAppObjUnit {
  KX_DECLARE_DTI(cTitleCommonPanel)
 public:
  enum : u8 { KIND_PLAIN = 0, KIND_ALT = 1, KIND_HIDDEN = 2, KIND_HIDDEN_DISABLED = 3, KIND_DISABLED = 4 };
  enum : s32 { STATE_NORMAL = 0, STATE_FOCUSED = 1 };
  enum : s32 {
    SEQ_NORMAL = 1,
    SEQ_FOCUSED = 5,
    SEQ_DISABLED = 7,
    SEQ_DECIDED = 10009,
    SEQ_HIDDEN = 10012,
    SEQ_ALT_NORMAL = 1000005,
    SEQ_ALT_FOCUSED = 1000006,
    SEQ_ALT_DECIDED = 1000007,
    SEQ_FLAG_FOCUSED = 1000009,
  };
  // The text objects of the first and the other languages.
  static constexpr s32 TEXT_JAPANESE = 4, TEXT_OTHER = 7;

  // The look of a kind (0-4) in a state (0 or 1); -1 for a kind outside them.
  static s32 lookOf(u8 kind, s32 state, bool flag);
  static s32 decidedLookOf(u8 kind) { return kind != KIND_PLAIN ? SEQ_ALT_DECIDED : SEQ_DECIDED; }

  // Keeps the instance (null leaves the panel inert), finds its texts in the
  // current language and hides the other language's; kind 0.
  void bind(cGUIInstance* instance);
  // The first text's text; null empties it.
  void setText(const char* text);
  void playLook(s32 state);
  void playDecided();
  bool isAnimationEnd() const;
  bool isInstance(s32 id) const;
  bool isBound() const { return mpInst != nullptr; }
  s32 getSequenceId() const;

  cGUIInstAnimation* mpInst = nullptr;
  cGUIObjMessage* mpText = nullptr;
  cGUIObjMessage* mpTextOther = nullptr;
  u8 mKind = KIND_PLAIN;
  u8 mFlag = 0;

 private:
  void play(s32 sequence);
};
