#include "engine/render/cGLSLWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxMemoryRoot.h"

using namespace nShaderPackage;

namespace {

// Statement kinds (bits 0-3 of a node's word).
enum : u32 {
  STATEMENT_BLOCK = 1,
  STATEMENT_DECLARATION = 2,
  STATEMENT_EXPRESSION = 3,
  STATEMENT_IF = 4,
  STATEMENT_WHILE = 5,
  STATEMENT_FOR = 6,
  STATEMENT_DO = 7,
  STATEMENT_SWITCH = 8,
  STATEMENT_CASE = 9,
  STATEMENT_BREAK = 10,
  STATEMENT_RETURN = 11,
  STATEMENT_CONTINUE = 12,
  STATEMENT_DISCARD = 13,
};

// Token kinds (bits 0-3 of a token).
enum : u32 {
  TOKEN_NAME = 1,
  TOKEN_OPERATOR = 2,
  TOKEN_SWIZZLE = 3,
  TOKEN_LITERAL = 4,
  TOKEN_CALL = 5,
  TOKEN_METHOD = 6,
  TOKEN_INTRINSIC = 7,
  TOKEN_CAST = 8,
  TOKEN_STRUCTURE_CAST = 9,
  TOKEN_CONSTRUCTOR = 10,
  TOKEN_MEMBER = 11,
};

enum : u32 {
  STAGE_VERTEX = 1,
  STAGE_FRAGMENT = 2,
  METHOD_SAMPLE = 95,
  METHOD_SAMPLE_PROJ = 109,
  INTRINSIC_TEXTURE_2D = 90,
  INTRINSIC_TEXTURE_CUBE = 91,
  INTRINSIC_TEXTURE_2D_LOD = 92,
  INTRINSIC_TEXTURE_CUBE_LOD = 93,
  INTRINSIC_TEXTURE_2D_PROJ = 94,
  INTRINSIC_COUNT = 110,
};

constexpr u32 op(u32 code) { return TOKEN_OPERATOR | (code << 16); }
constexpr u32 kOpen = op(40), kClose = op(41), kComma = op(44), kOpenBracket = op(91), kCloseBracket = op(93),
              kQuestion = op(63), kColon = op(58);

const char* operatorText(u32 code) {
  switch (code) {
    case 33: return "!";
    case 37: return "%";
    case 38: return "&";
    case 40: return "(";
    case 41: return ")";
    case 42: return "*";
    case 43: return "+";
    case 44: return ",";
    case 45: return "-";
    case 46: return ".";
    case 47: return "/";
    case 58: return ":";
    case 59: return ";";
    case 60: return "<";
    case 61: return "=";
    case 62: return ">";
    case 63: return "?";
    case 91: return "[";
    case 93: return "]";
    case 94: return "^";
    case 123: return "{";
    case 124: return "|";
    case 125: return "}";
    case 126: return "~";
    case 128: return "/=";
    case 129: return "*=";
    case 130: return "-=";
    case 131: return "+=";
    case 132: return "&=";
    case 133: return "%=";
    case 134: return "|=";
    case 135: return "^=";
    case 136: return "==";
    case 137: return "!=";
    case 138: return ">=";
    case 139: return "<=";
    case 140: return "&&";
    case 141: return "||";
    case 142: case 144: return "--";
    case 143: case 145: return "++";
    case 146: return "<<";
    case 147: return ">>";
    case 148: return "<<=";
    case 149: return ">>=";
    case 151: return "+";
    case 152: return "-";
    default: return nullptr;
  }
}

bool isBinary(u32 code) {
  switch (code) {
    case 37: case 38: case 42: case 43: case 45: case 47: case 60: case 62: case 94: case 124:
    case 136: case 137: case 138: case 139: case 140: case 141: case 146: case 147: return true;
    default: return false;
  }
}
// Modulo and the bitwise operators: GLSL ES 1.00 has none of them, and
// what they would be lowered to depends on operand types the tokens do
// not carry.
bool isMissingInES100(u32 code) {
  switch (code) {
    case 37: case 38: case 94: case 124: case 126: case 132: case 133: case 134: case 135:
    case 146: case 147: case 148: case 149: return true;
    default: return false;
  }
}
bool isFloatBase(u32 base) { return base == BASE_FLOAT || base == BASE_HALF || base == BASE_FIXED || base == BASE_DOUBLE; }
bool isMatrixSelection(u32 swizzle) { return (swizzle >> 29) != 0; }
bool isAssignment(u32 code) { return code == 61 || (code >= 128 && code <= 135) || code == 148 || code == 149; }
bool isPrefix(u32 code) {
  return code == 33 || code == 126 || code == 144 || code == 145 || code == 151 || code == 152;
}

const char* const kIntrinsic[INTRINSIC_COUNT] = {
    nullptr, nullptr, "abs", "acos", "all", "any", "asfloat", "asin", "asint", "asuint", "atan", "atan2", "ceil",
    "clamp", "clip", "cos", "cosh", "cross", "D3DCOLORtoUBYTE4", "ddx", "ddy", "degrees", "determinant",
    "distance", "dot", "exp", "exp2", "faceforward", "floor",
    "mod",  // fmod
    "fract",  // frac
    "frexp", "fwidth", "GetRenderTargetSampleCount", "GetRenderTargetSamplePosition", "isfinite", "isinf",
    "isnan", "ldexp", "length",
    "mix",  // lerp
    "lit", "log", "log10", "log2", "max", "min", "modf", "mul", "noise", "normalize", "pow", "radians",
    "reflect", "refract", "round",
    "inversesqrt",  // rsqrt
    "saturate", "sign", "sin", "sincos", "sinh", "smoothstep", "sqrt", "step", "tan", "tanh", "tex1D",
    "tex1Dbias", "tex1Dgrad", "tex1Dlod", "tex1Dproj", "tex2D", "tex2Dbias", "tex2Dgrad", "tex2Dlod",
    "tex2Dproj", "tex3D", "tex3Dbias", "tex3Dgrad", "tex3Dlod", "tex3Dproj", "texCUBE", "texCUBEbias",
    "texCUBEgrad", "texCUBElod", "texCUBEproj", "transpose", "trunc", "texDepth2D_precise", "texture2D",
    "textureCube", "texture2DLod", "textureCubeLod", "texture2DProj", "Sample", "SampleBias", "SampleCmp",
    "SampleCmpLevelZero", "SampleGrad", "SampleLevel", "Load", "GetSamplePosition", "GetDimensions", "Gather",
    "CalculateLevelOfDetail", "CalculateLevelOfDetailUnclamped", "Append", "RestartStrip", "SampleProj",
};

// Type names by base type. GLSL ES has no double and no one-component
// vector: those are written as float and as the scalar type.
const char* const kScalar[10] = {"undefined", "float", "float", "float", "bool", "int", "int", "float", "string", "void"};
const char* const kVector[10] = {"undefined", "vec", "vec", "vec", "bvec", "ivec", "ivec", "vec", "string", "void"};
const char* const kMatrix[10] = {"undefined", "mat", "mat", "mat", "bool", "int", "int", "mat", "string", "void"};

constexpr u32 QUALIFIER_CONST = 1u << 1;
const char* const kQualifier[15] = {"extern ", "const ", "nointerpolation ", "shared ", "uniform ",
                                    "volatile ", "static ", "unorm ", "snorm ", "in ", "out ", "inout ",
                                    "", "row_major ", "column_major "};

const char* const kSamplerDimension[10] = {"undefined ", "sampler1D ", "sampler2D ", "sampler3D ",
                                           "sampler1DArray ", "sampler2DArray ", "samplerCube ",
                                           "samplerCubeArray ", "sampler2D ", "sampler2DArray "};

const char* const kBuiltinConstant[7] = {"gl_MaxVertexAttribs", "gl_MaxVertexUniformVectors",
                                         "gl_MaxVaryingVectors", "gl_MaxVertexTextureImageUnits",
                                         "gl_MaxCombinedTextureImageUnits", "gl_MaxFragmentUniformVectors",
                                         "gl_MaxDrawBuffers"};

bool isBuiltinConstant(const char* name) {
  if (!name) return false;
  for (const char* b : kBuiltinConstant)
    if (std::strcmp(name, b) == 0) return true;
  return false;
}

bool same(const char* a, const char* b) { return a && std::strcmp(a, b) == 0; }
bool isPosition(const char* semantic) { return same(semantic, "SV_Position") || same(semantic, "SV_POSITION"); }
bool isTarget(const char* semantic) { return same(semantic, "SV_Target") || same(semantic, "SV_TARGET"); }
bool isSamplerStateRecord(const Member& m) { return m.getClass() == CLASS_OBJECT && m.getObjectType() == 3; }
bool hasSemantic(const Member& m) { return m.getSemantic() && m.getSemantic()[0]; }

u32 crcOf(const char* name) { return calcCrc32(name ? name : "", 0xFFFFFFFFu); }

}  // namespace

const char* cGLSLWriter::getIntrinsicName(u32 number) { return number < INTRINSIC_COUNT ? kIntrinsic[number] : nullptr; }

cGLSLWriter::cGLSLWriter(const rShader* package, char* text, u32 textSize, u32* pairs, u32 pairCapacity)
    : mpPackage(package), mpStart(text), mpCursor(text), mpEnd(text && textSize ? text + textSize - 1 : text),
      mpPairs(pairs), mPairCapacity(pairs ? pairCapacity : 0) {
  if (package && package->hasImage()) {
    mpObjects = reinterpret_cast<const Object* const*>(package->getImage() + 40);
    mObjectCount = package->getObjectCount();
  }
  KxAllocator* temp = kxGetCategoryAllocator(KX_CATEGORY_TEMPORARY);
  mpScratch = temp ? static_cast<u32*>(temp->allocate((EMITTED_MAX + TOKEN_MAX) * sizeof(u32), 16)) : nullptr;
  if (mpScratch) {
    mpEmitted = mpScratch;
    mpTokens = mpScratch + EMITTED_MAX;
  }
}

cGLSLWriter::~cGLSLWriter() {
  if (mpScratch)
    if (KxAllocator* temp = kxGetCategoryAllocator(KX_CATEGORY_TEMPORARY)) temp->free(mpScratch);
}

bool cGLSLWriter::fail(const char* format, ...) {
  if (mFailed) return false;  // the first cause is the one worth telling
  mFailed = true;
  va_list args;
  va_start(args, format);
  std::vsnprintf(mError, sizeof mError, format, args);
  va_end(args);
  return false;
}

// ------------------------------------------------------------------ text

void cGLSLWriter::put(const char* text) {
  if (!text || mFailed) return;
  const size_t n = std::strlen(text);
  if (n > size_t(mpEnd - mpCursor)) {
    fail("the source does not fit in %u bytes", u32(mpEnd - mpStart + 1));
    return;
  }
  std::memcpy(mpCursor, text, n);
  mpCursor += n;
}

void cGLSLWriter::putChar(char c) {
  const char text[2] = {c, 0};
  put(text);
}

void cGLSLWriter::putf(const char* format, ...) {
  char buffer[64];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  put(buffer);
}

void cGLSLWriter::tabs(u32 depth) {
  for (u32 i = 0; i < depth && !mFailed; ++i) putChar('\t');
}

// ------------------------------------------------------------------ the package

bool cGLSLWriter::inPackage(const void* p, u64 bytes) const { return mpPackage && mpPackage->contains(p, bytes); }

const Object* cGLSLWriter::object(u32 index) const {
  return index && index < mObjectCount ? mpObjects[index] : nullptr;
}

const Shader* cGLSLWriter::function(u32 index) const {
  const Object* o = object(index);
  return o && o->getKind() == KIND_SHADER ? static_cast<const Shader*>(o) : nullptr;
}

const Structure* cGLSLWriter::structure(u32 index) const {
  const Object* o = object(index);
  return o && o->getKind() == KIND_STRUCTURE ? static_cast<const Structure*>(o) : nullptr;
}

const Member* cGLSLWriter::variable(const Shader* f, u32 index) {
  if (!f || index >= f->getVariableCount() || !f->variables) {
    fail("%s: variable %u is not in the function", f && f->name ? f->name : "?", index);
    return nullptr;
  }
  return &f->variables[index];
}

bool cGLSLWriter::dependencies(const Shader* f, const u16** list, u32* count) {
  *list = f->dependencies;
  *count = f->getDependencyCount();
  if (*count == 0) return true;
  if (!*list || !inPackage(*list, u64(*count) * 2))
    return fail("%s: the dependency list lies outside the package", f->name ? f->name : "?");
  return true;
}

bool cGLSLWriter::isEmitted(u32 index) const {
  for (u32 i = 0; i < mEmittedCount; ++i)
    if (mpEmitted[i] == index) return true;
  return false;
}

bool cGLSLWriter::emit(u32 index) {
  if (isEmitted(index)) return true;
  if (mEmittedCount >= EMITTED_MAX) return fail("more than %u objects to declare", EMITTED_MAX);
  mpEmitted[mEmittedCount++] = index;
  return true;
}

// ------------------------------------------------------------------ declarations

void cGLSLWriter::typeText(u32 cls, u32 base, u32 rows, u32 columns, bool precision, u32 structureIndex) {
  if (precision && cls >= CLASS_SCALAR && cls <= CLASS_MATRIX && base != mStage) {
    switch (base) {
      case BASE_FLOAT: case BASE_DOUBLE: put("highp "); break;
      case BASE_HALF: put("mediump "); break;
      case BASE_FIXED: put("lowp "); break;
      default: break;
    }
  }
  const u32 b = base < 10 ? base : 0;
  switch (cls) {
    case CLASS_VOID: put("void"); break;
    case CLASS_SCALAR: put(kScalar[b]); break;
    case CLASS_VECTOR:
      if (rows > 1) {
        put(kVector[b]);
        putf("%u", rows);
      } else {
        put(kScalar[b]);
      }
      break;
    case CLASS_MATRIX:
      put(kMatrix[b]);
      putf("%u", columns);
      break;
    case CLASS_STRUCTURE:
      if (const Structure* s = structure(structureIndex))
        put(s->name);
      else
        fail("structure %u is not in the package", structureIndex);
      break;
    default: break;
  }
}

void cGLSLWriter::recordType(const Member& m, bool precision) {
  typeText(m.getClass(), m.getBaseType(), m.getComponentField(), m.getColumnField(), precision,
           m.getStructureIndex());
}

// Only the words GLSL ES 1.00 has: "static", "extern", "row_major" and the
// like mean nothing to a single GLSL program and are not accepted by it.
void cGLSLWriter::qualifiers(u32 bits) {
  constexpr u32 kWritten = QUALIFIER_CONST | (1u << 4) | (1u << 9) | (1u << 10) | (1u << 11);
  for (u32 i = 0; i < 15; ++i)
    if (((bits & kWritten) >> i) & 1) put(kQualifier[i]);
}

void cGLSLWriter::declaration(const Member& m, bool withDefault, bool withConst) {
  qualifiers(m.classWord & 0xffff & (withConst ? ~0u : ~QUALIFIER_CONST));
  const u32 objectType = m.getObjectType();
  if (m.getClass() == CLASS_OBJECT) {
    if (objectType == 3)
      put("SamplerState ");
    else if (objectType == 1 && m.getSamplerDimension() < 10)
      put(kSamplerDimension[m.getSamplerDimension()]);
  } else if (m.getClass() == CLASS_STRUCTURE) {
    recordType(m, false);
  } else if (m.isFourVector()) {
    typeText(CLASS_VECTOR, m.getBaseType() == BASE_FLOAT ? BASE_FLOAT : BASE_INT, 4, 1, true, 0);
  } else {
    recordType(m, true);
  }
  putChar(' ');
  put(m.name);
  if (m.getElementCount() >= 2 && objectType != 11 && objectType != 12) putf("[%u]", m.getElementCount());
  if (withDefault && m.defaultValue) {
    put(" = ");
    initialiser(m, static_cast<const u32*>(m.defaultValue), 0);
  }
}

bool cGLSLWriter::value(u32 base, const u32* word) {
  if (!word) {
    switch (base) {
      case BASE_BOOL: put("false"); break;
      case BASE_INT: case BASE_UINT: put("0"); break;
      case BASE_STRING: put("\"\""); break;
      case BASE_FLOAT: case BASE_HALF: case BASE_FIXED: case BASE_DOUBLE: put("0.0"); break;
      default: break;
    }
    return true;
  }
  if (!inPackage(word, base == BASE_STRING ? 8 : 4)) return fail("a default value lies outside the package");
  u32 v;
  std::memcpy(&v, word, 4);
  switch (base) {
    case BASE_BOOL: put(v ? "true" : "false"); break;
    case BASE_INT: case BASE_UINT: putf("%d", s32(v)); break;
    case BASE_STRING: {
      const char* text;
      std::memcpy(&text, word, sizeof text);
      if (text && !inPackage(text, 1)) return fail("a default string lies outside the package");
      const u8* end = mpPackage->getImage() + mpPackage->getImageSize();
      if (text && !std::memchr(text, 0, size_t(end - reinterpret_cast<const u8*>(text))))
        return fail("a default string is not terminated");
      putChar('"');
      put(text);
      putChar('"');
      break;
    }
    case BASE_FLOAT: case BASE_HALF: case BASE_FIXED: case BASE_DOUBLE: return putFloat(v);
    default: break;
  }
  return true;
}

// Six decimals where they read back as the same f32, else the fewest
// significant digits that do: 1e-7 must not become 0.000000.
bool cGLSLWriter::putFloat(u32 bits) {
  f32 f;
  std::memcpy(&f, &bits, 4);
  if (!std::isfinite(f)) return fail("a float value is not finite");
  auto readsBack = [&](const char* text) {
    const f32 back = std::strtof(text, nullptr);
    return std::memcmp(&back, &f, 4) == 0;
  };
  char text[48];
  std::snprintf(text, sizeof text, "%f", f);
  for (int digits = 1; !readsBack(text) && digits <= 9; ++digits) std::snprintf(text, sizeof text, "%.*g", digits, f);
  // A float literal needs its point or its exponent.
  if (!std::strpbrk(text, ".e")) std::strncat(text, ".0", sizeof text - std::strlen(text) - 1);
  put(text);
  return !mFailed;
}

// GLSL ES 1.00 constructs only square matrices: a value of another shape
// cannot be written.
bool cGLSLWriter::squareOrNoMatrix(u32 cls, u32 rows, u32 columns) {
  if (cls != CLASS_MATRIX || (rows == columns && rows >= 2 && rows <= 4)) return true;
  return fail("a %ux%u matrix value has no GLSL ES 1.00 form", rows, columns);
}

bool cGLSLWriter::initialiser(const Member& m, const u32* base, u32 depth) {
  const u32 count = m.getElementCount();
  if (count == 0) return true;
  // GLSL ES 1.00 has no array constructors; only a declaration can take an
  // array's values, one assignment each.
  if (count >= 2) return fail("%s: an array value has no GLSL ES 1.00 form here", m.name ? m.name : "?");
  return element(m, base, 0, depth);
}

// Element i of a record's value from a data base.
bool cGLSLWriter::element(const Member& m, const u32* base, u32 i, u32 depth) {
  const u32 count = m.getElementCount();
  const u32 elementSize = count ? m.getSizeInFloats() / count : 0;
  const u32 cls = m.getClass(), rows = m.getComponentField(), columns = m.getColumnField();
  const u32 at = m.getFloatOffset() + i * elementSize;
  if (cls >= CLASS_SCALAR && cls <= CLASS_MATRIX) {
    if (!squareOrNoMatrix(cls, rows, columns)) return false;
    const bool composite = rows * columns > 1;
    if (composite) {
      typeText(cls, m.getBaseType(), rows, columns, false, 0);
      putChar('(');
    }
    for (u32 c = 0; c < columns; ++c)
      for (u32 r = 0; r < rows; ++r) {
        if (c || r) putChar(',');
        if (!value(m.getBaseType(), base ? base + at + c * 4 + r : nullptr)) return false;
      }
    if (composite) putChar(')');
  } else if (cls == CLASS_STRUCTURE) {
    if (!structureInitialiser(m.getStructureIndex(), base ? base + at : nullptr, depth + 1)) return false;
  }
  return !mFailed;
}

// A structure value is written as its constructor: GLSL ES has no
// initialiser lists.
bool cGLSLWriter::structureInitialiser(u32 index, const u32* base, u32 depth) {
  if (depth > STRUCTURE_DEPTH_MAX) return fail("structures nest deeper than %u", STRUCTURE_DEPTH_MAX);
  const Structure* s = structure(index);
  if (!s) return fail("structure %u is not in the package", index);
  put(s->name);
  putChar('(');
  for (u32 j = 0; j < s->getMemberCount() && !mFailed; ++j) {
    if (j) putChar(',');
    if (!initialiser(s->members[j], base, depth)) return false;
  }
  putChar(')');
  return !mFailed;
}

void cGLSLWriter::attribute(const Member& m) {
  put("attribute ");
  recordType(m, true);
  putChar(' ');
  put(m.getSemantic());
  if (m.getSemanticIndex()) putf("%u", m.getSemanticIndex());
  put(";\n");
}

void cGLSLWriter::attributes(const Shader* f) {
  for (u32 i = 0; i < f->getInputCount() && !mFailed; ++i) {
    const Member* v = variable(f, i);
    if (!v) return;
    if (hasSemantic(*v)) {
      attribute(*v);
    } else if (v->getClass() == CLASS_STRUCTURE) {
      // The members of a structure input are read by main: they must exist.
      const Structure* s = structure(v->getStructureIndex());
      if (!s) {
        fail("structure %u is not in the package", v->getStructureIndex());
        return;
      }
      for (u32 j = 0; j < s->getMemberCount(); ++j) {
        const Member& m = s->members[j];
        if (hasSemantic(m) && m.getClass() >= CLASS_SCALAR && m.getClass() <= CLASS_MATRIX) attribute(m);
      }
    }
  }
}

bool cGLSLWriter::uniforms(const Shader* f, u32 depth) {
  const u16* list;
  u32 count;
  if (!dependencies(f, &list, &count)) return false;
  for (u32 k = 0; k < count && !mFailed; ++k) {
    const u32 index = list[k] & 0xfff;
    const Object* o = object(index);
    if (!o || isEmitted(index)) continue;
    switch (o->getKind()) {
      case KIND_CONSTANT_BUFFER: {
        auto* cb = static_cast<const ConstantBuffer*>(o);
        bool wrote = false;
        for (u32 i = 0; i < cb->getMemberCount(); ++i) {
          const Member& m = cb->members[i];
          if (m.getClass() < CLASS_SCALAR || m.getClass() > CLASS_MATRIX || isBuiltinConstant(m.name)) continue;
          put("uniform ");
          recordType(m, true);
          putChar(' ');
          // The member's own name, as expressions read it and the upload
          // finds it by its name's CRC; the semantic index is no part of it.
          put(mpPrefix);
          put(m.name);
          if (m.getElementCount() >= 2) putf("[%u]", m.getElementCount());
          put(";\n");
          wrote = true;
        }
        if (wrote && !emit(index)) return false;
        break;
      }
      case KIND_TEXTURE: {
        auto* t = static_cast<const TextureObject*>(o);
        put("uniform ");
        if (t->getPrecision() == 1) put("mediump ");
        if (t->getPrecision() == 2) put("highp ");
        if (t->type == 1) put("sampler2D ");
        if (t->type == 2) put("samplerCube ");
        put(mpPrefix);
        put(t->name);
        put(";\n");
        if (!emit(index)) return false;
        break;
      }
      case KIND_SHADER: {
        if ((mVisited[index / 32] >> (index % 32)) & 1) break;  // already walked
        mVisited[index / 32] |= 1u << (index % 32);
        if (depth >= MAX_DEPTH) return fail("function calls nest deeper than %u", MAX_DEPTH);
        if (!uniforms(static_cast<const Shader*>(o), depth + 1)) return false;
        break;
      }
      default: break;
    }
  }
  return !mFailed;
}

bool cGLSLWriter::varyings(const Member& m, u32 depth) {
  if (depth > STRUCTURE_DEPTH_MAX) return fail("structures nest deeper than %u", STRUCTURE_DEPTH_MAX);
  if (m.getClass() == CLASS_OBJECT) return true;
  if (m.getClass() == CLASS_STRUCTURE) {
    const Structure* s = structure(m.getStructureIndex());
    if (!s) return fail("structure %u is not in the package", m.getStructureIndex());
    for (u32 j = 0; j < s->getMemberCount(); ++j)
      if (!varyings(s->members[j], depth + 1)) return false;
    return true;
  }
  const char* semantic = m.getSemantic();
  if (!hasSemantic(m) || isPosition(semantic) || isTarget(semantic)) return true;
  put("varying ");
  recordType(m, true);
  put(" _var");
  put(semantic);
  if (m.getSemanticIndex()) putf("%u", m.getSemanticIndex());
  put(";\n");
  return !mFailed;
}

bool cGLSLWriter::declareStructure(u32 index) {
  const Structure* s = structure(index);
  if (!s) return fail("structure %u is not in the package", index);
  qualifiers(s->getQualifiers());
  put("struct ");
  put(s->name);
  put("\n{\n");
  // Members keep no initialiser: GLSL ES structures cannot have one.
  for (u32 j = 0; j < s->getMemberCount(); ++j) {
    putChar('\t');
    declaration(s->members[j], false);
    put(";\n");
  }
  put("};\n");
  return !mFailed;
}

bool cGLSLWriter::declareFunction(const Shader* f) {
  mpFunction = f;
  qualifiers(f->result.classWord & 0xffff);
  recordType(f->result, true);
  putChar(' ');
  put(f->name);
  put("(\n\t");
  // Parameters keep no initialiser: GLSL ES parameters cannot have one. Nor
  // are there sampler states: those parameters are left out.
  bool first = true;
  for (u32 i = 0; i < f->getInputCount() && !mFailed; ++i) {
    const Member* v = variable(f, i);
    if (!v) return false;
    if (isSamplerStateRecord(*v)) continue;
    if (!first) put(",\n\t");
    first = false;
    declaration(*v, false);
  }
  put(")\n");
  if (f->body)
    statement(f->body, 0);
  else
    put("{\n}\n");
  put("\n");
  return !mFailed;
}

bool cGLSLWriter::declareDependencies(const Shader* f, u32 depth) {
  if (depth >= MAX_DEPTH) return fail("function calls nest deeper than %u", MAX_DEPTH);
  const u16* list;
  u32 count;
  if (!dependencies(f, &list, &count)) return false;
  for (u32 k = 0; k < count && !mFailed; ++k) {
    const u32 index = list[k] & 0xfff;
    const Object* o = object(index);
    if (!o || isEmitted(index)) continue;
    if (o->getKind() == KIND_STRUCTURE) {
      if (!declareStructure(index) || !emit(index)) return false;
    } else if (o->getKind() == KIND_SHADER) {
      // Listed before its own dependencies: a call cycle ends here.
      if (!emit(index)) return false;
      auto* sub = static_cast<const Shader*>(o);
      if (!declareDependencies(sub, depth + 1) || !declareFunction(sub)) return false;
    }
  }
  return !mFailed;
}

bool cGLSLWriter::argumentSource(const Member& param, const Member& m, bool structureMember) {
  if (hasSemantic(m) && m.getClass() != CLASS_STRUCTURE) {
    const char* semantic = m.getSemantic();
    if (mStage == STAGE_FRAGMENT && isPosition(semantic)) {
      put("gl_FragCoord");
    } else if (mStage == STAGE_FRAGMENT && isTarget(semantic)) {
      put("gl_FragColor");
    } else {
      if (mStage == STAGE_FRAGMENT) put("_var");
      put(semantic);
      if (m.getSemanticIndex()) putf("%u", m.getSemanticIndex());
    }
    return !mFailed;
  }
  (void)structureMember;
  return initialiser(m, static_cast<const u32*>(param.defaultValue), 0);
}

bool cGLSLWriter::outputs(const Member& m, char* path, u32 length, u32 depth) {
  if (depth > STRUCTURE_DEPTH_MAX) return fail("structures nest deeper than %u", STRUCTURE_DEPTH_MAX);
  if (m.getClass() == CLASS_OBJECT) return true;
  if (m.getClass() == CLASS_STRUCTURE) {
    const Structure* s = structure(m.getStructureIndex());
    if (!s) return fail("structure %u is not in the package", m.getStructureIndex());
    constexpr u32 kPathSize = 256;
    for (u32 j = 0; j < s->getMemberCount(); ++j) {
      const Member& member = s->members[j];
      const char* name = member.name ? member.name : "";
      const size_t n = std::strlen(name);
      if (length + 1 + n >= kPathSize) return fail("an output path is longer than %u characters", kPathSize - 1);
      path[length] = '.';
      std::memcpy(path + length + 1, name, n + 1);
      if (!outputs(member, path, u32(length + 1 + n), depth + 1)) return false;
      path[length] = 0;
    }
    return true;
  }
  if (!hasSemantic(m)) return true;
  const char* semantic = m.getSemantic();
  if (mStage == STAGE_VERTEX) {
    putChar('\t');
    if (isPosition(semantic)) {
      put("gl_Position");
    } else {
      put("_var");
      put(semantic);
      if (m.getSemanticIndex()) putf("%u", m.getSemanticIndex());
    }
  } else {
    // gl_FragCoord is read-only: only the colour output is written.
    if (!isTarget(semantic)) return true;
    put("\tgl_FragColor");
  }
  put(" = ");
  put(path);
  put(";\n");
  return !mFailed;
}

bool cGLSLWriter::mainFunction(const Shader* f) {
  put("void main()\n{\n");
  u32 arguments[256];
  u32 argumentCount = 0;
  for (u32 i = 0; i < f->getInputCount() && !mFailed; ++i) {
    const Member* v = variable(f, i);
    if (!v) return false;
    const u32 cls = v->getClass();
    if (cls == CLASS_NONE || cls == CLASS_VOID || cls == CLASS_OBJECT) continue;
    putChar('\t');
    recordType(*v, true);
    putf(" _arg%u = ", i);
    if (cls == CLASS_STRUCTURE) {
      const Structure* s = structure(v->getStructureIndex());
      if (!s) return fail("structure %u is not in the package", v->getStructureIndex());
      put(s->name);
      putChar('(');
      bool first = true;
      for (u32 j = 0; j < s->getMemberCount(); ++j) {
        const Member& m = s->members[j];
        if (m.getClass() < CLASS_SCALAR || m.getClass() > CLASS_STRUCTURE) continue;
        if (!first) putChar(',');
        first = false;
        if (m.getClass() == CLASS_STRUCTURE) {
          // Already a constructor of its own type.
          if (!argumentSource(*v, m, true)) return false;
        } else {
          recordType(m, false);
          putChar('(');
          if (!argumentSource(*v, m, true)) return false;
          putChar(')');
        }
      }
      put(");\n");
    } else {
      if (!argumentSource(*v, *v, false)) return false;
      put(";\n");
    }
    arguments[argumentCount++] = i;
  }
  putChar('\t');
  const bool returns = f->result.getClass() != CLASS_VOID;
  if (returns) {
    recordType(f->result, true);
    put(" _ret = ");
  }
  put(f->name);
  putChar('(');
  for (u32 k = 0; k < argumentCount; ++k) {
    if (k) putChar(',');
    putf("_arg%u", arguments[k]);
  }
  put(");\n");
  if (returns) {
    char path[256] = "_ret";
    if (!outputs(f->result, path, 4, 0)) return false;
  }
  put("}\n");
  return !mFailed;
}

bool cGLSLWriter::begin(const Shader* f, u32 stage) {
  mFailed = false;
  mError[0] = 0;
  mpCursor = mpStart;
  mPairCount = 0;
  mEmittedCount = 0;
  std::memset(mVisited, 0, sizeof mVisited);
  mStage = stage;
  mTextureLod = false;
  mpPrefix = stage == STAGE_VERTEX ? "_vs_" : "_fs_";
  if (!mpStart || mpEnd <= mpStart) return fail("no text buffer");
  if (!mpScratch) return fail("no scratch memory");
  if (!mpObjects) return fail("no package");
  if (!f || f->getKind() != KIND_SHADER || !inPackage(f, sizeof(Shader))) return fail("not a shader function");
  *mpStart = 0;
  return true;
}

bool cGLSLWriter::finish() {
  if (mTextureLod && !mFailed) {
    // Before everything else of the source. Without the extension the
    // level becomes a bias, the nearest GLSL ES 1.00 has: the same level
    // where the texture is sampled at its own size.
    static const char kDirective[] =
        "#extension GL_EXT_shader_texture_lod : enable\n"
        "#ifndef GL_EXT_shader_texture_lod\n"
        "#define texture2DLodEXT(s, uv, lod) texture2D(s, uv, lod)\n"
        "#define textureCubeLodEXT(s, uv, lod) textureCube(s, uv, lod)\n"
        "#endif\n";
    const size_t n = sizeof kDirective - 1;
    if (n > size_t(mpEnd - mpCursor)) {
      fail("the source does not fit in %u bytes", u32(mpEnd - mpStart + 1));
    } else {
      std::memmove(mpStart + n, mpStart, size_t(mpCursor - mpStart));
      std::memcpy(mpStart, kDirective, n);
      mpCursor += n;
    }
  }
  if (mFailed) {
    mpCursor = mpStart;
    *mpStart = 0;
    mPairCount = 0;
    return false;
  }
  *mpCursor = 0;
  return true;
}

bool cGLSLWriter::writeVertex(const Shader* f) {
  mFold = false;
  mConditionCount = 0;
  mpConditions = nullptr;
  if (!begin(f, STAGE_VERTEX)) return finish();
  put("precision highp float;\n");
  put("//! attributes\n");
  attributes(f);
  put("//! uniforms\n");
  uniforms(f, 0);
  put("//! varyings\n");
  varyings(f->result, 0);
  put("\n");
  mEmittedCount = 0;
  std::memset(mVisited, 0, sizeof mVisited);
  declareDependencies(f, 0);
  put("\n");
  if (!mFailed) declareFunction(f);
  if (!mFailed) mainFunction(f);
  return finish();
}

bool cGLSLWriter::writeFragment(const Shader* f, const Technique* technique, u32 pass) {
  mFold = false;
  mConditionCount = 0;
  mpConditions = nullptr;
  if (!begin(f, STAGE_FRAGMENT)) return finish();
  if (technique) {
    if (pass >= technique->variantCount) {
      fail("pass %u is not in technique %s", pass, technique->name ? technique->name : "?");
      return finish();
    }
    mFold = true;
    mConditionCount = technique->conditionCount;
    mpConditions = technique->conditions;
    mPassValue = technique->variants[pass * 2 + 1];
  }
  put("precision mediump float;\n");
  put("precision lowp sampler2D;\n");
  put("precision lowp samplerCube;\n");
  put("//! uniforms\n");
  uniforms(f, 0);
  put("//! varyings\n");
  for (u32 i = 0; i < f->getInputCount() && !mFailed; ++i)
    if (const Member* v = variable(f, i)) varyings(*v, 0);
  put("\n");
  mEmittedCount = 0;
  std::memset(mVisited, 0, sizeof mVisited);
  declareDependencies(f, 0);
  put("\n");
  if (!mFailed) declareFunction(f);
  if (!mFailed) mainFunction(f);
  return finish();
}

// ------------------------------------------------------------------ statements

// A statement that must be there: an absent or empty one is written as the
// empty statement.
bool cGLSLWriter::subStatement(const Node* node, u32 depth) {
  const u32 kind = node ? node->getType() : 0;
  if (kind != 0 && kind != 14 && kind != 15) return statement(node, depth);
  tabs(depth);
  put(";\n");
  return !mFailed;
}

// The condition of an if or a loop: an empty one always holds.
bool cGLSLWriter::condition(const Node* node) {
  const char* before = mpCursor;
  if (!expression(node)) return false;
  if (mpCursor == before) put("true");
  return !mFailed;
}

bool cGLSLWriter::foldBranch(const Node* node, u32 depth, bool* folded) {
  *folded = false;
  if (!mFold || !mpConditions) return true;
  const Node* condition = node->child[0];
  for (u32 i = 0; i < mConditionCount; ++i) {
    if (mpConditions[i].expression != condition) continue;
    const bool holds = mpConditions[i].getOperation() == 7 || (i < 32 && ((mPassValue >> i) & 1));
    const Node* chosen = holds ? node->child[1] : node->child[2];
    *folded = true;
    return chosen ? statement(chosen, depth + 1) : true;
  }
  return true;
}

bool cGLSLWriter::statement(const Node* node, u32 depth) {
  if (mFailed) return false;
  if (!node) return true;
  const u32 word = node->word;
  switch (word & 0xf) {
    case STATEMENT_BLOCK:
      tabs(depth);
      put("{\n");
      for (u32 i = 0; i < (word >> 16) && !mFailed; ++i) statement(node->child[i], depth + 1);
      tabs(depth);
      put("}\n");
      break;
    case STATEMENT_DECLARATION: {
      const Member* v = variable(mpFunction, (word >> 4) & 0x3fff);
      if (!v) return false;
      // An initial value replaces the record's default: one initialiser only.
      const Node* init = node->child[0];
      u32 elements = 0;
      if (init && endsInBraceList(init, &elements)) return braceDeclaration(*v, init, elements, depth);
      if (!init && v->defaultValue && v->getElementCount() >= 2) return arrayDeclaration(*v, depth);
      tabs(depth);
      declaration(*v, init == nullptr);
      if (init) {
        put(" = ");
        expression(init);
      }
      put(";\n");
      break;
    }
    case STATEMENT_EXPRESSION:
      tabs(depth);
      expression(node);
      put(";\n");
      break;
    case STATEMENT_IF: {
      bool folded;
      if (!foldBranch(node, depth, &folded)) return false;
      if (folded) break;
      tabs(depth);
      put("if (");
      condition(node->child[0]);
      put(")\n");
      subStatement(node->child[1], depth + 1);
      if (node->child[2]) {
        tabs(depth);
        put("else\n");
        subStatement(node->child[2], depth + 1);
      }
      break;
    }
    case STATEMENT_WHILE:
      tabs(depth);
      put("while(");
      condition(node->child[0]);
      put(")\n");
      subStatement(node->child[1], depth + 1);
      break;
    case STATEMENT_FOR: {
      const u32 inits = (word >> 16) & 0xff, steps = word >> 24;
      const Node* const* init = &node->child[2];
      const Node* const* step = init + inits;
      tabs(depth);
      put("for (");
      if (inits && init[0] && init[0]->getType() == STATEMENT_DECLARATION) {
        const Member* v = variable(mpFunction, (init[0]->word >> 4) & 0x3fff);
        if (!v) return false;
        recordType(*v, false);
        putChar(' ');
        bool first = true;
        for (u32 i = 0; i < inits; ++i) {
          if (!init[i] || init[i]->getType() != STATEMENT_DECLARATION) continue;
          const Member* d = variable(mpFunction, (init[i]->word >> 4) & 0x3fff);
          if (!d) return false;
          if (!first) putChar(',');
          first = false;
          put(d->name);
          if (init[i]->child[0]) {
            put(" = ");
            expression(init[i]->child[0]);
          }
        }
      } else {
        bool first = true;
        for (u32 i = 0; i < inits; ++i) {
          if (!init[i]) continue;
          if (!first) putChar(',');
          first = false;
          expression(init[i]);
        }
      }
      putChar(';');
      if (node->child[0]) expression(node->child[0]);
      putChar(';');
      bool first = true;
      for (u32 i = 0; i < steps; ++i) {
        if (!step[i]) continue;
        if (!first) putChar(',');
        first = false;
        expression(step[i]);
      }
      put(")\n");
      subStatement(node->child[1], depth + 1);
      break;
    }
    case STATEMENT_DO:
      tabs(depth);
      put("do");
      subStatement(node->child[1], depth + 1);
      tabs(depth);
      put("while(");
      condition(node->child[0]);
      put(");\n");
      break;
    case STATEMENT_SWITCH: return lowerSwitch(node, depth);
    case STATEMENT_CASE:
      tabs(depth);
      if (word >> 31)
        put("default");
      else
        putf("case %d", s32(node->value));
      put(":\n");
      break;
    case STATEMENT_BREAK:
      tabs(depth);
      put("break;\n");
      break;
    case STATEMENT_CONTINUE:
      tabs(depth);
      put("continue;\n");
      break;
    case STATEMENT_DISCARD:
      tabs(depth);
      put("discard;\n");
      break;
    case STATEMENT_RETURN:
      tabs(depth);
      put("return ");
      expression(node->child[0]);
      put(";\n");
      break;
    default: put("\n"); break;
  }
  return !mFailed;
}

// GLSL ES 1.00 initialises neither arrays nor anything else from a brace
// list: an array is declared and then assigned element by element, another
// variable takes its type's constructor.
bool cGLSLWriter::braceDeclaration(const Member& v, const Node* init, u32 elements, u32 depth) {
  if (!convert(init, true)) return false;
  if (mOperandCount != elements) return fail("a brace list lacks its elements");
  const u32 count = v.getElementCount();
  tabs(depth);
  if (count >= 2) {
    if (elements > count) return fail("%s: a brace list longer than its array", v.name ? v.name : "?");
    declaration(v, false, false);
    put(";\n");
    for (u32 i = 0; i < elements && !mFailed; ++i) {
      tabs(depth);
      put(v.name);
      putf("[%u]=", i);
      writeOperand(i);
      put(";\n");
    }
    return !mFailed;
  }
  declaration(v, false);
  put(" = ");
  recordType(v, false);
  putChar('(');
  for (u32 i = 0; i < elements && !mFailed; ++i) {
    if (i) putChar(',');
    writeOperand(i);
  }
  put(");\n");
  return !mFailed;
}

// An array with default data: declared, then its elements assigned.
bool cGLSLWriter::arrayDeclaration(const Member& v, u32 depth) {
  tabs(depth);
  declaration(v, false, false);
  put(";\n");
  const auto* base = static_cast<const u32*>(v.defaultValue);
  for (u32 i = 0; i < v.getElementCount() && !mFailed; ++i) {
    tabs(depth);
    put(v.name);
    putf("[%u]=", i);
    if (!element(v, base, i, 0)) return false;
    put(";\n");
  }
  return !mFailed;
}

bool cGLSLWriter::lowerSwitch(const Node* node, u32 depth) {
  const Node* body = node->child[1];
  const Node* const* items = body ? &body->child[0] : nullptr;
  u32 count = 0;
  if (body && body->getType() == STATEMENT_BLOCK) {
    count = body->word >> 16;
  } else if (body) {
    items = &node->child[1];  // a single statement stands for the body
    count = 1;
  }
  auto isLabel = [](const Node* n) { return n && n->getType() == STATEMENT_CASE; };
  auto isDefault = [&](const Node* n) { return isLabel(n) && (n->word >> 31); };
  tabs(depth);
  put("{\n");
  tabs(depth);
  // Names with two underscores are reserved in GLSL ES.
  put("int _select = ");
  expression(node->child[0]);
  put(";\n");
  bool anyGroup = false;
  for (u32 i = 0; i < count && !mFailed;) {
    // A case label heads a group with the labels that directly follow it.
    if (!isLabel(items[i]) || isDefault(items[i])) {
      ++i;
      continue;
    }
    tabs(depth);
    putf(anyGroup ? "else if (_select == %d" : "if (_select == %d", s32(items[i]->value));
    anyGroup = true;
    u32 j = i + 1;
    for (; j < count && isLabel(items[j]); ++j)
      if (!isDefault(items[j])) putf(" || _select == %d", s32(items[j]->value));
    i = j;
    put("){\n");
    for (; j < count && !isLabel(items[j]); ++j) {
      if (items[j] && items[j]->getType() == STATEMENT_BREAK) break;
      statement(items[j], depth);
    }
    tabs(depth);
    put("}\n");
  }
  for (u32 i = 0; i < count && !mFailed; ++i) {
    if (!isDefault(items[i])) continue;
    tabs(depth);
    put(anyGroup ? "else{\n" : "{\n");
    for (u32 j = i + 1; j < count; ++j) {
      if (isLabel(items[j])) continue;
      if (items[j] && items[j]->getType() == STATEMENT_BREAK) break;
      statement(items[j], depth);
    }
    tabs(depth);
    put("}\n");
  }
  tabs(depth);
  put("}\n");
  return !mFailed;
}

// ------------------------------------------------------------------ expressions

bool cGLSLWriter::pushOperand(const u32* tokens, u32 count) {
  if (mOperandCount >= OPERAND_MAX) return fail("an expression needs more than %u operands", OPERAND_MAX);
  if (mTokenCount + count > TOKEN_MAX) return fail("an expression is longer than %u tokens", TOKEN_MAX);
  std::memcpy(mpTokens + mTokenCount, tokens, count * sizeof(u32));
  mOperand[mOperandCount++] = Operand{mTokenCount, count};
  mTokenCount += count;
  return true;
}

// Replaces the top n operands by: prefix, operand 0, separator, operand 1,
// ..., suffix (with `between`, when given, as the separator after operand 0).
// Built in place: the operands only move towards the end.
bool cGLSLWriter::replaceTop(u32 n, const u32* prefix, u32 prefixCount, const u32* separator,
                             u32 separatorCount, const u32* suffix, u32 suffixCount, const u32* between) {
  if (n > mOperandCount) return fail("an operator lacks its operands");
  const u32 first = mOperandCount - n;
  const u32 start = n ? mOperand[first].start : mTokenCount;
  u32 length = prefixCount + suffixCount + (n ? (n - 1) * separatorCount : 0);
  for (u32 i = 0; i < n; ++i) length += mOperand[first + i].length;
  if (start + length > TOKEN_MAX) return fail("an expression is longer than %u tokens", TOKEN_MAX);
  if (n == 0 && mOperandCount >= OPERAND_MAX) return fail("an expression needs more than %u operands", OPERAND_MAX);
  // Where each operand goes.
  u32 destination[OPERAND_MAX];
  u32 at = start + prefixCount;
  for (u32 i = 0; i < n; ++i) {
    destination[i] = at;
    at += mOperand[first + i].length + (i + 1 < n ? separatorCount : 0);
  }
  for (u32 i = n; i-- > 0;)
    std::memmove(mpTokens + destination[i], mpTokens + mOperand[first + i].start, mOperand[first + i].length * 4);
  if (prefixCount) std::memcpy(mpTokens + start, prefix, prefixCount * 4);
  for (u32 i = 0; i + 1 < n && separatorCount; ++i) {
    const u32* sep = (i == 0 && between) ? between : separator;
    std::memcpy(mpTokens + destination[i] + mOperand[first + i].length, sep, separatorCount * 4);
  }
  if (suffixCount) std::memcpy(mpTokens + start + length - suffixCount, suffix, suffixCount * 4);
  mOperandCount = first;
  mOperand[mOperandCount++] = Operand{start, length};
  mTokenCount = start + length;
  return true;
}

// Takes operand i off the stack; the operands above it close up.
void cGLSLWriter::removeOperand(u32 i) {
  const Operand gone = mOperand[i];
  const u32 tail = mTokenCount - (gone.start + gone.length);
  std::memmove(mpTokens + gone.start, mpTokens + gone.start + gone.length, tail * 4);
  for (u32 k = i + 1; k < mOperandCount; ++k) mOperand[k].start -= gone.length;
  for (u32 k = i; k + 1 < mOperandCount; ++k) mOperand[k] = mOperand[k + 1];
  --mOperandCount;
  mTokenCount -= gone.length;
}

// A sampler state alone: a package sampler-state object, or a variable of
// the SamplerState type.
bool cGLSLWriter::isSamplerState(const Operand& o) const {
  if (o.length != 1) return false;
  const u32 t = mpTokens[o.start];
  if ((t & 0xf) != TOKEN_NAME) return false;
  const u32 index = (t >> 4) & 0xffff, sub = t >> 20;
  if (index) {
    const Object* obj = object(index);
    return obj && obj->getKind() == KIND_SAMPLER_STATE;
  }
  return mpFunction && mpFunction->variables && sub < mpFunction->getVariableCount() &&
         isSamplerStateRecord(mpFunction->variables[sub]);
}

bool cGLSLWriter::textureMethod(u32 token) {
  const u32 n = (token >> 4) & 0xfff;
  const u32 method = token >> 16;
  if (n == 0 || n + 1 > mOperandCount) return fail("a texture sampling lacks its operands");
  const Operand texture = mOperand[mOperandCount - n - 1];
  const Operand sampler = mOperand[mOperandCount - n];
  const u32 t = mpTokens[texture.start], s = mpTokens[sampler.start];
  const Object* textureObject = (t & 0xf) == TOKEN_NAME ? object((t >> 4) & 0xffff) : nullptr;
  const Object* samplerObject = (s & 0xf) == TOKEN_NAME ? object((s >> 4) & 0xffff) : nullptr;
  // Only a package texture and sampler state can be paired for the program.
  if (!textureObject || textureObject->getKind() != KIND_TEXTURE || !samplerObject)
    return fail("a texture is sampled through a texture or sampler that is not a package object");
  const u32 type = static_cast<const TextureObject*>(textureObject)->type;
  u32 intrinsic;
  if (method == METHOD_SAMPLE && type == 1)
    intrinsic = INTRINSIC_TEXTURE_2D;
  else if (method == METHOD_SAMPLE && type == 2)
    intrinsic = INTRINSIC_TEXTURE_CUBE;
  else if (method == METHOD_SAMPLE_PROJ)
    intrinsic = INTRINSIC_TEXTURE_2D_PROJ;
  else
    return fail("texture method %u on a texture of type %u is not supported", method, type);
  if (mPairCount >= mPairCapacity) return fail("more than %u texture-sampler pairs", mPairCapacity);
  mpPairs[mPairCount * 2] = crcOf(textureObject->name);
  mpPairs[mPairCount * 2 + 1] = crcOf(samplerObject->name);
  ++mPairCount;
  removeOperand(mOperandCount - n);  // the sampler goes
  const u32 prefix[2] = {TOKEN_INTRINSIC | (intrinsic << 16), kOpen};
  return replaceTop(n, prefix, 2, &kComma, 1, &kClose, 1);
}

// GLSL ES has no element selections of matrices: several elements become
// a vector constructor of the indexed elements, one selection each.
bool cGLSLWriter::matrixElements(u32 token) {
  const u32 n = std::min<u32>((token >> 4) & 0xf, 4);
  const Operand matrix = mOperand[mOperandCount - 1];
  // vecN ( A e0 , A e1 ... ): each copy with its element and a comma before it.
  const u32 length = 2 + n * (matrix.length + 2);
  if (matrix.start + length > TOKEN_MAX) return fail("an expression is longer than %u tokens", TOKEN_MAX);
  u32* out = mpTokens + matrix.start;
  // The last copy first: only the first one overlaps the operand it copies.
  for (u32 i = n; i-- > 0;) {
    u32* at = out + 2 + i * (matrix.length + 2);
    std::memmove(at, out, matrix.length * 4);
    // One element: the count 1 and this element's index in the first place.
    at[matrix.length] = (token & 0xff00000fu) | (1u << 4) | (((token >> (8 + 4 * i)) & 0xf) << 8);
    if (i) at[-1] = kComma;
  }
  out[0] = TOKEN_CONSTRUCTOR | (n << 4) | (CLASS_VECTOR << 16) | (BASE_FLOAT << 20) | (n << 24) | (1u << 28);
  out[1] = kOpen;
  out[length - 1] = kClose;
  mOperand[mOperandCount - 1].length = length;
  mTokenCount = matrix.start + length;
  return true;
}

bool cGLSLWriter::expression(const Node* node) {
  if (!convert(node, false)) return false;
  if (mOperandCount) writeOperand(0);
  return !mFailed;
}

void cGLSLWriter::writeOperand(u32 i) {
  for (u32 k = 0; k < mOperand[i].length && !mFailed; ++k) writeToken(mpTokens[mOperand[i].start + k]);
}

// The expression's last token, when it is a brace list: its element count.
bool cGLSLWriter::endsInBraceList(const Node* node, u32* elements) const {
  const u32 count = node ? node->getTokenCount() : 0;
  if (!count || !inPackage(node->getTokens(), u64(count) * 4)) return false;
  u32 last;
  std::memcpy(&last, node->getTokens() + count - 1, 4);
  if ((last & 0xf) != TOKEN_OPERATOR || (last >> 16) != 123) return false;
  *elements = (last >> 4) & 0xfff;
  return true;
}

// Turns the postfix tokens into operands. With `leaveBraceList` a final
// brace list is not applied: its elements stay on the stack, one operand
// each, for the declaration that writes them.
bool cGLSLWriter::convert(const Node* node, bool leaveBraceList) {
  mOperandCount = 0;
  mTokenCount = 0;
  if (mFailed) return false;
  if (!node) return true;
  u32 count = node->getTokenCount();
  const u32* tokens = node->getTokens();
  if (count && !inPackage(tokens, u64(count) * 4)) return fail("an expression lies outside the package");
  if (leaveBraceList) --count;
  for (u32 k = 0; k < count && !mFailed; ++k) {
    u32 token;
    std::memcpy(&token, tokens + k, 4);
    switch (token & 0xf) {
      case TOKEN_NAME:
      case TOKEN_LITERAL: pushOperand(&token, 1); break;
      case TOKEN_SWIZZLE:
        if (!mOperandCount) return fail("a selection lacks its operand");
        if (isMatrixSelection(token) && ((token >> 4) & 0xf) > 1)
          matrixElements(token);
        else
          replaceTop(1, nullptr, 0, nullptr, 0, &token, 1);
        break;
      case TOKEN_MEMBER:
        if (!mOperandCount) return fail("a selection lacks its operand");
        replaceTop(1, nullptr, 0, nullptr, 0, &token, 1);
        break;
      case TOKEN_CAST:
      case TOKEN_STRUCTURE_CAST:
        // Written as a constructor, the GLSL form of a conversion.
        if (!mOperandCount) return fail("a cast lacks its operand");
        replaceTop(1, &token, 1, nullptr, 0, &kClose, 1);
        break;
      case TOKEN_CALL:
      case TOKEN_INTRINSIC:
      case TOKEN_CONSTRUCTOR: {
        u32 n = (token >> 4) & 0xfff;
        if (n > mOperandCount) return fail("a call lacks its arguments");
        // GLSL ES has no sampler states: functions take none, so calls pass none.
        if ((token & 0xf) == TOKEN_CALL) {
          for (u32 i = mOperandCount - n; i < mOperandCount;) {
            if (isSamplerState(mOperand[i])) {
              removeOperand(i);
              --n;
            } else {
              ++i;
            }
          }
        }
        const u32 prefix[2] = {token, kOpen};
        replaceTop(n, prefix, 2, &kComma, 1, &kClose, 1);
        break;
      }
      case TOKEN_METHOD: textureMethod(token); break;
      case TOKEN_OPERATOR: {
        const u32 code = token >> 16;
        const u32 self = op(code);
        if (isMissingInES100(code)) return fail("the operator \"%s\" has no GLSL ES 1.00 form", operatorText(code));
        if (isBinary(code)) {
          replaceTop(2, &kOpen, 1, &self, 1, &kClose, 1);
        } else if (isAssignment(code)) {
          replaceTop(2, nullptr, 0, &self, 1, nullptr, 0);
        } else if (code == 91) {
          replaceTop(2, nullptr, 0, &kOpenBracket, 1, &kCloseBracket, 1);
        } else if (isPrefix(code)) {
          const u32 prefix[2] = {kOpen, self};
          replaceTop(1, prefix, 2, nullptr, 0, &kClose, 1);
        } else if (code == 142 || code == 143) {
          const u32 suffix[2] = {self, kClose};
          replaceTop(1, &kOpen, 1, nullptr, 0, suffix, 2);
        } else if (code == 58) {
          replaceTop(3, &kOpen, 1, &kColon, 1, &kClose, 1, &kQuestion);
        } else if (code == 123) {
          // GLSL ES 1.00 has no initialiser lists.
          return fail("a brace list is only written as the whole initial value of a declaration");
        }
        break;
      }
      default: break;
    }
  }
  return !mFailed;
}

bool cGLSLWriter::writeToken(u32 token) {
  switch (token & 0xf) {
    case TOKEN_NAME: {
      const u32 index = (token >> 4) & 0xffff, sub = token >> 20;
      if (index == 0) {
        const Member* v = variable(mpFunction, sub);
        if (v) put(v->name);
        break;
      }
      const Object* o = object(index);
      if (!o) return fail("object %u is not in the package", index);
      if (o->getKind() == KIND_TEXTURE) {
        put(mpPrefix);
        put(o->name);
      } else if (o->getKind() == KIND_CONSTANT_BUFFER) {
        auto* cb = static_cast<const ConstantBuffer*>(o);
        if (sub >= cb->getMemberCount()) return fail("member %u is not in %s", sub, cb->name ? cb->name : "?");
        // The built-in constants are GL's own and keep their names.
        if (!isBuiltinConstant(cb->members[sub].name)) put(mpPrefix);
        put(cb->members[sub].name);
      } else {
        put(o->name);
      }
      break;
    }
    case TOKEN_OPERATOR: put(operatorText(token >> 16)); break;
    case TOKEN_SWIZZLE: {
      u32 n = (token >> 4) & 0xf;
      if (n > 4) n = 4;
      const u32 columns = (token >> 24) & 0xf;
      const bool matrix = (token >> 29) != 0;
      if (matrix) {
        // Row r and column c of the package's matrix are GL's column c, row r.
        if (!columns) return fail("a matrix selection without columns");
        const u32 index = (token >> 8) & 0xf;
        putf("[%u][%u]", index % columns, index / columns);
        break;
      }
      putChar('.');
      for (u32 i = 0; i < n; ++i) putChar("xyzw"[(token >> (8 + 4 * i)) & 3]);
      break;
    }
    case TOKEN_LITERAL: return literal(token);
    case TOKEN_CALL: {
      const Object* o = object(token >> 16);
      if (!o) return fail("object %u is not in the package", token >> 16);
      put(o->name);
      break;
    }
    case TOKEN_INTRINSIC: {
      const u32 number = token >> 16;
      if (number >= INTRINSIC_COUNT) return fail("intrinsic %u is not known", number);
      put(kIntrinsic[number]);
      // A fragment source samples a chosen level only through the extension.
      if (mStage == STAGE_FRAGMENT && (number == INTRINSIC_TEXTURE_2D_LOD || number == INTRINSIC_TEXTURE_CUBE_LOD)) {
        put("EXT");
        mTextureLod = true;
      }
      break;
    }
    case TOKEN_CONSTRUCTOR:
      typeText((token >> 16) & 0xf, (token >> 20) & 0xf, (token >> 24) & 0xf, token >> 28, false, 0);
      break;
    case TOKEN_CAST:
      typeText((token >> 4) & 0xf, (token >> 8) & 0xf, (token >> 12) & 0xf, (token >> 16) & 0xf, false, 0);
      putChar('(');
      break;
    case TOKEN_STRUCTURE_CAST: {
      const Structure* s = structure((token >> 8) & 0xffff);
      if (!s) return fail("structure %u is not in the package", (token >> 8) & 0xffff);
      put(s->name);
      putChar('(');
      break;
    }
    case TOKEN_MEMBER: {
      const Structure* s = structure(token >> 16);
      const u32 m = (token >> 4) & 0xfff;
      if (!s || m >= s->getMemberCount()) return fail("member %u of structure %u is not in the package", m, token >> 16);
      putChar('.');
      put(s->members[m].name);
      break;
    }
    default: break;
  }
  return !mFailed;
}

bool cGLSLWriter::literal(u32 token) {
  const u32 cls = (token >> 4) & 0xf, index = token >> 20;
  const Shader* f = mpFunction;
  const u32* pool = f ? f->pool : nullptr;
  const u32 poolCount = f ? f->getPoolCount() : 0;
  if (poolCount && (!pool || !inPackage(pool, u64(poolCount) * 4)))
    return fail("the constant pool lies outside the package");
  if (cls == CLASS_STRUCTURE) {
    if (!poolCount) return fail("a structure literal without a constant pool");
    if (index >= poolCount) return fail("literal %u is beyond the constant pool", index);
    return structureInitialiser((token >> 8) & 0xfff, pool + index, 0);
  }
  const u32 base = (token >> 8) & 0xf, rows = (token >> 12) & 0xf, columns = (token >> 16) & 0xf;
  const u32 n = rows * columns;
  if (poolCount && index + n > poolCount) return fail("literal %u is beyond the constant pool", index);
  if (!squareOrNoMatrix(cls, rows, columns)) return false;
  const bool composite = !(rows == 1 && columns == 1);
  if (composite) {
    typeText(cls, base, rows, columns, false, 0);
    putChar('(');
  }
  for (u32 i = 0; i < n && !mFailed; ++i) {
    if (i) putChar(',');
    u32 v = 0;
    if (poolCount) std::memcpy(&v, pool + index + i, 4);
    // A negative value standing alone is bracketed: "(a--1)" would read as a decrement.
    const bool negative = (base == BASE_INT && s32(v) < 0) || (isFloatBase(base) && (v >> 31));
    if (negative && !composite) putChar('(');
    switch (base) {
      case BASE_BOOL: put(v ? "true" : "false"); break;
      case BASE_INT: putf("%d", s32(v)); break;
      case BASE_UINT: putf("0x%x", v); break;  // GLSL's form of a hexadecimal literal
      case BASE_FLOAT: case BASE_HALF: case BASE_FIXED: case BASE_DOUBLE: putFloat(v); break;
      default: break;
    }
    if (negative && !composite) putChar(')');
  }
  if (composite) putChar(')');
  return !mFailed;
}
