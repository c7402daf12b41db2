#pragma once
// The tool systems: where development tools (debug menus, trace output) hook
// into the frame. On this platform the family has no behaviour: the main
// system creates one sAppToolIOS and updates it every frame, every hook does
// nothing and traces from game code are accepted and dropped. The classes
// still take their place in the class tree, and tools find the tool system
// through the main system's "mpTool" entry.
#include <atomic>

#include "engine/framework/cSystem.h"

class sToolBase : public cSystem {
  KX_DECLARE_DTI(sToolBase)
 public:
  sToolBase();
  ~sToolBase() override;

  static sToolBase* get() { return spInstance.load(std::memory_order_acquire); }

  virtual void beginFrame() {}  // slot 10
  virtual void endFrame() {}    // slot 11

 private:
  static std::atomic<sToolBase*> spInstance;
};

class sTool : public sToolBase {
  KX_DECLARE_DTI(sTool)
 public:
  virtual void open() {}                                      // slot 12
  virtual void close() {}                                     // slot 13
  virtual const char* getToolName() const { return ""; }      // slot 14
  virtual const char* getToolVersion() const { return ""; }   // slot 15
};

class sAppTool : public sTool {
  KX_DECLARE_DTI(sAppTool)
 public:
  // Game code traces its state changes ("RNO_INIT\n"); nothing keeps them here.
  void trace(const char* text) { (void)text; }
};

class sAppToolIOS : public sAppTool {
  KX_DECLARE_DTI(sAppToolIOS)
 public:
  sAppToolIOS();
  ~sAppToolIOS() override;

  static sAppToolIOS* get() { return spInstance.load(std::memory_order_acquire); }

 private:
  static std::atomic<sAppToolIOS*> spInstance;
};

class sSkeletonTool : public sTool {
  KX_DECLARE_DTI(sSkeletonTool)
};

class sMobileSkeletonTool : public sTool {
  KX_DECLARE_DTI(sMobileSkeletonTool)
};
