#pragma once
// The subtitle timing of a movie (extension "sbt", a native resource): up to
// 128 entries of an on frame and an off frame; entry i shows message i of
// the movie's subtitle message file. Frames are movie frames at the rate the
// user of the resource applies. The file is one serialised rSubtitles,
// read and written through a 64 KB work buffer.
#include "engine/core/cResource.h"

class cSubtitles : public KxObject {
  KX_DECLARE_DTI(cSubtitles)
 public:
  void registerProperties(KxPropertyList* list) override;

  s32 mOnFrame = 0;   // shown from this frame; 0 ends the list
  s32 mOffFrame = 0;  // hidden from this frame; 0 never by time
};

class rSubtitles : public cResource {
  KX_DECLARE_DTI(rSubtitles)
 public:
  static constexpr u32 SUBTITLE_NUM = 128;
  static constexpr u32 WORK_BUFFER_SIZE = 0x10000;
  static constexpr u16 FILE_VERSION = 1;

  rSubtitles();

  void registerProperties(KxPropertyList* list) override;
  const char* getExtension() const override { return "sbt"; }  // slot 7
  // A file larger than the work buffer, one that is not a whole rSubtitles
  // object or one with more than 128 entries is refused and leaves the
  // entries as they were.
  bool load(KxStream* stream) override;  // slot 13
  bool save(KxStream* stream) override;  // slot 14

  // The entry to show at `frame`, searching from `start`; -1 when none.
  s32 findSubtitle(s32 start, s32 frame) const;
  // Whether the entry before `index` is hidden by time at `frame`.
  bool isPastOffFrame(s32 index, s32 frame) const;

  cSubtitles mSubtitles[SUBTITLE_NUM];
};
