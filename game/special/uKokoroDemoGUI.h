#pragma once
// The scripted scenes around the emotion scope: the opening with its three
// scrolling consoles, the player character's scene with the gadget, the
// gauge that counts up to a number, the result and the closing. Script
// commands start each state; the state word's byte 0 returns to 0 at its end.
// Missing instances, objects or characters are printed by the lookups and
// the states that need them end at once.
#include "engine/framework/cUnitRef.h"
#include "game/court/uDemoGUI.h"
#include "game/framework/cSaveBlock.h"

class cGUIObjMessage;
class cGUIObjTexture;
class rGUIMessage;
class uCharacter;

class uKokoroDemoGUI : public uDemoGUI {
  KX_DECLARE_DTI(uKokoroDemoGUI)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\3_mg\\32_kokoro\\kokoro_in";
  static constexpr const char* MESSAGE_PATH = "msg\\kokoro_system_jpn";
  enum : u8 { STATE_IDLE = 0, STATE_OPENING = 1, STATE_CLOSING = 2, STATE_COUNTING = 5, STATE_RESULT = 6,
              STATE_SCENE = 7 };
  enum : s32 { INST_ANIM = 2, INST_NULL = 3, INST_GAUGE = 4, INST_7 = 7 };
  enum : s32 { SEQ_OPENING = 3, SEQ_SKIPPED = 4, SEQ_CLOSING = 5, SEQ_GAUGE = 6, SEQ_REWOUND = 10012 };
  enum : u32 { FLAG_READY = 1u << 0 };
  enum : u32 { DEMO_COUNTING = 1u << 0, DEMO_MOVES = 1u << 1, DEMO_SKIPPED = 1u << 2 };
  static constexpr s32 SE_KIND = 11, SE_OPENING = 216, SE_RESULT = 230;
  static constexpr s32 PLAYER_ID = 4, PARTNER_ID = 87;
  static constexpr u32 COUNT_KIND_NUM = 8, RESULT_KIND_NUM = 2, DIGIT_NUM = 3;
  static constexpr s32 DIGIT_OBJECTS[DIGIT_NUM] = {182, 183, 184};  // ones, tens, hundreds
  static constexpr s32 NUMBER_MAX = 999;                             // three digits
  static constexpr u32 CONSOLE_NUM = 3;

  // The gauge sequence and SE of a counting kind, the sequence of a result
  // kind; -1 past the tables.
  static s32 getCountSequence(u32 kind);
  static s32 getCountSe(u32 kind);
  static s32 getResultSequence(u32 kind);
  // The texture rectangle (l, t, r, b) of a digit 0-9.
  static KxFloat4 getDigitRect(u32 digit);

  // One scrolling text of the opening.
  class cConsole : public KxObject {
    KX_DECLARE_DTI(cConsole)
   public:
    enum : s32 { TYPE_HEX = 0, TYPE_TEXT = 1, TYPE_TEXT_LATE = 2, TYPE_NONE = 3 };
    static constexpr u32 BUFFER_SIZE = 1536;
    static constexpr f32 INTERVAL = 3.0f;  // frames between rebuilds
    static constexpr u32 TEXT_LINES = 13, HEX_LINES = 5;

    cConsole() = default;
    ~cConsole() override;
    cConsole(const cConsole&) = delete;
    cConsole& operator=(const cConsole&) = delete;

    void initialize(uKokoroDemoGUI* owner, cGUIObjMessage* message, s32 type);
    void update();
    // Builds the next text into the buffer; mLine moves on by one.
    void build();
    void release();
    // Characters a line may take: the object's width over its character
    // width, 0 without a character width.
    u32 getLineLength() const;
    const char* getText() const { return mText; }

    uKokoroDemoGUI* mpOwner = nullptr;
    cGUIObjMessage* mpMessage = nullptr;
    s32 mType = TYPE_NONE;
    char mText[BUFFER_SIZE] = {};
    f32 mTime = 0.0f;
    rGUIMessage* mpMessageFile = nullptr;
    u32 mLine = 0;
    bool mEnable = true;
  };

  uKokoroDemoGUI();
  ~uKokoroDemoGUI() override;

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;
  void kill() override;
  void onFlowEvent(s32 type, u32 value) override;                                // the GUI event hook
  void onAnimationEvent(s32 instanceId, s32 animationId, u32 argument) override;  // slot 27

  void start(s32 kind);
  // A kind past the tables ends at once (state 0).
  void count(u32 kind, u32 from, u32 to);
  void result(u32 kind);
  void close();

  u32 getState() const { return getStep(); }
  u32 getStateStep() const { return getSubStep(); }
  bool isReady() const { return mFlags & FLAG_READY; }
  // The state word as the sound rules read it: the state in the low byte.
  u32 getRno() const { return mRno; }
  // The skip is offered for this scene kind now.
  bool isSkipOffered() const;
  bool isSkipped() const { return mDemoFlags & DEMO_SKIPPED; }
  // The value the digits show (0-999) and whether digit i is shown.
  void setNumber(s32 value);
  s32 getNumber() const { return mNumber; }
  cGUIObjTexture* getDigit(u32 i) const { return i < DIGIT_NUM ? mpDigit[i] : nullptr; }
  cConsole& getConsole(u32 i) { return mConsoleList[i < CONSOLE_NUM ? i : 0]; }

  // ---- save block ----
  static constexpr u32 SAVE_SIZE = 24;
  static constexpr u32 SAVE_STATE = 0, SAVE_RESULT_KIND = 8, SAVE_KIND4 = 12, SAVE_FROM = 16, SAVE_TO = 20;
  void saveState(cSaveBlock& out) const;
  // False for a short block or a state byte that no state has.
  static bool checkState(const cSaveBlockView& in);
  // A block that fails the check changes nothing and answers false.
  bool loadState(const cSaveBlockView& in);

  cGUIInstance* mpInstNull = nullptr;
  cGUIInstAnimation* mpInstAnim = nullptr;
  cGUIInstAnimation* mpInst7 = nullptr;
  cGUIInstAnimation* mpInstGauge = nullptr;
  u32 mFlags = 0;
  cConsole mConsoleList[CONSOLE_NUM];
  cGUIObjTexture* mpDigit[DIGIT_NUM] = {};
  s32 mSceneKind = 0;
  u32 mCountKind = 0;
  u32 mResultKind = 0;
  u32 mKind4 = 0;
  u32 mFrom = 0;
  u32 mTo = 0;
  u32 mDemoFlags = 0;
  cUnitRef<uCharacter> mpHidden;

 private:
  void setState(u32 state, u32 step = 0) { setStep(state, step); }
  void showSkip(bool on);
  void updateSkip();
  void moveOpening();
  void moveClosing();
  void moveCounting();
  void moveResult();
  void moveScene();
  void endScene();
  void playGauge(s32 sequence);
  bool isGaugeEnd() const;
  // The GUI's current flow command is this one.
  bool isFlow(s32 id) const;
  void setReady(bool on) { mFlags = on ? mFlags | FLAG_READY : mFlags & ~FLAG_READY; }

  s32 mNumber = 0;
  bool mSkipOffered = false;
  bool mSkipApplied = false;
};
