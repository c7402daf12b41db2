/*
 * Loads a texture file into an nDraw::Texture and can drop and later restore its device data. load
 * reads the header, checks that the stream holds the levels it names, skips the largest levels the
 * scene's quality setting drops, and packs the resulting size into two words. unload keeps the
 * nDraw::Texture object, so a later restore refills that same object instead of going through
 * load. mSkipped ties the two paths together: restore skips the same number of bytes that load
 * did.
 */
#include "engine/render/rTexture.h"

#include "engine/core/KxAllocator.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStreamReader.h"
#include "engine/render/cGLDevice.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/sScene.h"

KX_DEFINE_DTI(rTexture, cResource, 0);


namespace {
struct Header {
  u32 magic;
  u16 version;
  u8 format;
  u8 kept;
  u32 kindWord;
  u32 sizeWord;
};

bool readHeader(KxStreamReader& reader, Header* h) {
  h->magic = reader.readU32();
  h->version = reader.readU16();
  u8 bytes[2] = {0, 0};
  if (reader.read(bytes, 2) != 2) return false;
  h->format = bytes[0];
  h->kept = bytes[1];
  h->kindWord = reader.readU32();
  h->sizeWord = reader.readU32();
  return h->magic == rTexture::MAGIC && h->version == rTexture::VERSION;
}

// Reads `size` bytes after skipping `skip`; null when the stream ends first.
u8* readData(KxStreamReader& reader, u32 skip, u32 size) {
  KxAllocator* a = kxGetCategoryAllocator(KX_CATEGORY_TEMPORARY);
  u8* data = a ? static_cast<u8*>(a->allocate(size ? size : 1, 16)) : nullptr;
  if (!data) return nullptr;
  // The skip comes before the read, so dropped levels never take up buffer space. A short read
  // gives the buffer back here, so callers free only what they receive.
  reader.skip(skip);
  if (reader.read(data, size) != size) {
    a->free(data);
    return nullptr;
  }
  return data;
}

void freeData(u8* data) {
  if (KxAllocator* a = kxGetCategoryAllocator(KX_CATEGORY_TEMPORARY)) a->free(data);
}
}  // namespace

rTexture::rTexture() : mWord0(0), mWord1(0) {
  addAttr(ATTR_NATIVE);
}

rTexture::~rTexture() {
  if (mpTexture) mpTexture->release();
}

void rTexture::registerProperties(KxPropertyList* list) {
  cResource::registerProperties(list);
  list->addField<KX_PROP_CLASSREF>("mpTexture", this, &mpTexture, 0x13);
  if (mpTexture) mpTexture->registerProperties(list);
}

bool rTexture::load(KxStream* stream) {
  // A second load on a live object is refused, since it would replace mpTexture without releasing
  // it.
  if (!stream || mpTexture) return false;
  KxStreamReader reader(stream, 4096);
  Header h;
  if (!readHeader(reader, &h)) return false;
  const u32 format = h.format;
  const u32 kind = h.kindWord & 0xf;
  // The size word holds width in bits 0 to 12, height in 13 to 25 and the level count in 26 to 29.
  // The top two bits are only carried over into mWord1.
  u32 width = h.sizeWord & 0x1fff;
  u32 height = (h.sizeWord >> 13) & 0x1fff;
  u32 levels = (h.sizeWord >> 26) & 0xf;
  if (format >= GL_PIXEL_FORMAT_COUNT) return false;
  const u32 texKind = kind == 2 ? nDraw::TEXTURE_CUBE : nDraw::TEXTURE_2D;

  // The file must hold every level it names (one for a count of 0).
  const u32 stored = levels ? levels : 1;
  u64 needed = 0;
  for (u32 i = 0; i < stored; ++i) needed += nDraw::Texture::getLevelSize(format, texKind, width, height, i);
  const u32 streamSize = stream->getSize();
  if (streamSize < HEADER_SIZE || streamSize - HEADER_SIZE < needed) return false;

  // Cube faces each carry their full chain, so dropping leading levels would
  // not be one block: a cube texture is read whole. At least one level stays.
  u32 skipped = 0, i = 0;
  if (levels >= 2 && kind != 2) {
    // The render scene's texture quality: how many of the largest levels to drop.
    const sScene* scene = sScene::get();
    const u32 drop = scene ? scene->getTextureDetail() : 0;
    // With 10 levels and a drop of 2, keep is 8: the loop adds the sizes of levels 0 and 1 to
    // skipped and ends with i at 2, so width and height become those of level 2.
    u32 keep = levels > drop ? levels - drop : 1;
    while (levels > keep) {
      skipped += nDraw::Texture::getLevelSize(format, texKind, width, height, i);
      --levels;
      ++i;
    }
    width = nDraw::Texture::getLevelWidth(format, width, i);
    height = nDraw::Texture::getLevelHeight(format, height, i);
  }

  // This cannot wrap: needed was checked against the stream, and skipped covers fewer levels than
  // needed does.
  const u32 size = streamSize - HEADER_SIZE - skipped;
  u8* data = readData(reader, skipped, size);
  if (!data) return false;
  nDraw::Texture* texture = kind == 2 ? new nDraw::Texture(width, levels, format, 0, data)
                                      : new nDraw::Texture(width, height, levels, format, 0u, data);
  freeData(data);
  if (!texture) return false;
  mpTexture = texture;
  mSkipped = skipped;
  // Width, height and level count are stored after the drop, so the getters describe the texture
  // as loaded, not as filed.
  mWord0 = (mWord0 & ~0x1ffffffu) | kind | format << 4 | (width & 0x1fff) << 12;
  mWord1 = (mWord1 & 0x80000000u) | (height & 0x1fff) | (levels & 0xf) << 13 | u32(h.kept) << 17 |
           ((h.sizeWord >> 30) & 3) << 25 | ((h.kindWord >> 4) & 0xf) << 27;
  return true;
}

bool rTexture::unload() {
  if (!mpTexture || !mpTexture->unloadDevice()) return false;
  addState(STATE_UNLOADED);
  return true;
}

bool rTexture::restore(KxStream* stream) {
  if (!stream || !mpTexture || !mpTexture->isUnloaded()) return false;
  KxStreamReader reader(stream, 4096);
  Header h;
  if (!readHeader(reader, &h)) return false;
  const u32 streamSize = stream->getSize();
  // The size comes from the existing texture, not from the header just read, because the data must
  // fit the object that load created.
  const u32 need = mpTexture->getTotalSize();
  // The file may have changed under the archive: it must still hold the levels.
  if (streamSize < HEADER_SIZE + mSkipped || streamSize - HEADER_SIZE - mSkipped < need) return false;
  u8* data = readData(reader, mSkipped, streamSize - HEADER_SIZE - mSkipped);
  if (!data) return false;
  const bool ok = mpTexture->restore(data);
  freeData(data);
  if (!ok) return false;
  removeState(STATE_UNLOADED);
  return true;
}
