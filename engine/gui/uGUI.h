#pragma once
// The GUI unit: shows one layout as its instance tree, advances it on its own
// GUI clock, fits it to the viewport and the device orientation, draws it in
// 2D or in the 3D scene and answers hit tests.
// Its flow player runs the layout's flow commands on the unit's own state.
#include <vector>

#include "engine/framework/cUnitRef.h"
#include "engine/framework/uCoord.h"
#include "engine/gui/cGUIInstance.h"
#include "engine/gui/nGUITrack.h"

class rGUI;
class cResource;
class uCamera;
class cGUIVariable;
namespace nGUI {
struct FlowInfo;
struct FlowCaseInfo;
struct FlowEventInfo;
struct FlowSequenceInfo;
}  // namespace nGUI

// The world-space ray through a screen point: unprojected at depth 0 and 1
// through the inverse of view x projection within the viewport rectangle.
void calcScreenRay(KxRay* ray, f32 x, f32 y, const KxMatrix& view, const KxMatrix& projection,
                   const KxRect& viewport);

class cGUIObjText;
class cGUIInstText;

class uGUI : public uCoord {
  KX_DECLARE_DTI(uGUI)
 public:
  static constexpr u32 RESOLUTION_ADJUST_SCALES = 11;
  static constexpr u32 ANCHOR_NUM = 10;
  static constexpr u32 CALL_DEPTH = 8;
  // Flow commands one frame runs at most; a jump cycle goes on next frame.
  static constexpr u32 MAX_FLOW_COMMANDS_PER_FRAME = 64;
  struct SequenceState {
    u32 mBound = 0;
    u32 mFirst = 0;  // its first slot in the pool
    const nGUI::FlowSequenceInfo* mpRecord = nullptr;
  };
  enum : u32 {
    FLAG_PLAY = 1u << 0,
    FLAG_WAIT = 1u << 1,
    FLAG_VIRTUAL_SCREEN = 1u << 2,
    FLAG_USE_VIEW_INSTANCE = 1u << 3,
    FLAG_FRAME_RESET = 1u << 8,
    FLAG_SEQUENCE_STARTED = 1u << 9,
    FLAG_3D = 1u << 10,
    FLAG_3D_REFRESH = 1u << 11,
    FLAG_INSTANCES_RESET = 1u << 12,
    FLAG_FIRST_FRAME = 1u << 13,
    FLAG_MANUAL_3D_PRIORITY = 1u << 20,
  };

  uGUI();
  ~uGUI() override;
  void registerProperties(KxPropertyList* list) override;
  void moveThird() override { moveAnimation(); }
  void draw(cDraw* draw) override;
  const char* getName() const override;

  virtual void draw3D(cDraw* draw);
  virtual void draw2D(cDraw* draw);
  // Attaches a layout (none only releases); refuses a resource that is not a layout.
  virtual void setResource(cResource* layout);
  virtual bool setResourceChecked(rGUI* layout, u64 id, u32 force);
  virtual bool acceptResource(rGUI* layout) {
    (void)layout;
    return false;
  }
  virtual void setPlay(bool on);
  // Slot 27: a key-frame event of an animation the unit shows.
  virtual void onAnimationEvent(s32 instanceId, s32 animationId, u32 argument) {
    (void)instanceId, (void)animationId, (void)argument;
  }
  // Reports of the unit's typed text objects.
  virtual void onTypingStateChanged(cGUIObjText* text, u32 state, u32 oldState) {
    (void)text, (void)state, (void)oldState;
  }
  virtual void onTypingCharacters(cGUIObjText* text, s32 count) { (void)text, (void)count; }
  virtual void onTypingGlyph(cGUIObjText* text, u32 code) { (void)text, (void)code; }
  // Reports of the unit's typed text instances.
  virtual void onInstanceTypingStateChanged(cGUIInstText* text, u32 state, u32 oldState) {
    (void)text, (void)state, (void)oldState;
  }
  virtual void onInstanceTypingCharacters(cGUIInstText* text, s32 count) { (void)text, (void)count; }
  virtual void onFlowEvent(s32 flowId, u32 argument) { (void)flowId, (void)argument; }
  virtual void release();
  virtual void onFlowChanged(const nGUI::FlowInfo* now, const nGUI::FlowInfo* old) { (void)now, (void)old; }
  virtual void onFlowEnd() {}
  virtual bool setFlow(const nGUI::FlowInfo* flow, bool notify);
  virtual bool execJump(const nGUI::FlowInfo* flow);
  virtual bool execReturn(const nGUI::FlowInfo* flow);
  virtual bool execSequence(const nGUI::FlowInfo* flow);
  virtual void execFlowEvent(const nGUI::FlowEventInfo* event);
  virtual void applySequenceTracks(SequenceState* state, bool force);
  virtual bool isSequenceEndCondition(const SequenceState* state) const;
  virtual bool execBranch(const nGUI::FlowInfo* flow);
  virtual bool execCall(const nGUI::FlowInfo* flow);
  virtual bool checkCase(const nGUI::FlowCaseInfo* c);

  const nGUI::FlowInfo* getSequence(u32 id) const;
  const nGUI::FlowInfo* getSequenceByName(const char* name) const;
  bool isCurrentSequenceEnd() const;
  // Whether a command (none: the current one) can lead anywhere.
  bool hasSuccessor(const nGUI::FlowInfo* flow = nullptr) const;
  // The end kind of a play command's sequence (id -1: the current command); -1 for others.
  s32 getSequenceEndKind(s32 id = -1) const;
  bool isSequenceEnd(bool waitAnimations) const;
  u32 getCallDepth() const { return mCallDepth; }
  f32 getSequenceFrame() const { return mSequenceFrame; }

  void moveAnimation();
  // Advances the clock by a step of GUI frames and the instances by the clock's change.
  void updateAnimation(f32 step);
  void pause() { mFlags &= ~FLAG_PLAY; }
  bool isPlay() const { return mFlags & FLAG_PLAY; }
  bool isWait() const { return mFlags & FLAG_WAIT; }
  void setWait(bool on) { setFlag(FLAG_WAIT, on); }
  bool isVirtualScreen() const { return mFlags & FLAG_VIRTUAL_SCREEN; }
  void setVirtualScreen(bool on) { setFlag(FLAG_VIRTUAL_SCREEN, on); }
  bool isUseViewInstance() const { return mFlags & FLAG_USE_VIEW_INSTANCE; }
  void setUseViewInstance(bool on) { setFlag(FLAG_USE_VIEW_INSTANCE, on); }
  bool isManual3DPriority() const { return mFlags & FLAG_MANUAL_3D_PRIORITY; }
  void setManual3DPriority(bool on) { setFlag(FLAG_MANUAL_3D_PRIORITY, on); }
  bool is3D() const { return mFlags & FLAG_3D; }
  u32 getPriority() const { return mPriority; }
  void setPriority(u32 p) { mPriority = isManual3DPriority() ? p : (p > 0xFFFFF ? 0xFFFFF : p); }
  u32 getScreenLayer() const { return mScreenLayer; }
  void setScreenLayer(u32 l) { mScreenLayer = l > 127 ? 127 : l; }
  uCamera* getCamera() const;
  void setCamera(uCamera* camera);
  rGUI* getResource() const { return mpResource; }
  cGUIInstRoot* getRootInstance() const { return mpRoot; }
  const nGUI::FlowInfo* getFlow() const { return mpFlow; }
  f32 getPlayClock() const { return mClock; }
  f32 getFrameRate() const { return mFrameRate; }

  // The resolution-adjust scale of a mode; modes without a scale (11-15) give (1, 1).
  KxVector2 getResolutionAdjustScale(u32 mode) const {
    return mode < RESOLUTION_ADJUST_SCALES ? mResolutionScale[mode] : KxVector2::ONE;
  }
  void setResolutionAdjustScale(u32 mode, const KxVector2& scale) {
    if (mode < RESOLUTION_ADJUST_SCALES) mResolutionScale[mode] = scale;
  }
  KxVector2 getAnchor(u32 i) const { return i < ANCHOR_NUM ? mAnchor[i] : KxVector2::ZERO; }
  // Fits the layout to a viewport rectangle: anchors, scales and the instance matrices.
  void fitLayout(const KxRect& viewport);

  cGUIInstance* getInstance(u32 id) const { return mpRoot ? mpRoot->getInstance(s32(id)) : nullptr; }
  cGUIInstance* getInstanceByName(const char* name) const;
  cGUIVariable* getVariable(u32 id) const;
  cGUIVariable* getVariableByName(const char* name) const;
  u32 getVariableNum() const { return u32(mVariables.size()); }
  cGUIInstance* createInstance(const KxDTI* type);
  void addInstance(cGUIInstance* instance);
  // A run-time copy of an instance and its subtree with fresh ids, not yet in the tree.
  cGUIInstance* cloneInstance(cGUIInstance* source);
  void resetInstances();

  // A screen point in the unit's space: minus the position, over the scale,
  // through the GUI orientation.
  KxVector2 toUnitPoint(const KxVector2& point) const;
  // False when the unit's scale is zero on an axis: no point maps into it.
  bool hasHitScale() const { return mScale.x != 0.0f && mScale.y != 0.0f; }
  s32 getHitInstanceId(const KxVector2& point, bool reactingOnly = true, f32 scale = 1.0f) const;
  bool isHitInstance(cGUIInstance* instance, const KxVector2& point, f32 scale = 1.0f) const;
  s32 getHitInstanceId3D(const KxVector2& point, u32 viewport, bool reactingOnly = true, f32 scale = 1.0f) const;
  bool getPickRay(KxRay* ray, const KxVector2& point, u32 viewport) const;
  // The view matrix of the unit's camera, else of the camera system's viewport.
  KxMatrix getViewMatrixOf(u32 viewport) const;
  static bool calcLocalRay(const uGUI* unit, KxRay* ray, const KxVector2& point, u32 viewport);

 private:
  void setFlag(u32 bit, bool on) { mFlags = on ? mFlags | bit : mFlags & ~bit; }
  void computeScales(f32 dw, f32 dh, f32 w, f32 h);
  void writeViewport(cDraw* draw, const KxMatrix& viewProjection);
  void clearDrawBuffer();
  KxObject* getCameraObject() const;
  void setCameraObject(KxObject* camera);
  KxObject* getVariableObject(u32 index) const;
  bool allAnimationsEnd(cGUIInstance* top) const;

  rGUI* mpResource = nullptr;
  cGUIInstRoot* mpRoot = nullptr;
  std::vector<cGUIInstance*> mInstances;
  std::vector<SequenceState> mSequences;
  std::vector<nGUI::TrackSlot> mSlots;
  std::vector<nGUI::TrackSlot> mExecuteSlots;
  f32 mFrameRate = 60.0f;
  f32 mClock = 0.0f, mPrevClock = 0.0f;
  f32 mSequenceFrame = 0.0f, mPrevSequenceFrame = -1.0f;
  const nGUI::FlowInfo* mpFlow = nullptr;
  u32 mCallDepth = 0;
  const nGUI::FlowInfo* mCallStack[CALL_DEPTH] = {};
  s32 mStartValue = 0;
  nGUI::Draw* mpDrawState = nullptr;  // while the unit draws
  u32 mFlags = 0;
  u32 mPriority = 0;
  u32 mScreenLayer = 0;
  u32 mNextInstanceId = 1;
  // A camera unit the GUI does not own: empty once that unit is gone.
  cUnitRef<uCamera> mpCamera;
  KxRect mLastRect{0, 0, 0, 0};
  KxVector2 mAnchor[ANCHOR_NUM] = {};
  KxVector2 mResolutionScale[RESOLUTION_ADJUST_SCALES] = {
      KxVector2::ONE, KxVector2::ONE, KxVector2::ONE, KxVector2::ONE, KxVector2::ONE, KxVector2::ONE,
      KxVector2::ONE, KxVector2::ONE, KxVector2::ONE, KxVector2::ONE, KxVector2::ONE};
  std::vector<cGUIVariable*> mVariables;
  bool mRefresh = false;
};

// A GUI unit whose current flow command is the property "FlowId", for timelines.
class uGUIScheduler : public uGUI {
  KX_DECLARE_DTI(uGUIScheduler)
 public:
  void registerProperties(KxPropertyList* list) override;
  void setResource(cResource* layout) override;
  u32 getFlowId() const;
  void setFlowId(u32 id);
};
