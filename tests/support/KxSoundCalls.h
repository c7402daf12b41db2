#pragma once
// What the game asked of its sound layer: every operation with its
// arguments, oldest first, recorded by an observer that the sound owns.
#include <array>
#include <deque>
#include <memory>

#include "game/framework/sAppSound.h"

namespace kxtest {

struct SoundCall {
  const char* op;
  std::array<s32, 4> args;
  u64 owner;
  f32 value;
};

class SoundCallLog : public sAppSound::CallObserver {
 public:
  static constexpr size_t MAX = 4096;  // the oldest records go first
  void onCall(const char* op, const std::array<s32, 4>& args, u64 owner, f32 value) override {
    if (mCalls.size() >= MAX) mCalls.pop_front();
    mCalls.push_back(SoundCall{op, args, owner, value});
  }
  const std::deque<SoundCall>& calls() const { return mCalls; }
  void clear() { mCalls.clear(); }

 private:
  std::deque<SoundCall> mCalls;
};

// The sound's log, put in place on first use (calls before it are not seen).
inline SoundCallLog& soundCalls(sAppSound* sound) {
  auto* log = dynamic_cast<SoundCallLog*>(sound->getCallObserver());
  if (!log) {
    auto owned = std::make_unique<SoundCallLog>();
    log = owned.get();
    sound->setCallObserver(std::move(owned));
  }
  return *log;
}

inline SoundCallLog& soundCalls(const std::unique_ptr<sAppSound>& sound) { return soundCalls(sound.get()); }

}  // namespace kxtest
