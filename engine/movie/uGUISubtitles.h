#pragma once
// A GUI unit whose subtitle entries are driven through properties (by a
// timeline, for example): each entry names a message label and the
// languages it is meant for, puts that message of the held message file into
// one message instance of the layout and shows or hides it.
#include "engine/gui/uGUI.h"

class rGUIMessage;

class uGUISubtitles : public uGUI {
  KX_DECLARE_DTI(uGUISubtitles)
 public:
  static constexpr u32 SUBTITLE_NUM = 22;
  static constexpr u32 NAME_SIZE = 64;  // 63 characters and the NUL

  class Subtitles : public KxObject {
    KX_DECLARE_DTI(Subtitles)
   public:
    void registerProperties(KxPropertyList* list) override;

    const char* getIndexName() const { return IndexName; }
    // Stores the label and, when the entry is meant for the GUI's language,
    // puts its message into the message instance.
    void setIndexName(const KxString& label);
    bool getVisible() const { return Visible; }
    void setVisible(bool visible);

    s32 Language = 0;  // bit n: the entry applies under language id n
    bool Visible = true;
    char IndexName[NAME_SIZE] = {};
    uGUISubtitles* mpOwner = nullptr;

   private:
    bool isForCurrentLanguage() const;
  };

  uGUISubtitles();
  ~uGUISubtitles() override;

  void registerProperties(KxPropertyList* list) override;
  void release() override;  // slot 36

  const char* getMsgResourcePath() const { return MessageResourcePath; }
  void setMsgResourcePath(const KxString& path);
  s32 getMsgInstanceId() const { return MessageInstanceId; }
  void setMsgInstanceId(s32 id) { MessageInstanceId = id; }
  rGUIMessage* getMessage() const { return mpMessage; }
  Subtitles& getSubtitles(u32 i) { return mSubtitles[i < SUBTITLE_NUM ? i : 0]; }

 private:
  friend class Subtitles;
  void releaseMessage();
  // The message instance the entries write into, or null when the id names
  // none or an instance of another class.
  class cGUIInstMessage* messageInstance() const;

  rGUIMessage* mpMessage = nullptr;
  s32 MessageInstanceId = -1;
  Subtitles mSubtitles[SUBTITLE_NUM];
  char MessageResourcePath[NAME_SIZE] = {};
};
