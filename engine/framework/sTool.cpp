#include "engine/framework/sTool.h"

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
  sToolBase* self = this;
  spInstance.compare_exchange_strong(self, nullptr);
}

sAppToolIOS::sAppToolIOS() { spInstance.store(this, std::memory_order_release); }

sAppToolIOS::~sAppToolIOS() {
  sAppToolIOS* self = this;
  spInstance.compare_exchange_strong(self, nullptr);
}
