/*
 * Reads a model file into arrays and GPU buffers, then binds it to materials and shaders. load()
 * checks the header's section ranges, reads the sections in file order, validates the references
 * between them and uploads vertices and indices last. setup(), run from postLoad(), looks up the
 * materials by name and builds one vertex-array slot per primitive, sharing equal ones. The counts
 * set by load() drive the release loops, so clear() frees everything before it zeroes them.
 * Failures after the arrays are allocated end in clear(), whereas missing materials or draw
 * objects do not make setup() fail.
 */
#include "engine/model/rModel.h"

#include <algorithm>
#include <cstring>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxBytes.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamReader.h"
#include "engine/core/sResource.h"
#include "engine/render/cGLDevice.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawInputLayout.h"
#include "engine/render/nDrawMaterial.h"
#include "engine/render/nDrawProgram.h"
#include "engine/render/nDrawVertexArray.h"
#include "engine/render/rMaterial.h"
#include "engine/render/sShader.h"

KX_DEFINE_DTI(rModel, cResource, 0);

namespace {

// Header fields.
constexpr u32 kVersionAt = 4, kJointsAt = 6, kPrimitivesAt = 8, kMaterialsAt = 10, kVerticesAt = 12,
              kIndicesAt = 16, kPolygonsAt = 20, kVertexBytesAt = 24, kPartsAt = 32, kSkinGroupsAt = 36,
              kJointOffsetAt = 40, kPartsOffsetAt = 48, kNameOffsetAt = 56, kPrimitiveOffsetAt = 64,
              kVertexOffsetAt = 72, kIndexOffsetAt = 80, kSphereAt = 96, kBoxMinAt = 112, kBoxMaxAt = 128,
              kLODAt = 144;
constexpr u32 kReaderBuffer = 65536;

// The reader's forward-only walk through the file: a section must start at
// or after the end of the one before and end inside the file.
class SectionReader {
 public:
  // The size is counted from where the stream stands at construction, so section offsets are
  // relative to the start of the model, not of the stream.
  SectionReader(KxStream* stream, u64 size) : mReader(stream, kReaderBuffer), mSize(size) {}

  // From position 160, offset 200 skips 40 bytes, while offset 100 is refused because the reader
  // cannot go back. The gap fits in 32 bits because load() takes only the low half of the section
  // offsets.
  bool seekTo(u64 offset) {
    if (offset < mPosition || offset > mSize) return false;
    u64 gap = offset - mPosition;
    mReader.skip(u32(gap));
    mPosition = offset;
    return true;
  }
  // The subtraction cannot wrap: seekTo() and read() both keep mPosition at or below mSize.
  bool fits(u64 bytes) const { return bytes <= mSize - mPosition; }
  // Reading zero bytes succeeds without touching the output pointer, so empty sections may pass
  // null. The position moves only after a complete read.
  bool read(void* out, u64 bytes) {
    if (!fits(bytes)) return false;
    if (bytes && !mReader.readAll(out, bytes)) return false;
    mPosition += bytes;
    return true;
  }
  u64 getPosition() const { return mPosition; }
  u64 getSize() const { return mSize; }

 private:
  KxStreamReader mReader;
  u64 mSize;
  u64 mPosition = 0;
};

void* allocArray(u64 bytes) { return kxClassBlockAlloc(rModel::DTI, bytes, true); }

void freeArray(void* p) { kxClassBlockFree(rModel::DTI, p); }

// Drops the one reference this pointer holds and nulls it, so a second call does nothing.
template <class T>
void releaseObject(T*& object) {
  if (object) object->release();
  object = nullptr;
}

// The bits that start a new state group besides the vertex offset, format
// and material.
constexpr u32 kStateBits = 0x3fff0000;

// Every parent chain ends at a root within J steps.
bool jointsAreSound(const rModel::Joint* joints, u32 count) {
  // A chain through J joints needs at most J - 1 hops to reach its root, so a further hop proves a
  // loop. With two joints that are each other's parent, the walk goes 0, 1, 0 and is refused at
  // steps = 2.
  for (u32 i = 0; i < count; ++i) {
    u32 at = i;
    for (u32 steps = 0;; ++steps) {
      const u32 parent = joints[at].parent;
      if (parent == rModel::NO_JOINT) break;
      if (parent >= count || steps >= count) return false;
      at = parent;
    }
  }
  return true;
}

}  // namespace

rModel::rModel() {
  addAttr(ATTR_NATIVE);
  // Fills the map bytewise with 255, so every entry starts out as unmapped.
  std::memset(mJointMap, NO_JOINT, sizeof mJointMap);
}

rModel::~rModel() { clear(); }

void rModel::registerProperties(KxPropertyList* list) {
  cResource::registerProperties(list);
  list->addField<KX_PROP_U32>("mJointNum", this, &mJointNum);
  list->addField<KX_PROP_U32>("mPrimitiveNum", this, &mPrimitiveNum);
  list->addField<KX_PROP_U32>("mPolygonNum", this, &mPolygonNum);
  list->addField<KX_PROP_U32>("mVertexNum", this, &mVertexNum);
  list->addField<KX_PROP_U32>("mIndexNum", this, &mIndexNum);
  list->addField<KX_PROP_U32>("mMaterialNum", this, &mMaterialNum);
}

// ------------------------------------------------------------------ read

bool rModel::load(KxStream* stream) {
  if (!stream || !stream->isReadable()) return false;
  clear();
  const u64 start = stream->getPosition();
  const u64 streamSize = stream->getSize();
  SectionReader in(stream, streamSize > start ? streamSize - start : 0);

  u8 h[HEADER_SIZE];
  if (!in.read(h, HEADER_SIZE)) return false;
  if (kxRead32(h) != MAGIC || kxRead16(h + kVersionAt) != VERSION) return false;

  const u32 joints = kxRead16(h + kJointsAt), primitives = kxRead16(h + kPrimitivesAt),
            materials = kxRead16(h + kMaterialsAt), parts = kxRead32(h + kPartsAt),
            skinGroups = kxRead32(h + kSkinGroupsAt), vertexBytes = kxRead32(h + kVertexBytesAt),
            indices = kxRead32(h + kIndicesAt);
  // The offset fields are 64 bits wide, but only their low 32 bits are used.
  const u64 jointAt = u32(kxRead64(h + kJointOffsetAt)), partsAt = u32(kxRead64(h + kPartsOffsetAt)),
            nameAt = u32(kxRead64(h + kNameOffsetAt)), primitiveAt = u32(kxRead64(h + kPrimitiveOffsetAt)),
            vertexAt = u32(kxRead64(h + kVertexOffsetAt)), indexAt = u32(kxRead64(h + kIndexOffsetAt));
  if (joints > MAX_JOINTS) return false;
  // Without joints the skin groups are not in the file.
  const u32 groupsRead = joints ? skinGroups : 0;

  // The fixed part of every section must fit before anything is allocated.
  const u64 size = in.getSize();
  // The joint section is one unbroken run: joints, two matrix arrays, the joint map, then the skin
  // groups. Ten joints and two groups take 10 * (24 + 128) + 256 + 72 = 1848 bytes. Without joints
  // the section is skipped and its offset is not looked at.
  const u64 jointBytes =
      joints ? u64(joints) * (JOINT_SIZE + 2 * MATRIX_SIZE) + JOINT_MAP_SIZE + u64(groupsRead) * SKIN_GROUP_SIZE : 0;
  if (joints && !kxInside(jointAt, jointBytes, size)) return false;
  if (parts && !kxInside(partsAt, u64(parts) * PARTS_SIZE, size)) return false;
  if (!kxInside(nameAt, u64(materials) * NAME_SIZE, size)) return false;
  // The extra 4 bytes are the box count stored right behind the primitives. The boxes themselves
  // can only be checked once that count has been read.
  if (!kxInside(primitiveAt, u64(primitives) * PRIMITIVE_SIZE + 4, size)) return false;
  if (vertexBytes && !kxInside(vertexAt, vertexBytes, size)) return false;
  if (!kxInside(indexAt, u64(indices) * 2, size)) return false;

  // The counts are set before the arrays exist; if anything fails from here on, clear() puts them
  // back to 0. The bounds checks below work from the index count and the vertex byte size, not
  // from mVertexNum or mPolygonNum.
  mJointNum = joints;
  mPrimitiveNum = primitives;
  mMaterialNum = materials;
  mPartsNum = parts;
  mSkinGroupNum = groupsRead;
  mVertexDataSize = vertexBytes;
  mVertexNum = kxRead32(h + kVerticesAt);
  mIndexNum = indices;
  mPolygonNum = kxRead32(h + kPolygonsAt);
  mSphere = KxVector4{kxReadF32(h + kSphereAt), kxReadF32(h + kSphereAt + 4), kxReadF32(h + kSphereAt + 8),
                      kxReadF32(h + kSphereAt + 12)};
  mBoxMin = KxVector4{kxReadF32(h + kBoxMinAt), kxReadF32(h + kBoxMinAt + 4), kxReadF32(h + kBoxMinAt + 8), 0.0f};
  mBoxMax = KxVector4{kxReadF32(h + kBoxMaxAt), kxReadF32(h + kBoxMaxAt + 4), kxReadF32(h + kBoxMaxAt + 8), 0.0f};
  mLODDistance[0] = s32(kxRead32(h + kLODAt));
  mLODDistance[1] = s32(kxRead32(h + kLODAt + 4));
  if (joints == 0) {
    mExtent = 1.0f;
    mOrigin = KxVector3{0.0f, 0.0f, 0.0f};
  } else {
    // One extent serves all three axes: the largest maximum minus the smallest minimum. A box from
    // (-1, 0, -2) to (3, 5, 1) gives 5 - (-2) = 7 with origin (-1, 0, -2).
    const f32 hi = std::max(mBoxMax.x, std::max(mBoxMax.y, mBoxMax.z));
    const f32 lo = std::min(mBoxMin.x, std::min(mBoxMin.y, mBoxMin.z));
    mExtent = hi - lo;
    mOrigin = KxVector3{mBoxMin.x, mBoxMin.y, mBoxMin.z};
  }

  mpJoints = static_cast<Joint*>(allocArray(u64(joints) * JOINT_SIZE));
  mpLocalMatrices = static_cast<KxMatrix*>(allocArray(u64(joints) * MATRIX_SIZE));
  mpInverseMatrices = static_cast<KxMatrix*>(allocArray(u64(joints) * MATRIX_SIZE));
  mpParts = static_cast<PartsRecord*>(allocArray(u64(parts) * PARTS_SIZE));
  mpNames = static_cast<char*>(allocArray(u64(materials) * NAME_SIZE));
  mpPrimitives = static_cast<Primitive*>(allocArray(u64(primitives) * PRIMITIVE_SIZE));
  mpSkinGroups = static_cast<SkinGroup*>(allocArray(u64(groupsRead) * SKIN_GROUP_SIZE));
  auto fail = [this] {
    clear();
    return false;
  };
  // A null array is an error only when its count is not zero.
  if ((joints && (!mpJoints || !mpLocalMatrices || !mpInverseMatrices)) || (parts && !mpParts) ||
      (materials && !mpNames) || (primitives && !mpPrimitives) || (groupsRead && !mpSkinGroups))
    return fail();

  if (joints) {
    // The reads follow the file's order without seeks in between, so they must not be rearranged.
    if (!in.seekTo(jointAt) || !in.read(mpJoints, u64(joints) * JOINT_SIZE) ||
        !in.read(mpLocalMatrices, u64(joints) * MATRIX_SIZE) ||
        !in.read(mpInverseMatrices, u64(joints) * MATRIX_SIZE) || !in.read(mJointMap, JOINT_MAP_SIZE) ||
        !in.read(mpSkinGroups, u64(groupsRead) * SKIN_GROUP_SIZE))
      return fail();
    if (!jointsAreSound(mpJoints, joints)) return fail();
    for (u32 n = 0; n < JOINT_MAP_SIZE; ++n)
      if (mJointMap[n] != NO_JOINT && mJointMap[n] >= joints) return fail();
    for (u32 g = 0; g < groupsRead; ++g) {
      const SkinGroup& group = mpSkinGroups[g];
      // The count has to be checked before the loop, or a large one would index past the 32 bytes
      // of group.joints.
      if (group.count > MAX_SKIN_JOINTS) return fail();
      for (u32 j = 0; j < group.count; ++j)
        if (group.joints[j] >= joints) return fail();
    }
  }
  if (parts && (!in.seekTo(partsAt) || !in.read(mpParts, u64(parts) * PARTS_SIZE))) return fail();
  if (!in.seekTo(nameAt) || !in.read(mpNames, u64(materials) * NAME_SIZE)) return fail();
  // A name may fill all 128 bytes. Ending it here lets getMaterialName() hand out a terminated
  // string.
  for (u32 m = 0; m < materials; ++m) mpNames[u64(m) * NAME_SIZE + NAME_SIZE - 1] = '\0';
  if (!in.seekTo(primitiveAt) || !in.read(mpPrimitives, u64(primitives) * PRIMITIVE_SIZE)) return fail();

  // Each primitive's references must hold before the draw code trusts them.
  u64 boxSum = 0;
  for (u32 i = 0; i < primitives; ++i) {
    Primitive& p = mpPrimitives[i];
    // This pointer is part of the 56-byte file record, so whatever the file held there is dropped
    // until the boxes are assigned below.
    p.pBoxes = nullptr;
    boxSum += p.boxCount;
    if (p.getMaterialNo() >= materials) return fail();
    // Summed in 64 bits, since two large 32-bit values could wrap to a small sum and pass.
    if (u64(p.firstIndex) + p.indexCount > indices) return fail();
    if (p.vertexOffset > vertexBytes) return fail();
    // A skinned primitive names a skin group; an unskinned one may only when
    // the model has groups.
    if ((groupsRead || p.getWeightCount()) && p.skinGroup >= groupsRead) return fail();
  }
  u8 countBytes[4];
  if (!in.read(countBytes, 4)) return fail();
  const u32 boxes = kxRead32(countBytes);
  // Boxes are handed out below as consecutive runs of boxCount each, so the total must match the
  // sum exactly or a run would end outside the array.
  if (boxes != boxSum || !in.fits(u64(boxes) * BOX_SIZE)) return fail();
  mBoxNum = boxes;
  mpBoxes = static_cast<Box*>(allocArray(u64(boxes) * BOX_SIZE));
  if ((boxes && !mpBoxes) || !in.read(mpBoxes, u64(boxes) * BOX_SIZE)) return fail();
  for (u32 b = 0; b < boxes; ++b)
    if (joints && mpBoxes[b].joint >= joints) return fail();

  // State groups, from the file's vertex formats.
  for (u32 i = 0; i < primitives; ++i) {
    Primitive& p = mpPrimitives[i];
    // Groups start at 1 and grow when a primitive differs from the one before it. Only neighbours
    // are compared, so materials A, A, B, A give 1, 1, 2, 3. This has to run before vertexFormat
    // is overwritten, because different formats that do not resolve would all become 0 and look
    // equal. At most 65535 primitives exist, so the u16 cannot overflow.
    if (i == 0) {
      p.stateGroup = 1;
      continue;
    }
    const Primitive& q = mpPrimitives[i - 1];
    // The masked part of word1 is bits 16 to 29, which includes the topology but not the skin
    // weights or the priority.
    const bool differs = p.vertexOffset != q.vertexOffset || p.vertexFormat != q.vertexFormat ||
                         p.getMaterialNo() != q.getMaterialNo() || (p.word1 & kStateBits) != (q.word1 & kStateBits);
    p.stateGroup = u16(q.stateGroup + (differs ? 1 : 0));
  }
  // Vertex formats resolve to the package's input layouts; each primitive
  // points at its run of boxes.
  const sShader* shader = sShader::get();
  Box* nextBox = mpBoxes;
  for (u32 i = 0; i < primitives; ++i) {
    Primitive& p = mpPrimitives[i];
    u32 resolved = shader ? shader->rebindHandle(p.vertexFormat) : 0;
    const nDraw::InputLayout* layout = resolved ? shader->getInputLayout(resolved) : nullptr;
    // From here on, a vertexFormat of 0 means no layout is known; indicesStayInside() and setup()
    // both test for it.
    if (!layout) resolved = 0;
    p.vertexFormat = resolved;
    // With the stride known, the primitive's first vertex must lie inside the data.
    if (layout && u64(p.vertexOffset) + u64(p.baseVertex) * layout->getStride() > vertexBytes) return fail();
    // Box counts 2, 0, 3 give the first primitive boxes 0 and 1, the second a null pointer and the
    // third boxes 2 to 4.
    p.pBoxes = p.boxCount ? nextBox : nullptr;
    nextBox += p.boxCount;
  }

  // The data sections: read into short-lived buffers and handed to static
  // GPU buffers; nothing is created until both are known to be whole.
  if (vertexBytes && !in.seekTo(vertexAt)) return fail();
  if (vertexBytes && !in.fits(vertexBytes)) return fail();
  const u64 indexBytes = u64(indices) * 2;
  const u64 indexStart = indexAt;
  // Without vertex data, the end of the sections read so far takes the place of the vertex end, so
  // the indices must still lie ahead of the reader.
  const u64 vertexEnd = vertexBytes ? vertexAt + vertexBytes : in.getPosition();
  if (indexStart < vertexEnd || !kxInside(indexStart, indexBytes, size)) return fail();

  KxAllocator* temp = kxGetTemporaryAllocator();
  if (!temp) return fail();
  void* vertexStaging = vertexBytes ? temp->allocate(vertexBytes, 16) : nullptr;
  void* indexStaging = indexBytes ? temp->allocate(indexBytes, 16) : nullptr;
  auto freeStaging = [&] {
    if (vertexStaging) temp->free(vertexStaging);
    if (indexStaging) temp->free(indexStaging);
  };
  // The chain stops at the first failure, and its order matters: staging memory first, then
  // vertices before indices as they lie in the file, and the index check only once the indices are
  // in memory.
  bool ok = (!vertexBytes || vertexStaging) && (!indexBytes || indexStaging) && in.read(vertexStaging, vertexBytes) &&
            in.seekTo(indexStart) && in.read(indexStaging, indexBytes) &&
            indicesStayInside(static_cast<const u16*>(indexStaging), vertexBytes, shader);
  // A model without vertex bytes keeps a null vertex buffer, which later makes setup() skip the
  // draw objects. The index buffer is created either way.
  if (ok && vertexBytes) {
    mpVertexBuffer = new nDraw::VertexBuffer(vertexBytes, nDraw::USAGE_STATIC, vertexStaging);
    ok = mpVertexBuffer != nullptr;
  }
  if (ok) {
    mpIndexBuffer = new nDraw::IndexBuffer(u32(indexBytes), nDraw::USAGE_STATIC, indexStaging);
    ok = mpIndexBuffer != nullptr;
  }
  // Runs on success and failure alike, and before fail(), because clear() knows nothing of the
  // staging memory.
  freeStaging();
  if (!ok) return fail();
  return true;
}

// The GPU reads every vertex an index names: each primitive's largest index,
// placed by its vertex offset and base vertex, must stay inside the vertex
// data, or a draw would read past the buffer.
bool rModel::indicesStayInside(const u16* indices, u64 vertexBytes, const sShader* shader) const {
  if (!vertexBytes) return true;  // no buffer to read past: such a model draws nothing
  for (u32 i = 0; i < mPrimitiveNum; ++i) {
    const Primitive& p = mpPrimitives[i];
    const nDraw::InputLayout* layout = p.vertexFormat && shader ? shader->getInputLayout(p.vertexFormat) : nullptr;
    // Without a layout the stride is unknown and there is nothing to measure against; a primitive
    // without indices reads no vertices.
    if (!layout || !p.indexCount) continue;
    u32 largest = 0;
    // load() has already checked that firstIndex + indexCount stays within the index array.
    for (u32 k = 0; k < p.indexCount; ++k) largest = std::max<u32>(largest, indices[p.firstIndex + k]);
    const u64 stride = layout->getStride();
    // The + 1 covers the whole of the last vertex. With offset 100, base vertex 10, largest index
    // 5 and stride 20, the data must hold at least 100 + 16 * 20 = 420 bytes.
    if (u64(p.vertexOffset) + (u64(p.baseVertex) + largest + 1) * stride > vertexBytes) return false;
  }
  return true;
}

// ------------------------------------------------------------------ set-up

bool rModel::setup() {
  // The model's own material file, loaded now.
  if (!mpMaterialResource) {
    if (sResource* manager = sResource::get()) {
      // The material file is requested under the model's own path, with the type telling the two
      // apart. A result of another type is released at once, since its reference would otherwise
      // be lost. Once found, the resource is kept when setup() runs again.
      cResource* r = manager->requestResource(&rMaterial::DTI, getPath(), sResource::REQUEST_NOW);
      if (r && r->getDTI()->isKindOf(&rMaterial::DTI))
        mpMaterialResource = static_cast<rMaterial*>(r);
      else if (r)
        r->release();
    }
  }
  const sShader* shader = sShader::get();
  // A repeated setup() must give back the old references before the table is rebuilt.
  if (mpMaterials) {
    for (u32 i = 0; i < mMaterialNum; ++i) releaseObject(mpMaterials[i]);
    freeArray(mpMaterials);
    mpMaterials = nullptr;
  }
  if (mMaterialNum) {
    mpMaterials = static_cast<nDraw::Material**>(allocArray(u64(mMaterialNum) * sizeof(void*)));
    for (u32 i = 0; mpMaterials && i < mMaterialNum; ++i) {
      nDraw::Material* m = mpMaterialResource ? mpMaterialResource->getMaterial(getMaterialName(i)) : nullptr;
      // Names that find no material fall back to the shader's null material, so an entry stays
      // null only when that is missing too.
      if (!m && shader) m = shader->getNullMaterial();
      // The table owns one reference per entry, which matches the release loops here and in
      // clear().
      if (m) m->addRef();
      mpMaterials[i] = m;
    }
  }

  // Done before the early return below, so a repeated setup() that cannot build draw objects does
  // not leave old ones behind.
  releaseDrawObjects();
  const cGLDevice* device = cGLDevice::get();
  // Without vertex data an array object would point its attributes at nothing.
  if (!mPrimitiveNum || !mpVertexBuffer || !shader || !(getAttr() & ATTR_NATIVE) || !device ||
      !device->hasCap(GLCAP_VERTEX_ARRAY_OBJECT))
    return true;
  mpDrawObjects = static_cast<nDraw::VertexArray**>(allocArray(u64(mPrimitiveNum) * sizeof(void*)));
  // Keys are compared with memcmp, so the struct must stay free of padding. Two pointers followed
  // by two u32 fill it exactly; an added field could bring in undefined bytes that make equal keys
  // differ.
  struct Key {
    const void* program;
    const void* layout;
    u32 vertexOffset;
    u32 baseVertex;
  };
  KxAllocator* temp = kxGetTemporaryAllocator();
  Key* keys = temp ? static_cast<Key*>(temp->allocate(u64(mPrimitiveNum) * sizeof(Key), 16)) : nullptr;
  // Running out of memory here is not an error: the model stays loaded, and hasDrawObjects()
  // reports false.
  if (!mpDrawObjects || !keys) {
    if (keys) temp->free(keys);
    releaseDrawObjects();
    return true;
  }
  for (u32 i = 0; i < mPrimitiveNum; ++i) {
    const Primitive& p = mpPrimitives[i];
    nDraw::Material* material = getMaterial(p.getMaterialNo());
    const u32 set = material ? material->getTechniqueSet() : 0;
    s32 technique = -1;
    // The "AlphaMask" technique is tried only for materials with an alpha mask. A negative index
    // means the set has none, and "Default" is then used.
    if (material && material->getAlphaMask()) technique = shader->getTechniqueIndex(set, "AlphaMask");
    if (technique < 0) technique = shader->getTechniqueIndex(set, "Default");
    const nDraw::Program* program = technique >= 0 ? shader->getProgram(set, u32(technique)) : nullptr;
    const nDraw::InputLayout* layout = p.vertexFormat ? shader->getInputLayout(p.vertexFormat) : nullptr;
    keys[i] = Key{program, layout, p.vertexOffset, p.baseVertex};
    // Looks for an earlier primitive with the same program, layout and vertex placement and shares
    // its object. The added reference lets releaseDrawObjects() release every slot without caring
    // which ones are shared.
    for (u32 j = 0; j < i; ++j) {
      if (std::memcmp(&keys[j], &keys[i], sizeof(Key)) == 0 && mpDrawObjects[j]) {
        mpDrawObjects[i] = mpDrawObjects[j];
        mpDrawObjects[i]->addRef();
        break;
      }
    }
    // Set only if the search above found a match, which relies on the slots starting out null.
    if (mpDrawObjects[i]) continue;
    const cGLProgram* gl = program ? program->getCurrentGLProgram() : nullptr;
    if (!gl && program) gl = program->getGLProgram(0);
    const u32 stride = layout ? layout->getStride() : 0;
    // The base vertex is folded into the byte offset: offset 1000, base vertex 4 and stride 32
    // give 1128. The 32-bit sum cannot wrap, since load() checked the same value against the
    // vertex data size. Without a layout the stride is 0 and only vertexOffset counts.
    mpDrawObjects[i] =
        new nDraw::VertexArray(gl, layout, mpVertexBuffer, mpIndexBuffer, p.vertexOffset + p.baseVertex * stride);
  }
  temp->free(keys);
  mDrawObjectsBuilt = true;
  return true;
}

void rModel::releaseDrawObjects() {
  if (mpDrawObjects) {
    // Needs the mPrimitiveNum the table was built with, so it has to run before the count changes.
    for (u32 i = 0; i < mPrimitiveNum; ++i) releaseObject(mpDrawObjects[i]);
    freeArray(mpDrawObjects);
  }
  mpDrawObjects = nullptr;
  mDrawObjectsBuilt = false;
}

// Frees the boxes together with the primitives, whose pBoxes point into them. The counts are left
// for clear() to reset.
void rModel::freeArrays() {
  for (void* p : {static_cast<void*>(mpJoints), static_cast<void*>(mpLocalMatrices),
                  static_cast<void*>(mpInverseMatrices), static_cast<void*>(mpSkinGroups), static_cast<void*>(mpParts),
                  static_cast<void*>(mpNames), static_cast<void*>(mpPrimitives), static_cast<void*>(mpBoxes)})
    freeArray(p);
  mpJoints = nullptr;
  mpLocalMatrices = mpInverseMatrices = nullptr;
  mpSkinGroups = nullptr;
  mpParts = nullptr;
  mpNames = nullptr;
  mpPrimitives = nullptr;
  mpBoxes = nullptr;
}

// The draw objects go before the buffers they were built from, and the counts are zeroed last
// because the release loops depend on them. Bounds, LOD distances, extent and origin keep their
// old values until the next load() writes them.
void rModel::clear() {
  releaseDrawObjects();
  if (mpMaterials) {
    for (u32 i = 0; i < mMaterialNum; ++i) releaseObject(mpMaterials[i]);
    freeArray(mpMaterials);
    mpMaterials = nullptr;
  }
  releaseObject(mpVertexBuffer);
  releaseObject(mpIndexBuffer);
  releaseObject(mpMaterialResource);
  freeArrays();
  std::memset(mJointMap, NO_JOINT, sizeof mJointMap);
  mJointNum = mPrimitiveNum = mPolygonNum = mVertexNum = mIndexNum = mMaterialNum = 0;
  mPartsNum = mSkinGroupNum = mVertexDataSize = mBoxNum = 0;
}

// ------------------------------------------------------------------ queries

nDraw::Material* rModel::getMaterial(u32 index) const {
  // Also null when the table could not be allocated in setup() or setup() has not run yet.
  return mpMaterials && index < mMaterialNum ? mpMaterials[index] : nullptr;
}

const char* rModel::getMaterialName(u32 index) const {
  return mpNames && index < mMaterialNum ? mpNames + u64(index) * NAME_SIZE : nullptr;
}

nDraw::VertexArray* rModel::getDrawObject(u32 index) const {
  return mpDrawObjects && index < mPrimitiveNum ? mpDrawObjects[index] : nullptr;
}

u32 rModel::findPrimitive(u32 partsNo) const {
  for (u32 i = 0; i < mPrimitiveNum; ++i)
    if (mpPrimitives[i].getPartsNo() == partsNo) return i;
  // Index 0 is no proof of a match: a caller that needs one must compare the parts number itself,
  // after making sure the model has primitives at all.
  return 0;
}
