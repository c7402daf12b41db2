#pragma once
// The game's GUI system: the game's buffer sizes, its fonts per language,
// and the hook through which tags the GUI framework does not know become
// game elements, chosen by the class of the GUI unit whose text is read.
#include "engine/gui/sGUI.h"

class cGUIMessageAnalyzer;
class rGUIFont;
class uPreSetScript;

class sAppGUI : public sGUI {
  KX_DECLARE_DTI(sAppGUI)
 public:
  enum : u32 {
    ALLOC_ID_SCRIPT_COMMAND = 70000001,
    ALLOC_ID_BACKLOG_COMMAND = 70000002,
  };
  static constexpr u32 TAG_ALIGNMENT = 32;
  static const Setup kGameSetup;

  sAppGUI();
  explicit sAppGUI(const Setup& setup);
  ~sAppGUI() override;

  static sAppGUI* get() { return kxCast<sAppGUI>(sGUI::get()); }

  void releaseUserData(void* data) override { freeTagElement(data); }
  void analyzeTag(void* analyzer, u32 tag, const char* argument, bool closing, KxObject* owner) override;

  // The font set of the current language (language setting 0).
  void loadSystemFont();
  // The path loadSystemFont gives a slot, null for a slot it leaves empty.
  static const char* getSystemFontPath(u32 slot, bool japanese);
  // A font that cannot be loaded leaves the slot empty.
  void loadFont(u32 slot, const char* path);
  void clearFont(u32 slot) { setFont(nullptr, slot); }
  void resetGUI() {}

  // Tag elements live in the MESSAGE category, where the handlers make them.
  static void* allocTagElement(u32 size, u32 allocId);
  static void freeTagElement(void* element);

  // The converters of the tag hook; each answers whether it kept an element.
  bool createScriptCommand(cGUIMessageAnalyzer* analyzer, u32 tag, const char* argument);
  bool createBackLogCommand(cGUIMessageAnalyzer* analyzer, u32 tag, const char* argument);
  bool analyzeInfoTag(cGUIMessageAnalyzer* analyzer, u32 tag, const char* argument);
  bool runPresetCommand(uPreSetScript* script, u32 tag, const char* argument);

  // Whether the preset commands after the last command 750 take effect; kept
  // from one preset run to the next.
  bool isPresetCondition() const { return mPresetCondition; }
  void setPresetCondition(bool on) { mPresetCondition = on; }

 private:
  rGUIFont* mpFont[FONT_SLOTS] = {};  // held only while handed to a slot
  rGUIFont* mpRubyFontRef = nullptr;
  bool mPresetCondition = false;
};
