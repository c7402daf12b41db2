#include "engine/movie/rSubtitles.h"

#include <climits>
#include <memory>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"

KX_DEFINE_DTI(cSubtitles, KxObject, 0);
KX_DEFINE_DTI(rSubtitles, cResource, 0);

namespace {

// The file's list read with one entry more than the resource holds: a file
// that fills the extra entry has more than 128 and is refused. The serializer
// would otherwise drop the surplus without a word.
class rSubtitlesCheck : public rSubtitles {
  KX_DECLARE_DTI(rSubtitlesCheck)
 public:
  rSubtitlesCheck() { mRead[SUBTITLE_NUM].mOnFrame = mRead[SUBTITLE_NUM].mOffFrame = INT_MIN; }
  void registerProperties(KxPropertyList* list) override {
    list->addArray<KX_PROP_CLASS>("mSubtitles", this, mRead, SUBTITLE_NUM + 1);
  }
  bool isExtraUsed() const {
    return mRead[SUBTITLE_NUM].mOnFrame != INT_MIN || mRead[SUBTITLE_NUM].mOffFrame != INT_MIN;
  }

  cSubtitles mRead[SUBTITLE_NUM + 1];
};

}  // namespace

KX_DEFINE_DTI(rSubtitlesCheck, rSubtitles, 0);

void cSubtitles::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_S32>("mOnFrame", this, &mOnFrame);
  list->addField<KX_PROP_S32>("mOffFrame", this, &mOffFrame);
}

rSubtitles::rSubtitles() { addAttr(ATTR_NATIVE); }

void rSubtitles::registerProperties(KxPropertyList* list) {
  list->addArray<KX_PROP_CLASS>("mSubtitles", this, mSubtitles, SUBTITLE_NUM);
}

bool rSubtitles::load(KxStream* stream) {
  if (!stream) return false;
  std::vector<u8> buffer(WORK_BUFFER_SIZE);
  u32 size = 0;
  while (size < WORK_BUFFER_SIZE) {
    const u32 got = stream->read(buffer.data() + size, WORK_BUFFER_SIZE - size);
    if (got == 0) break;
    size += got;
  }
  u8 more = 0;
  if (size == WORK_BUFFER_SIZE && stream->read(&more, 1) != 0) return false;  // does not fit the buffer
  if (size == 0) return false;
  KxMemoryStream in(buffer.data(), size, KxMemoryStream::READABLE);
  auto check = std::make_unique<rSubtitlesCheck>();
  KxSerializer serializer(KxSerializer::OBJECT_MAX);
  if (!serializer.loadXfs(&in, FILE_VERSION, check.get())) return false;
  if (check->isExtraUsed()) return false;
  for (u32 i = 0; i < SUBTITLE_NUM; ++i) {
    mSubtitles[i].mOnFrame = check->mRead[i].mOnFrame;
    mSubtitles[i].mOffFrame = check->mRead[i].mOffFrame;
  }
  return true;
}

bool rSubtitles::save(KxStream* stream) {
  if (!stream || !stream->isWritable()) return false;
  std::vector<u8> buffer(WORK_BUFFER_SIZE);
  KxMemoryStream out(buffer.data(), WORK_BUFFER_SIZE, KxMemoryStream::WRITABLE);
  KxSerializer serializer(KxSerializer::OBJECT_MAX);
  // Written as the class itself, so that a subclass's file reads as one.
  if (!serializer.saveXfs(&out, FILE_VERSION, this, KxSerializer::MODE_NORMAL, &rSubtitles::DTI)) return false;
  const u32 size = out.getPosition();
  return size < WORK_BUFFER_SIZE && stream->write(buffer.data(), size) == size;
}

s32 rSubtitles::findSubtitle(s32 start, s32 frame) const {
  // The start entry is not tested for the end mark when it is entry 0.
  if (start < 0 || u32(start) >= SUBTITLE_NUM) return -1;
  if (start != 0 && mSubtitles[start].mOnFrame == 0) return -1;
  if (frame < mSubtitles[start].mOnFrame) return -1;
  s32 i = start;
  while (u32(i + 1) < SUBTITLE_NUM && mSubtitles[i + 1].mOnFrame != 0 && mSubtitles[i + 1].mOnFrame <= frame) ++i;
  return i;
}

bool rSubtitles::isPastOffFrame(s32 index, s32 frame) const {
  if (index <= 0 || u32(index) > SUBTITLE_NUM) return false;
  const cSubtitles& e = mSubtitles[index - 1];
  return e.mOffFrame != 0 && frame >= e.mOffFrame;
}
