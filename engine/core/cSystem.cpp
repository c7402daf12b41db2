/*
 * Gives each system a mutex for its lifetime; multi-threading starts off.
 */
#include "engine/core/cSystem.h"

KX_DEFINE_DTI(cSystem, KxObject, KX_DTI_ABSTRACT);

std::atomic<bool> cSystem::sMultiThread{false};

cSystem::cSystem() { nativeMutexInit(&mMutex); }
cSystem::~cSystem() { nativeMutexTerm(&mMutex); }
