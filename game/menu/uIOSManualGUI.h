#pragma once
// The in-game manual: a list of five topics and, for the chosen topic, a page
// viewer. Pages are the halves of wide textures with a heading each; the
// player turns them by dragging, by a flick or with the two arrows, and goes
// back with the common back button. It puts the menu wallpaper behind itself.
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/uAppGUI.h"

class cGUIInstAnimation;
class cGUIObjMessage;
class cGUIObjTexture;
class rGUIMessage;

class uIOSManualGUI : public uAppGUI {
  KX_DECLARE_DTI(uIOSManualGUI)
 public:
  static constexpr u32 TOPIC_NUM = 5, ARROW_NUM = 2, IMAGE_NUM = 3, PAGE_NUM = 18;
  static constexpr const char* LAYOUT_PATH = "UI\\6_i\\63_manual\\ios_manual";
  static constexpr const char* MSG_PATH_JPN = "msg\\iOS_UI_jpn";
  static constexpr const char* MSG_PATH_ENG = "msg\\iOS_UI_eng";
  static constexpr const char* PAGE_PATH = "UI\\6_i\\63_manual\\tex\\ios_manual%02u_jpn_NOMIP";
  static constexpr u32 PRIORITY = 260;
  static constexpr f32 SLIDE_FACTOR = 0.2f;
  // Page paths are copied into a buffer of this size (with its terminator).
  static constexpr u32 PAGE_PATH_SIZE = 128;
  enum : s32 { ARROW_PREV = 0, ARROW_NEXT = 1 };
  enum : s32 {
    SEQ_NORMAL = 1,
    SEQ_TOPICS = 7,
    SEQ_VIEWER = 9,
    SEQ_DECIDED = 10009,
    SEQ_HIDDEN = 10012,
  };
  enum : s32 {
    INST_HEADING = 14,
    INST_PANEL = 16,
    INST_ARROW_NEXT = 40,
    INST_ARROW_PREV = 41,
    INST_IMAGES = 43,
  };
  static constexpr s32 MSG_HEADING = 25;

  struct Topic {
    u32 firstPage, pages;
    s32 panelText;
    f32 panelY;
    s32 fallback;  // the sub-heading when a page has no heading
  };
  struct Page {
    u8 texture;  // the two digits of the texture file
    bool right;  // its right half
    s32 heading;
  };
  static const Topic TOPICS[TOPIC_NUM];
  static const Page PAGES[PAGE_NUM];

  class cPanel : public KxObject {
    KX_DECLARE_DTI(cPanel)
   public:
    cGUIInstAnimation* mpInst = nullptr;
    cGUIObjMessage* mpObjText = nullptr;
  };
  class cArrow : public KxObject {
    KX_DECLARE_DTI(cArrow)
   public:
    cGUIInstAnimation* mpInst = nullptr;
    u8 mPressed = 0;
  };
  class cImage : public KxObject {
    KX_DECLARE_DTI(cImage)
   public:
    // Puts the page texture of `path` (in Japanese form; other languages
    // take "_eng") into the image's texture slot of the owner's layout and
    // shows its left or right half. False, the image unchanged, for a path
    // that does not fit the copy buffer or a texture that cannot be had.
    bool setPage(uIOSManualGUI* owner, const char* path, bool right, bool japanese);
    f32 getWidth() const;
    f32 getPositionX() const;
    void setPositionX(f32 x);

    cGUIObjTexture* mpObj = nullptr;
  };

  uIOSManualGUI();
  ~uIOSManualGUI() override;
  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;
  void kill() override;

  void open(bool keepWallpaper, bool altBackAnimation);
  void close();
  bool isOpen() const { return mRoutine.isExecute(); }

  bool isTopicList() const { return mRoutine.get() == &uIOSManualGUI::routineTopics; }
  bool isPageViewer() const { return mRoutine.get() == &uIOSManualGUI::routineViewer; }
  bool isSliding() const {
    return mRoutine.get() == &uIOSManualGUI::routineSlidePrev || mRoutine.get() == &uIOSManualGUI::routineSlideNext;
  }
  bool isClosingWait() const { return mRoutine.get() == &uIOSManualGUI::routineClosing; }
  u32 getTopic() const { return mTopic; }
  u32 getPage() const { return mPage; }
  u32 getCurrentImage() const { return mCurrentImage; }
  bool isDragging() const { return mDragging; }
  bool isKeepWallpaper() const { return mKeepWallpaper; }
  // The current image's offset in pages: 0 centred, -1 one page to the left.
  f32 getRate() const;

  cPanel mPanel[TOPIC_NUM];
  cArrow mArrow[ARROW_NUM];
  cImage mImage[IMAGE_NUM];
  cGUIObjMessage* mpObjHeading = nullptr;
  cGUIObjMessage* mpObjSubHeading = nullptr;
  rGUIMessage* mpMsg = nullptr;

 private:
  friend class cRoutineCtrl<uIOSManualGUI>;
  void routineTopics();
  void routineViewer();
  void routineSlidePrev();
  void routineSlideNext();
  void routineClosing();

  void setRoutine(void (uIOSManualGUI::*routine)()) { mRoutine.set(this, routine, 0); }
  void showTopics();
  const char* message(s32 n) const;
  void setText(cGUIObjMessage* object, s32 n);
  void setHeadings();
  void setArrows();
  void setImages();
  void loadPage(u32 image, u32 topic, u32 page);
  void placeImages(f32 rate);
  void slide(bool toPrevious);
  bool isFingerDown() const;
  bool isTouchTrigger() const;

  cRoutineCtrl<uIOSManualGUI> mRoutine;
  u32 mTopic = 0;
  u32 mPage = 0;
  u32 mCurrentImage = 0;
  f32 mDragPos = 0.0f;
  f32 mSlideFactor = SLIDE_FACTOR;
  bool mDragging = false;
  bool mKeepWallpaper = false;
};
