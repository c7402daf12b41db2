#pragma once
// The not-guilty verdict demo: its archive is added first and the timeline
// starts once every archive has loaded; its events start and fade out the
// stream sound effect 12 of channel 1.
#include "game/court/uDemoGUI.h"

class uNotGuiltyDemoGUI : public uDemoGUI {
  KX_DECLARE_DTI(uNotGuiltyDemoGUI)
 public:
  static constexpr u32 ARCHIVE_LIST = 1;
  static constexpr s32 STREAM_CHANNEL = 1, STREAM_NO = 12;
  static constexpr u32 FADE_MS = 2000;

  uNotGuiltyDemoGUI() = default;
  ~uNotGuiltyDemoGUI() override;

  void move() override;
  void kill() override;
  bool isBusy() const override { return getStep() != 0; }
  void onTimelineEvent(s32 value) override;

  // Variant 0 or 1 (the alternate verdict).
  void request(s32 variant);
  static const char* getArchivePath(s32 variant, bool listedBg) {
    return variant == 1 ? "archive\\event9001" : listedBg ? "archive\\event9000_jpn" : "archive\\demo005_jpn";
  }
  static const char* getTimelinePath(s32 variant, bool listedBg) {
    return variant == 1 ? "scene\\event\\event9001\\event9001"
           : listedBg   ? "scene\\event\\event9000\\event9000_jpn"
                        : "scene\\demo\\demo005_jpn";
  }

  s32 mVariant = 0;

 private:
  void removeArchive();
  const char* mpArchive = nullptr;  // the archive added and not yet removed
};
