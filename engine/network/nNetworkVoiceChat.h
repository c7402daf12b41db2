#pragma once
// The voice side of the first session.
// Not yet: the talker and the member slots; open only needs a first session.
#include "engine/core/KxObject.h"

namespace nNetwork {

class VoiceChat : public KxObject {
  KX_DECLARE_DTI(VoiceChat)
 public:
  ~VoiceChat() override { close(); }
  void registerProperties(KxPropertyList* list) override;
  // Open only while the network system has a first session.
  virtual void open();
  virtual void close() { mInit = false; }
  virtual void update() {}
  bool isOpen() const { return mInit; }

 private:
  bool mInit = false;
};

}  // namespace nNetwork
