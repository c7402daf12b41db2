#include "engine/render/rTexture.h"

#include "engine/core/KxAllocator.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxStreamReader.h"
#include "engine/render/cGLDevice.h"
#include "engine/render/nDrawTexture.h"

KX_DEFINE_DTI(rTexture, cResource, 0);

rTexture::rTexture() { addAttr(ATTR_NATIVE); }

rTexture::~rTexture() { clear(); }

void rTexture::clear() {
  if (mpTexture) mpTexture->release();
  mpTexture = nullptr;
}

bool rTexture::load(KxStream* stream) {
  clear();
  if (!stream) return false;
  const u32 streamSize = stream->getSize();
  KxStreamReader reader(stream, 4096);
  const u32 magic = reader.readU32();
  const u16 version = reader.readU16();
  u8 bytes[2] = {};  // the format, and a byte kept as it is
  if (reader.read(bytes, 2) != 2) return false;
  const u32 kindWord = reader.readU32();
  const u32 sizeWord = reader.readU32();
  if (magic != MAGIC || version != VERSION || streamSize < HEADER_SIZE) return false;

  const u32 width = sizeWord & 0x1fff, height = (sizeWord >> 13) & 0x1fff, levels = (sizeWord >> 26) & 0xf;
  mFormatWord = (mFormatWord & ~0x1ffffffu) | (kindWord & 0xf) | (u32(bytes[0]) << 4) | (width << 12);
  mSizeWord = (mSizeWord & ~0x7fffffffu) | height | (levels << 13) | (u32(bytes[1]) << 17) |
              (((sizeWord >> 30) & 3) << 25) | (((kindWord >> 4) & 0xf) << 27);
  mSkippedSize = 0;  // the render scene asks for no reduced quality here

  nDraw::Texture::Desc desc;
  desc.width = width;
  desc.height = isCube() ? width : height;
  desc.levels = levels ? levels : 1;
  desc.format = getFormat();
  desc.cube = isCube();
  desc.keepCopy = true;
  if (desc.format >= GL_PIXEL_FORMAT_COUNT) return false;
  // Every level must be in the file: the device reads them all.
  const u64 needed = nDraw::Texture::getDataSize(desc);
  const u32 size = streamSize - HEADER_SIZE - mSkippedSize;
  if (needed == 0 || needed > size) return false;
  KxAllocator* temp = kxGetCategoryAllocator(KX_CATEGORY_TEMPORARY);
  u8* data = temp ? static_cast<u8*>(temp->allocate(size, 16)) : nullptr;
  if (!data) return false;
  reader.skip(mSkippedSize);
  const bool complete = reader.read(data, size) == size;
  if (complete) mpTexture = new nDraw::Texture(desc, data);
  temp->free(data);
  if (mpTexture && !mpTexture->getGLObject()) clear();
  return mpTexture != nullptr;
}
