#pragma once
// The ranking (leaderboard) back end of one service context. So far only its
// tie to the context: it is one of the context's listeners while it lives.
#include "engine/network/KxNetObject.h"

class KxNetServiceContext;

class KxNetRanking : public KxNetObject {
 public:
  explicit KxNetRanking(KxNetServiceContext* context = nullptr);
  ~KxNetRanking() override;

  KxNetServiceContext* getServiceContext() const { return mpServiceContext; }

 private:
  KxNetServiceContext* mpServiceContext;
};
