#pragma once
// The ending's credit captions, one page at a time. A page is a row of the
// credit table: the layout sequence it plays and the labels of its job
// titles and names in the two credit message files. The script fills a
// page, shows it, times it in sixtieths of a second and hides it again.
#include "game/framework/cAppParamPicture.h"
#include "game/framework/uAppGUI.h"

class rGUIMessage;
class cGUIObjMessage;

class uCreditTextGUI : public uAppGUI {
  KX_DECLARE_DTI(uCreditTextGUI)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\4_menu\\45_credit\\credit_text";
  static constexpr const char* JOB_PATH = "msg\\iOS_CreditJob_jpn";
  static constexpr const char* NAME_PATH = "msg\\iOS_CreditName_jpn";
  static constexpr const char* FONT_PATH = "UI\\0_system\\00_font\\font_credit00_jpn";
  static constexpr u32 FONT_SLOT = 5;
  static constexpr s32 PAGE_INSTANCE = 4;
  static constexpr s32 SEQUENCE_BASE = 1000000;
  static constexpr u32 GROUP_NUM = 5;
  static constexpr u16 GROUP_ID[GROUP_NUM] = {16, 22, 24, 26, 25};
  static constexpr u32 EXTRA_GROUP = 3;  // the index of group 26

  enum Step : u32 { STEP_IDLE = 0, STEP_TIMING = 1, STEP_NEW = 2 };

  // The text objects of a group for a GUI language: job title, name, extra
  // line. Languages past 1 take language 1's.
  static s32 jobTextId(u32 language) { return language == 0 ? 54 : 55; }
  static s32 nameTextId(u32 language) { return language == 0 ? 4 : 14; }
  static s32 extraTextId(u32 language) { return language == 0 ? 57 : 58; }

  uCreditTextGUI();
  ~uCreditTextGUI() override;

  void setup() override;
  void move() override;
  void kill() override;

  // False, and the page left as it was, for a row the table lacks.
  bool setCredit(u32 row);
  void show() { setShown(true); }
  void hide() { setShown(false); }
  void startTimer(f32 duration);
  bool isTimeUp() const { return mRno != STEP_TIMING; }

  bool isReady() const { return mRno != STEP_NEW; }
  u32 getStep() const { return mRno; }
  f32 getTimer() const { return mTimer; }
  u32 getRowCount() const { return mTable.rowCount(); }

  cGUIInstAnimation* mpInstPage = nullptr;
  rGUIMessage* mpName = nullptr;
  rGUIMessage* mpJob = nullptr;
  struct Group {
    cGUIObjMessage* job = nullptr;
    cGUIObjMessage* name = nullptr;
    cGUIObjMessage* extra = nullptr;  // group 26 only
  };
  Group mGroup[GROUP_NUM];

 private:
  void releaseMessages();
  void lookUpGroups();

  f32 mTimer = 0.0f;
  f32 mDuration = 0.0f;
  cAppParamHolder<APP_PARAM_CREDIT_TEXT> mTable;
};
