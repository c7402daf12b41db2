#pragma once
// The not-guilty verdict demo.
// Not yet: its layout and timeline; it plays as every court demo does.
#include "game/court/uCourtDemoGUI.h"

class uNotGuiltyDemoGUI : public uCourtDemoGUI {
  KX_DECLARE_DTI(uNotGuiltyDemoGUI)
 public:
  uNotGuiltyDemoGUI() = default;

  static constexpr u32 ARCHIVE_LIST = 1;
  // The archive of the demo: the alternate one, the listed backgrounds' one
  // or the plain one.
  static const char* getArchivePath(bool alternate, bool listedBg) {
    return alternate ? "archive\\event9001" : listedBg ? "archive\\event9000_jpn" : "archive\\demo005_jpn";
  }
  // Adds its archive to archive list 1 and starts.
  void request(bool alternate, bool listedBg);

  bool mAlternate = false;
};
