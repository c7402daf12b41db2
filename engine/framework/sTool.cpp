/*
 * Publishes the live tool systems: the base and the derived constructor each store the object in
 * their own spInstance, so both get() functions find an sAppToolIOS, and each destructor gives up
 * its own entry.
 */
#include "engine/framework/sTool.h"
#include "engine/core/KxSingleton.h"

KX_DEFINE_DTI(sToolBase, cSystem, 0);
KX_DEFINE_DTI(sTool, sToolBase, 0);
KX_DEFINE_DTI(sAppTool, sTool, 0);
KX_DEFINE_DTI(sAppToolIOS, sAppTool, 0);
KX_DEFINE_DTI(sSkeletonTool, sTool, 0);
KX_DEFINE_DTI(sMobileSkeletonTool, sTool, 0);

std::atomic<sToolBase*> sToolBase::spInstance{nullptr};
std::atomic<sAppToolIOS*> sAppToolIOS::spInstance{nullptr};

sToolBase::sToolBase() { spInstance.store(this, std::memory_order_release); }

sToolBase::~sToolBase() {
  kxReleaseInstance(spInstance, this);
}

sAppToolIOS::sAppToolIOS() { spInstance.store(this, std::memory_order_release); }

sAppToolIOS::~sAppToolIOS() {
  kxReleaseInstance(spInstance, this);
}
