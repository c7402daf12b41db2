#pragma once
// The base of every game GUI: loads its layout (in the current language) on
// its first pass, watches animation ends, and gives the game's GUIs their
// sequence, hit, visibility, layout and input helpers and the lookups on the
// layout that report a missing element by name. A missing element is not
// fatal: the lookup prints it and answers null, which callers treat as absent.
#include "engine/core/KxDebugReport.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObj2D.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/cGUIVariable.h"
#include "engine/gui/uGUI.h"
#include "game/framework/cGUIAnimMgr.h"

class rGUI;
class rGUIMessage;
class rTexture;
namespace nDraw {
class Texture;
}

class uAppGUI : public uGUI {
  KX_DECLARE_DTI(uAppGUI)
 public:
  // The draw-view bits of the game's GUIs: the GUI view and the overlay above it.
  static constexpr u32 DRAW_VIEW_GUI = 1u << 2;
  static constexpr u32 DRAW_VIEW_OVERLAY = 1u << 3;

  uAppGUI() = default;
  // The path is kept, not copied; null loads nothing.
  explicit uAppGUI(const char* path) : mpGUIPath(path) {}
  ~uAppGUI() override;

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;
  void draw(cDraw* draw) override;
  void kill() override;

  void setGUIPath(const char* path) { mpGUIPath = path; }
  const char* getGUIPath() const { return mpGUIPath; }
  cGUIAnimMgr& getAnimMgr() { return mAnimMgr; }

  // The draw view and mode of the game's GUIs, then the layout.
  void setupPlay(bool play);
  void loadGUI(const char* path, bool play);

  bool playSequence(u32 id);
  bool playSequence(const char* name);
  bool isSequenceEnd() const;
  static bool isCurrentSequence(cGUIInstance* instance, s32 id);
  static s32 getSequenceId(cGUIInstance* instance, const char* name);

  // Hit tests at an integer screen position.
  s32 getHitObjectId(const KxPoint& position) const;
  s32 getHitObjectId3D(const KxPoint& position) const;
  s32 getHitObjectIdAuto(const KxPoint& position) const;
  bool isHitObject(cGUIInstance* instance, const KxPoint& position) const;
  bool checkHitObject(cGUIInstance* instance, const KxPoint& position) const;
  bool isHitInstanceObject(cGUIInstance* instance, s32 id, const KxPoint& position) const;
  bool isHitInstanceObject3D(cGUIInstance* instance, s32 id, const KxPoint& position) const;
  bool checkHitInstanceObject(cGUIInstance* instance, cGUIObject* object, const KxPoint& position) const;
  bool checkHitInstanceObject3D(cGUIInstance* instance, cGUIObject* object, const KxPoint& position) const;
  bool isTouchArea(const KxPoint&) const { return true; }

  static bool isVisibleInstance(const cGUIInstance* instance);
  static bool isPortraitLayout();
  void updateScreenLayout();

  // Pad button n of the first pad record, or a touch (anywhere for the
  // decide button 14, else on the instance).
  bool isDecideInput(u32 button, s32 instanceId) const;
  bool isDecideTrigger(u32 button, s32 instanceId) const;

  static void changeTexture(rGUI* layout, u32 entry, rTexture* texture);
  static void changeDrawTexture(rGUI* layout, u32 entry, nDraw::Texture* texture);
  // Shift-JIS text becomes UTF-8 and ends at the last whole character that
  // fits; other text is cut to size - 1 bytes or fewer, before a character
  // that does not fit whole. Always terminated.
  static void copyUtf8Text(const char* text, char* buffer, s32 size);
  // Whether language setting 0 is Japanese (id 0), which picks the first of
  // a layout's per-language objects; also when there is no GUI system.
  static bool isJapanese();
  // A message file in the current language, loaded now; null when missing.
  static rGUIMessage* requestMessage(const char* path);
  // A texture loaded now through the language rewrite of its path; null
  // for none or when missing.
  static rTexture* requestLocalTexture(const char* path);
  // Releases the file and empties the reference.
  static void releaseMessage(rGUIMessage*& file);

  using uGUI::getInstance;

  template <class T>
  static T* getObject(cGUIInstance* instance, s32 id) {
    cGUIObjRoot* root = animationRoot(instance);
    if (!root) {
      nativeDebugPrintf(KX_DEBUG_ERROR, "uAppGUI::getObject() Instance is null.\n%s:id=%d\n", T::DTI.getName(), id);
      return nullptr;
    }
    T* o = kxCast<T>(root->getObject(id));
    if (!o) nativeDebugPrintf(KX_DEBUG_ERROR, "uAppGUI::getObject() %s is null.\nid=%d\n", T::DTI.getName(), id);
    return o;
  }
  template <class T>
  static T* getObject(cGUIInstance* instance, const char* name) {
    cGUIObjRoot* root = animationRoot(instance);
    if (!root) {
      nativeDebugPrintf(KX_DEBUG_ERROR, "uAppGUI::getObject() Instance is null.\n%s:name=%s\n", T::DTI.getName(),
                        name ? name : "");
      return nullptr;
    }
    T* o = name ? kxCast<T>(root->getObject(name)) : nullptr;
    if (!o)
      nativeDebugPrintf(KX_DEBUG_ERROR, "uAppGUI::getObject() %s is null.\nname=%s\n", T::DTI.getName(),
                        name ? name : "");
    return o;
  }
  template <class T>
  T* getInstance(const char* name) const {
    T* i = name ? kxCast<T>(getInstanceByName(name)) : nullptr;
    if (!i)
      nativeDebugPrintf(KX_DEBUG_ERROR, "uAppGUI::getInstance() %s is null.\nname=%s\n", T::DTI.getName(),
                        name ? name : "");
    return i;
  }
  // The layout's instance `id` as a T; a loaded layout that lacks it is
  // reported (a panel whose layout file is missing stays empty, unreported).
  template <class T>
  T* findLayoutInstance(s32 id) const {
    T* i = kxCast<T>(getInstance(u32(id)));
    if (!i && getResource())
      nativeDebugPrintf(KX_DEBUG_ERROR, "uAppGUI::getObject() Instance is null.\n%s:id=%d\n", T::DTI.getName(), id);
    return i;
  }
  template <class T>
  static T* getChildObj(cGUIObject* parent, s32 id) {
    cGUIObjChildAnimationRoot* c = kxCast<cGUIObjChildAnimationRoot>(parent);
    cGUIObjRoot* root = c ? c->getChildRoot() : nullptr;
    if (!root) {
      nativeDebugPrintf(KX_DEBUG_ERROR, "uAppGUI::getChildObj() Child root obj is null.\n%s:id=%d\n",
                        T::DTI.getName(), id);
      return nullptr;
    }
    T* o = kxCast<T>(root->getObject(id));
    if (!o) nativeDebugPrintf(KX_DEBUG_ERROR, "uAppGUI::getChildObj() %s is null.\nid=%d\n", T::DTI.getName(), id);
    return o;
  }
  template <class T>
  T* getVarPointer(s32 id) const {
    T* v = kxCast<T>(getVariable(u32(id)));
    if (!v) nativeDebugPrintf(KX_DEBUG_ERROR, "uAppGUI::getVarPointer() %s not found.\nid=%d", T::DTI.getName(), id);
    return v;
  }
  template <class T>
  T* getVarPointer(const char* name) const {
    T* v = name ? kxCast<T>(getVariableByName(name)) : nullptr;
    if (!v)
      nativeDebugPrintf(KX_DEBUG_ERROR, "uAppGUI::getVarPointer() %s not found.\nname=%s", T::DTI.getName(),
                        name ? name : "");
    return v;
  }

 private:
  static cGUIObjRoot* animationRoot(cGUIInstance* instance) {
    cGUIInstAnimation* a = kxCast<cGUIInstAnimation>(instance);
    return a ? a->getAnimationRoot() : nullptr;
  }
  bool startSequence(const nGUI::FlowInfo* flow);
  bool isDecide(u32 button, s32 instanceId, bool trigger) const;

  const char* mpGUIPath = nullptr;
  cGUIAnimMgr mAnimMgr;
};
