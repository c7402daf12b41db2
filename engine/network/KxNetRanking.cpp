#include "engine/network/KxNetRanking.h"

#include "engine/network/KxNetServiceContext.h"

KxNetRanking::KxNetRanking(KxNetServiceContext* context) : mpServiceContext(context) {
  if (mpServiceContext) mpServiceContext->addListener(this);
}

KxNetRanking::~KxNetRanking() {
  if (mpServiceContext) mpServiceContext->removeListener(this);
}
