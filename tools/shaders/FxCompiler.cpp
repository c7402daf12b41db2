/*
 * Compiles parsed effect declarations into the objects of an MfxBuilder package. compile() first
 * numbers the declarations in written order, then lays out buffers and structures, and last turns
 * each declaration into its builder object. Function bodies become statement nodes whose
 * expressions are postfix token lists: the expression methods pass up a Value with its type and
 * tokens, operands before operator. mpFunction, mVariables, mVisible and mScopes describe the
 * function being compiled, so functions go one at a time. The first failure is kept, and bad
 * Values and false returns unwind the rest.
 */
#include "tools/shaders/FxCompiler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <tuple>

namespace kxtools {

using namespace kxtest;

namespace {

// Classes as the package numbers them, and the two object kinds an
// expression can name.
enum : u32 { VOID = 1, SCALAR = 2, VECTOR = 3, MATRIX = 4, STRUCTURE = 5, TEXTURE = 6, SAMPLER = 7 };
// typeName() indexes its name table with these values, so the two must keep the same order.
enum : u32 { FLOAT = 1, HALF = 2, FIXED = 3, BOOL = 4, INT = 5, UINT = 6 };
// Statement kinds of the intermediate form.
enum : u32 { LEAF_NONE = 0, LEAF_BREAK = 10, LEAF_CONTINUE = 12, LEAF_DISCARD = 13 };
// Operator codes.
enum : u32 {
  OP_NOT = 33, OP_MUL = 42, OP_ADD = 43, OP_SUB = 45, OP_DIV = 47, OP_SELECT = 58, OP_LESS = 60, OP_ASSIGN = 61,
  OP_GREATER = 62, OP_INDEX = 91, OP_DIV_ASSIGN = 128, OP_MUL_ASSIGN = 129, OP_SUB_ASSIGN = 130, OP_ADD_ASSIGN = 131,
  OP_EQUAL = 136, OP_NOT_EQUAL = 137, OP_GREATER_EQUAL = 138, OP_LESS_EQUAL = 139, OP_AND = 140, OP_OR = 141,
  OP_POST_DEC = 142, OP_POST_INC = 143, OP_PRE_DEC = 144, OP_PRE_INC = 145, OP_PLUS = 151, OP_MINUS = 152,
};
// Texture methods and the intrinsics that need lowering.
enum : u32 { METHOD_SAMPLE = 95, METHOD_SAMPLE_PROJ = 109 };
enum : u32 { INTRINSIC_ATAN = 10, INTRINSIC_CLAMP = 13, INTRINSIC_MUL = 48, INTRINSIC_SATURATE = 57 };

// How an intrinsic's result follows from its arguments.
enum Rule : u8 { SAME, SCALAR_RESULT, VECTOR3, BOOL_RESULT, LAST };
// One callable name. Two names may share a number, as fmod and mod share 29, so the table is
// searched by name and only the number goes into the token. args is the count the source must
// write, which for saturate is not the count emitted.
struct Intrinsic {
  const char* name;
  u32 number;  // in the package's intrinsic table
  u32 args;
  Rule rule;
};
// HLSL's names, and GLSL's where they differ.
const Intrinsic kIntrinsics[] = {
    {"abs", 2, 1, SAME},          {"acos", 3, 1, SAME},           {"all", 4, 1, BOOL_RESULT},
    {"any", 5, 1, BOOL_RESULT},   {"asin", 7, 1, SAME},           {"atan", 10, 1, SAME},
    {"atan2", 11, 2, SAME},       {"ceil", 12, 1, SAME},          {"clamp", 13, 3, SAME},
    {"cos", 15, 1, SAME},         {"cross", 17, 2, VECTOR3},      {"degrees", 21, 1, SAME},
    {"distance", 23, 2, SCALAR_RESULT}, {"dot", 24, 2, SCALAR_RESULT}, {"exp", 25, 1, SAME},
    {"exp2", 26, 1, SAME},        {"faceforward", 27, 3, SAME},   {"floor", 28, 1, SAME},
    {"fmod", 29, 2, SAME},        {"mod", 29, 2, SAME},           {"frac", 30, 1, SAME},
    {"fract", 30, 1, SAME},       {"length", 39, 1, SCALAR_RESULT}, {"lerp", 40, 3, SAME},
    {"mix", 40, 3, SAME},         {"log", 42, 1, SAME},           {"log2", 44, 1, SAME},
    {"max", 45, 2, SAME},         {"min", 46, 2, SAME},           {"mul", 48, 2, SAME},
    {"normalize", 50, 1, SAME},   {"pow", 51, 2, SAME},           {"radians", 52, 1, SAME},
    {"reflect", 53, 2, SAME},     {"refract", 54, 3, SAME},       {"rsqrt", 56, 1, SAME},
    {"inversesqrt", 56, 1, SAME}, {"saturate", 57, 1, SAME},      {"sign", 58, 1, SAME},
    {"sin", 59, 1, SAME},         {"smoothstep", 62, 3, LAST},    {"sqrt", 63, 1, SAME},
    {"step", 64, 2, LAST},        {"tan", 65, 1, SAME},
};

bool isFloatBase(u32 base) { return base == FLOAT || base == HALF || base == FIXED; }
bool isIntBase(u32 base) { return base == INT || base == UINT; }
// The class test leans on SCALAR, VECTOR and MATRIX being consecutive. Arrays are no values here:
// a float[4] must be indexed before arithmetic, a constructor or an intrinsic accepts it.
bool isValue(const FxCompiler::Type& t) { return t.cls >= SCALAR && t.cls <= MATRIX && t.elements <= 1; }
bool isNumeric(const FxCompiler::Type& t) { return isValue(t) && (isFloatBase(t.base) || isIntBase(t.base)); }
// float, half and fixed are all GLSL's float.
bool sameBase(u32 a, u32 b) { return a == b || (isFloatBase(a) && isFloatBase(b)) || (isIntBase(a) && isIntBase(b)); }
// Structures agree by object index, so two structures with the same members still do not mix.
// elements is part of the shape, which keeps float and float[2] apart.
bool sameShape(const FxCompiler::Type& a, const FxCompiler::Type& b) {
  return a.cls == b.cls && a.rows == b.rows && a.columns == b.columns && a.structure == b.structure &&
         a.elements == b.elements;
}
// Agreement without a conversion: float3 fits half3 and int fits uint, but int does not fit float,
// and bool fits only bool.
bool compatible(const FxCompiler::Type& a, const FxCompiler::Type& b) { return sameShape(a, b) && sameBase(a.base, b.base); }

FxCompiler::Type scalarType(u32 base) {
  FxCompiler::Type t;
  t.cls = SCALAR;
  t.base = base;
  return t;
}
// A count of 1 gives a plain scalar, so the selection v.x has type float and can be compared,
// while v.xy is a float2.
FxCompiler::Type vectorType(u32 base, u32 n) {
  FxCompiler::Type t = scalarType(base);
  if (n > 1) {
    t.cls = VECTOR;
    t.rows = n;
  }
  return t;
}
u32 components(const FxCompiler::Type& t) { return t.cls == MATRIX ? t.rows * t.columns : t.rows; }

std::string typeName(const FxCompiler::Type& t) {
  static const char* const kBase[] = {"?", "float", "half", "fixed", "bool", "int", "uint"};
  std::string s;
  switch (t.cls) {
    case VOID: s = "void"; break;
    case SCALAR: s = kBase[t.base < 7 ? t.base : 0]; break;
    case VECTOR: s = std::string(kBase[t.base < 7 ? t.base : 0]) + std::to_string(t.rows); break;
    case MATRIX: s = std::string(kBase[t.base < 7 ? t.base : 0]) + std::to_string(t.rows) + "x" + std::to_string(t.columns); break;
    case STRUCTURE: s = "a structure"; break;
    case TEXTURE: s = "a texture"; break;
    case SAMPLER: s = "a sampler state"; break;
    default: s = "nothing"; break;
  }
  if (t.elements > 1) s += "[" + std::to_string(t.elements) + "]";
  return s;
}

// Copies the bits, not the value: 1.0 becomes 0x3F800000. Constants travel as 32-bit words, and
// asFloat() turns such a word back.
u32 floatBits(f32 v) {
  u32 b;
  std::memcpy(&b, &v, 4);
  return b;
}
f32 asFloat(u32 bits) {
  f32 v;
  std::memcpy(&v, &bits, 4);
  return v;
}

// The next multiple of four floats, which is one register: 5 gives 8, and 8 stays 8.
u32 roundUp4(u32 n) { return (n + 3) & ~3u; }

}  // namespace

// label takes no part, so two [static] ifs that test the same float in the same way compare equal
// although their labels differ. techniqueSet() relies on that to merge them.
bool FxCompiler::Condition::operator<(const Condition& o) const {
  return std::tie(buffer, offset, operation, asFloat, constant) <
         std::tie(o.buffer, o.offset, o.operation, o.asFloat, o.constant);
}

// ------------------------------------------------------------------ entry points

bool FxCompiler::compileFile(const std::string& path, MfxBuilder* b, std::string* error) {
  // The lexer and decls have to outlive compile(): the compiler keeps a pointer to the lexer for
  // the places in its messages, and each Object points back at its FxDecl. The temporary
  // FxCompiler starts every file with empty tables.
  FxLexer lexer;
  if (!lexer.readFile(path, error)) return false;
  std::vector<FxDecl> decls;
  if (!FxParser(lexer).parse(&decls, error)) return false;
  return FxCompiler().compile(lexer, decls, b, error);
}

bool FxCompiler::compileText(const std::string& name, const std::string& text, MfxBuilder* b, std::string* error,
                             const std::string& directory) {
  FxLexer lexer;
  if (!lexer.readText(name, text, directory, error)) return false;
  std::vector<FxDecl> decls;
  if (!FxParser(lexer).parse(&decls, error)) return false;
  return FxCompiler().compile(lexer, decls, b, error);
}

// Keeps the first message only; whatever is reported while unwinding is dropped. The token index
// is clamped to the last token, so a fault at the end of the text still gets a place. The result
// is false in every case, so callers can return it directly or follow it with bad() where a Value
// is wanted.
bool FxCompiler::fail(u32 token, const std::string& message) {
  if (!mFailed) {
    mFailed = true;
    const auto& tokens = mpLexer->tokens();
    mError = mpLexer->where(tokens[std::min<size_t>(token, tokens.size() - 1)]) + ": " + message;
  }
  return false;
}

FxCompiler::Value FxCompiler::bad() {
  Value v;
  v.ok = false;
  return v;
}

// mObjects, mByIndex and mBufferMembers are not emptied here, so one compiler object is good for
// one compile. error is written on failure and must point at a string then.
bool FxCompiler::compile(const FxLexer& lexer, const std::vector<FxDecl>& decls, MfxBuilder* b, std::string* error) {
  mpLexer = &lexer;
  mpBuilder = b;
  mFailed = false;
  // Every declaration is one object, numbered in the order written.
  for (const FxDecl& d : decls) {
    if (mObjects.count(d.name)) {
      fail(d.token, "'" + d.name + "' is declared twice");
      break;
    }
    Object o;
    o.kind = d.kind;
    // Indexes start at 1, so the object of an index is mByIndex[index - 1], and 0 is left to mean
    // no object.
    o.index = u32(mByIndex.size() + 1);
    o.decl = &d;
    auto& placed = mObjects[d.name] = std::move(o);
    // mByIndex points at the map's own entries, so no object may be erased, and the map must be of
    // a kind whose entries stay put as it grows.
    mByIndex.push_back(&placed);
  }
  // Buffers and structures first: their layouts are what functions read.
  for (const FxDecl& d : decls) {
    // This separate pass lets a function use a buffer or structure written below it, while
    // functions are known only from the point where the next loop compiles them.
    if (mFailed) break;
    Object& o = mObjects[d.name];
    if (d.kind == FxDecl::BUFFER) buffer(d, &o);
    if (d.kind == FxDecl::STRUCTURE) layoutMembers(d, &o, false);
  }
  u32 programs = 0;
  for (const FxDecl& d : decls) {
    if (mFailed) break;
    const Object& o = mObjects[d.name];
    u32 added = 0;
    switch (d.kind) {
      case FxDecl::BUFFER:
      case FxDecl::STRUCTURE: {
        std::vector<MfxMember> records;
        for (const Member& m : o.members) records.push_back(memberRecord(m.name, m.type, m.offset, m.semantic, m.semanticIndex));
        added = d.kind == FxDecl::BUFFER ? b->addConstantBuffer(d.name, o.size, std::move(records), o.defaults)
                                         : b->addStructure(d.name, std::move(records));
        break;
      }
      case FxDecl::TEXTURE_2D: added = b->addTexture(d.name, 1); break;
      case FxDecl::TEXTURE_CUBE: added = b->addTexture(d.name, 2); break;
      case FxDecl::SAMPLER: {
        std::array<u8, 32> descriptor{};
        if (!sampler(d, &descriptor)) break;
        added = b->addSampler(d.name, descriptor);
        break;
      }
      case FxDecl::LAYOUT: {
        std::vector<MfxElement> elements;
        if (!layout(d, &elements)) break;
        added = b->addInputLayout(d.name, std::move(elements));
        break;
      }
      case FxDecl::FUNCTION: {
        // The entry is made before the body is compiled, so a recursive call finds it; call()
        // recognises that case by comparing the entry with mpFunction, and refuses it.
        Function& f = mFunctions[o.index];
        if (!function(d, &f)) break;
        added = b->addFunction(f.f);
        break;
      }
      case FxDecl::TECHNIQUE: {
        std::vector<MfxTechnique> techniques;
        if (!techniqueSet(d, &techniques)) break;
        // Programs are numbered across all the technique sets of the package, not from 0 in each:
        // two sets of two passes get 0, 1 and 2, 3.
        for (MfxTechnique& t : techniques) t.programIndex = programs++;
        added = b->addTechniqueSet(d.name, std::move(techniques));
        break;
      }
    }
    // Tokens and dependencies already hold o.index, so the builder has to hand out the same
    // numbers: one object per declaration, in order, from 1.
    if (!mFailed && added != o.index) fail(d.token, "the builder numbered '" + d.name + "' differently");
  }
  // Every object's default goes into each draw context.
  if (!mFailed && !mByIndex.empty()) b->setDefaultRange(1, u32(mByIndex.size()));
  if (mFailed) *error = mError;
  return !mFailed;
}

// ------------------------------------------------------------------ types and layouts

bool FxCompiler::typeOf(const std::string& name, u32 token, Type* t) {
  *t = Type{};
  if (name == "void") {
    t->cls = VOID;
    t->base = 9;
    return true;
  }
  auto found = mObjects.find(name);
  if (found != mObjects.end() && found->second.kind == FxDecl::STRUCTURE) {
    t->cls = STRUCTURE;
    t->structure = found->second.index;
    return true;
  }
  if (!FxParser::isValueType(name)) return fail(token, "'" + name + "' is not a type");
  static const std::pair<const char*, u32> kBases[] = {{"float", FLOAT}, {"half", HALF}, {"fixed", FIXED},
                                                       {"int", INT},     {"uint", UINT}, {"bool", BOOL}};
  std::string rest;
  for (const auto& [prefix, base] : kBases)
    if (name.compare(0, std::strlen(prefix), prefix) == 0) {
      t->base = base;
      rest = name.substr(std::strlen(prefix));
    }
  t->cls = SCALAR;
  // What follows the base name decides the class: nothing or "1" leaves a scalar, "3" makes a
  // vector of 3 rows, and "4x4" a matrix read from its first and third characters.
  if (rest.size() == 1 && rest[0] > '1') {
    t->cls = VECTOR;
    t->rows = u32(rest[0] - '0');
  } else if (rest.size() == 3) {
    t->cls = MATRIX;
    t->rows = u32(rest[0] - '0');
    t->columns = u32(rest[2] - '0');
    // GLSL ES 1.00 has square matrices only.
    if (t->rows != t->columns || t->rows < 2 || !isFloatBase(t->base))
      return fail(token, "'" + name + "': only square float matrices have a GLSL ES form");
  }
  return true;
}

// Floats taken by one value of a type in a buffer; an array's elements each
// start a register.
u32 FxCompiler::sizeOf(const Type& t) const {
  // A matrix takes a full register for each row, so float3x3 is 12 floats; float[3] is 3 * 4 = 12
  // as well, its last element padded like the others. A structure's size is right only after
  // layoutMembers() has run for it.
  u32 one = 0;
  switch (t.cls) {
    case SCALAR: one = 1; break;
    case VECTOR: one = t.rows; break;
    case MATRIX: one = t.rows * 4; break;
    case STRUCTURE: one = t.structure && t.structure <= mByIndex.size() ? mByIndex[t.structure - 1]->size : 0; break;
    default: break;
  }
  return t.elements > 1 ? t.elements * roundUp4(one) : one;
}

// Trailing digits are the index: "TEXCOORD3" gives "TEXCOORD" and 3, while "SV_Position" keeps its
// whole name and gets index 0.
void FxCompiler::splitSemantic(const std::string& s, std::string* name, u32* index) {
  size_t digits = s.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(s[digits - 1]))) --digits;
  *name = s.substr(0, digits);
  *index = digits < s.size() ? u32(std::stoul(s.substr(digits))) : 0;
}

MfxMember FxCompiler::memberRecord(const std::string& name, const Type& t, u32 offset, const std::string& semantic,
                                   u32 semanticIndex) const {
  MfxMember m;
  if (t.cls == STRUCTURE) {
    m = mfx::structure(name, t.structure, sizeOf(t));
  } else if (t.cls == VOID) {
    m = mfx::voidResult();
  } else {
    m = mfx::value(name, t.cls, t.base, t.rows, t.columns);
    m.sizeInFloats = sizeOf(t);
  }
  m.name = name;
  m.name2 = semantic;
  m.semanticIndex = semanticIndex;
  m.elements = t.elements;
  m.floatOffset = offset;
  return m;
}

// HLSL's packing: a scalar or vector shares a register with what comes
// before it when it fits; arrays, matrices and structures start a register
// and what follows them starts the next one.
bool FxCompiler::layoutMembers(const FxDecl& d, Object* o, bool buffer) {
  // For float a; float2 b; float2 c; float m[2]; the offsets are 0, 1, 4 and 8: c would need
  // floats 3 and 4 and so moves to the next register, and m starts a register at 8. m takes two
  // registers, so the size is 16.
  u32 cursor = 0;
  std::set<std::string> names;
  for (const FxVariable& v : d.members) {
    Member m;
    m.name = v.name;
    if (!names.insert(v.name).second) return fail(v.token, "'" + v.name + "' is declared twice in '" + d.name + "'");
    if (!typeOf(v.type.name, v.type.token, &m.type)) return false;
    if (m.type.cls == VOID) return fail(v.token, "a member cannot be void");
    if (m.type.cls == STRUCTURE)
      return fail(v.token, std::string(buffer ? "a buffer" : "a structure") + " holds values, not structures");
    m.type.elements = v.arraySize ? v.arraySize : 1;
    if (!v.semantic.empty()) splitSemantic(v.semantic, &m.semantic, &m.semanticIndex);
    const bool whole = m.type.elements > 1 || m.type.cls == MATRIX || m.type.cls == STRUCTURE;
    m.size = sizeOf(m.type);
    if (whole || (cursor % 4) + m.size > 4) cursor = roundUp4(cursor);
    m.offset = cursor;
    cursor += m.size;
    if (whole) cursor = roundUp4(cursor);
    if (cursor > 1023) return fail(v.token, "'" + d.name + "' is larger than 1,023 floats");
    o->members.push_back(std::move(m));
  }
  o->size = roundUp4(cursor);
  return true;
}

// Functions use the members without the buffer's name, so a member name may stand in one buffer
// only. Members without a default stay zero.
bool FxCompiler::buffer(const FxDecl& d, Object* o) {
  if (!layoutMembers(d, o, true)) return false;
  o->defaults.assign(o->size, 0.0f);
  for (size_t i = 0; i < d.members.size(); ++i) {
    const Member& m = o->members[i];
    if (mBufferMembers.count(m.name)) return fail(d.members[i].token, "the member '" + m.name + "' is in two buffers");
    mBufferMembers[m.name] = BufferMember{o->index, u32(i)};
    if (!d.members[i].init) continue;
    std::vector<f32> values;
    if (!defaultValue(*d.members[i].init, m.type, &values)) return false;
    for (size_t k = 0; k < values.size() && m.offset + k < o->defaults.size(); ++k) o->defaults[m.offset + k] = values[k];
  }
  return true;
}

// A default as the buffer holds it: rows four floats apart, each element in
// its own registers, integers and booleans as 32-bit integers.
bool FxCompiler::defaultValue(const FxExpr& e, const Type& t, std::vector<f32>* out) {
  Type one = t;
  one.elements = 1;
  const u32 stride = roundUp4(sizeOf(one));
  if (t.elements > 1) {
    if (e.kind != FxExpr::LIST) return fail(e.token, "an array's default is a brace list");
    if (e.args.size() > t.elements) return fail(e.token, "more defaults than elements");
    // float a[3] = {1, 2} fills 12 floats: 1 at 0, 2 at 4 and zeros elsewhere, the third element
    // included. Each element runs through this function again as a single value.
    out->assign(size_t(t.elements) * stride, 0.0f);
    for (size_t i = 0; i < e.args.size(); ++i) {
      std::vector<f32> v;
      if (!defaultValue(*e.args[i], one, &v)) return false;
      std::copy(v.begin(), v.end(), out->begin() + i * stride);
    }
    return true;
  }
  // The numbers written, flattened.
  std::vector<f64> numbers;
  std::vector<const FxExpr*> pending{&e};
  const FxExpr* constructor = nullptr;
  // Only the outermost constructor is opened; its arguments must be signed numbers or booleans, so
  // float4(float3(0, 0, 0), 1) is refused as a default.
  if (e.kind == FxExpr::CALL && FxParser::isValueType(e.text)) {
    constructor = &e;
    pending.clear();
    for (const auto& a : e.args) pending.push_back(a.get());
  }
  for (const FxExpr* p : pending) {
    bool negative = false;
    while (p->kind == FxExpr::UNARY && (p->text == "-" || p->text == "+") && p->args.size() == 1) {
      negative ^= p->text == "-";
      p = p->args[0].get();
    }
    if (p->kind == FxExpr::INT || p->kind == FxExpr::FLOAT)
      numbers.push_back((negative ? -1.0 : 1.0) * std::strtod(p->text.c_str(), nullptr));
    else if (p->kind == FxExpr::BOOL)
      numbers.push_back(p->text == "true" ? 1.0 : 0.0);
    else
      return fail(p->token, "a default is made of numbers");
  }
  if (constructor) {
    Type made;
    if (!typeOf(constructor->text, constructor->token, &made)) return false;
    // The base is not compared, so int2(1, 2) may be the default of a float2; the numbers are
    // stored by the member's own base.
    if (made.cls != t.cls || made.rows != t.rows || made.columns != t.columns)
      return fail(e.token, "a " + typeName(made) + " default for a " + typeName(t));
  }
  const u32 n = components(t);
  // For a float4x4 the default 1 therefore means sixteen ones, not the identity matrix.
  if (numbers.size() == 1 && n > 1) numbers.assign(n, numbers[0]);  // a scalar fills every component
  if (numbers.size() != n) return fail(e.token, "a " + typeName(t) + " default wants " + std::to_string(n) + " values");
  out->assign(t.cls == MATRIX ? t.rows * 4 : n, 0.0f);
  for (u32 k = 0; k < n; ++k) {
    // A matrix row takes four floats whatever its width: in a float3x3, number 4 goes to (4 / 3) *
    // 4 + 4 % 3 = 5, and floats 3, 7 and 11 stay zero.
    const u32 at = t.cls == MATRIX ? (k / t.columns) * 4 + k % t.columns : k;
    if (isFloatBase(t.base)) {
      (*out)[at] = f32(numbers[k]);
    } else {
      // The integer's bits are put in the float's place, not its value; techniqueSet() reads them
      // back the same way.
      const s32 i = s32(std::lround(numbers[k]));
      std::memcpy(&(*out)[at], &i, 4);
    }
  }
  return true;
}

// Packs the settings into one word: the filter in bits 0-7, AddressU, AddressV and AddressW in
// three bits each from 8, 11 and 14, and MaxAnisotropy in five bits from 17. A name's position in
// its table is the stored value, so the tables must keep their order. MIN_MAG_MIP_LINEAR (7) with
// AddressU CLAMP (2) gives 0x207. A key given twice keeps its last value.
bool FxCompiler::sampler(const FxDecl& d, std::array<u8, 32>* descriptor) {
  static const char* const kFilters[] = {"MIN_MAG_MIP_POINT",
                                         "MIN_MAG_POINT_MIP_LINEAR",
                                         "MIN_POINT_MAG_LINEAR_MIP_POINT",
                                         "MIN_POINT_MAG_MIP_LINEAR",
                                         "MIN_LINEAR_MAG_MIP_POINT",
                                         "MIN_LINEAR_MAG_POINT_MIP_LINEAR",
                                         "MIN_MAG_LINEAR_MIP_POINT",
                                         "MIN_MAG_MIP_LINEAR",
                                         "ANISOTROPIC"};
  static const char* const kAddress[] = {"WRAP", "MIRROR", "CLAMP", "BORDER", "MIRROR_ONCE"};
  u32 word = 0;
  for (const FxSetting& s : d.settings) {
    auto pick = [&](const char* const* names, u32 count, u32* out) {
      for (u32 i = 0; i < count; ++i)
        if (s.value == names[i]) return (*out = i), true;
      return fail(s.token, "'" + s.value + "' is not a value of " + s.key);
    };
    u32 v = 0;
    if (s.key == "Filter") {
      if (!pick(kFilters, 9, &v)) return false;
      word = (word & ~0xffu) | v;
    } else if (s.key == "AddressU" || s.key == "AddressV" || s.key == "AddressW") {
      if (!pick(kAddress, 5, &v)) return false;
      const u32 shift = 8 + 3 * u32(s.key.back() - 'U');
      word = (word & ~(7u << shift)) | (v << shift);
    } else if (s.key == "MaxAnisotropy") {
      v = u32(std::strtoul(s.value.c_str(), nullptr, 10));
      if (v < 1 || v > 16) return fail(s.token, "MaxAnisotropy runs from 1 to 16");
      word = (word & ~(0x1fu << 17)) | (v << 17);
    } else {
      return fail(s.token, "a sampler state sets Filter, AddressU, AddressV, AddressW or MaxAnisotropy");
    }
  }
  // Only the first four bytes are written, in the machine's byte order; the others stay as the
  // caller set them, which is zero.
  std::memcpy(descriptor->data(), &word, 4);
  return true;
}

// Elements are packed without gaps in the order written: a float3 POSITION and a ubyte4n COLOR
// land at 0 and 12. The format is the setting's key and the semantic its value.
bool FxCompiler::layout(const FxDecl& d, std::vector<MfxElement>* elements) {
  struct Format {
    const char* name;
    u32 type, components, bytes;
  };
  static const Format kFormats[] = {
      {"float1", 1, 1, 4},    {"float", 1, 1, 4},     {"float2", 1, 2, 8},    {"float3", 1, 3, 12},
      {"float4", 1, 4, 16},   {"short2", 2, 2, 4},    {"short4", 2, 4, 8},    {"ushort2", 4, 2, 4},
      {"ushort4", 4, 4, 8},   {"short2n", 5, 2, 4},   {"short4n", 5, 4, 8},   {"ushort2n", 6, 2, 4},
      {"ushort4n", 6, 4, 8},  {"byte4", 7, 4, 4},     {"ubyte4", 8, 4, 4},    {"byte4n", 9, 4, 4},
      {"ubyte4n", 10, 4, 4},  {"color", 11, 1, 4},
  };
  u32 offset = 0;
  for (const FxSetting& s : d.settings) {
    const Format* f = nullptr;
    for (const Format& k : kFormats)
      if (s.key == k.name) f = &k;
    if (!f) return fail(s.token, "'" + s.key + "' is not an element format");
    MfxElement e;
    splitSemantic(s.value, &e.semantic, &e.index);
    e.type = f->type;
    e.components = f->components;
    e.offset = offset;
    offset += f->bytes;
    if (offset > 255) return fail(s.token, "a vertex is longer than 255 bytes");
    elements->push_back(e);
  }
  return true;
}

// ------------------------------------------------------------------ functions

u32 FxCompiler::addVariable(const std::string& name, const Type& t, u32 token, bool* ok) {
  // Only names from the innermost scope's start on are compared, so an inner block may declare an
  // outer name anew, while a second one in the same scope is refused.
  for (size_t i = mScopes.empty() ? 0 : mScopes.back(); i < mVisible.size(); ++i)
    if (mVariables[mVisible[i]].name == name) {
      *ok = fail(token, "'" + name + "' is declared twice");
      return 0;
    }
  const u32 index = u32(mVariables.size());
  // The position in mVariables is the number the tokens carry, parameters first. Entries stay
  // after their block ends, while mVisible shrinks, so each local keeps a number of its own.
  mVariables.push_back(Variable{name, t, index});
  mVisible.push_back(index);
  if (t.cls == STRUCTURE) depend(t.structure);
  return index;
}

// Searched from the newest name back, so an inner declaration wins over an outer one. Do not hold
// the pointer across an addVariable(), which adds to the list it points into.
const FxCompiler::Variable* FxCompiler::findVariable(const std::string& name) const {
  for (size_t i = mVisible.size(); i-- > 0;)
    if (mVariables[mVisible[i]].name == name) return &mVariables[mVisible[i]];
  return nullptr;
}

void FxCompiler::depend(u32 index) {
  auto& deps = mpFunction->f.dependencies;
  if (std::find(deps.begin(), deps.end(), index) == deps.end()) deps.push_back(index);
}

// Constants are shared by their bits, whatever their type: 1.0 and the int 1065353216 share a
// word, while 0.0 and -0.0 get two.
u32 FxCompiler::pool(u32 word) {
  auto& p = mpFunction->f.pool;
  for (size_t i = 0; i < p.size(); ++i)
    if (p[i] == word) return u32(i);
  p.push_back(word);
  return u32(p.size() - 1);
}

// Parameters get the first variable numbers and the body's variables the next; the locals are
// copied out last, when all are known. A failing return leaves mpFunction set, but compile() then
// stops before another function starts.
bool FxCompiler::function(const FxDecl& d, Function* out) {
  mpFunction = out;
  mVariables.clear();
  mVisible.clear();
  mScopes.assign(1, 0);
  MfxFunction& f = out->f;
  f.name = d.name;
  bool ok = true;
  for (const FxVariable& p : d.members) {
    Type t;
    if (!typeOf(p.type.name, p.type.token, &t)) return false;
    if (t.cls == VOID) return fail(p.token, "a parameter cannot be void");
    if (p.arraySize) return fail(p.token, "a parameter cannot be an array");
    std::string semantic;
    u32 index = 0;
    if (!p.semantic.empty()) splitSemantic(p.semantic, &semantic, &index);
    f.inputs.push_back(memberRecord(p.name, t, 0, semantic, index));
    out->params.push_back(t);
    addVariable(p.name, t, p.token, &ok);
    if (!ok) return false;
  }
  if (!typeOf(d.result.name, d.result.token, &out->result)) return false;
  std::string semantic;
  u32 semanticIndex = 0;
  if (!d.semantic.empty()) splitSemantic(d.semantic, &semantic, &semanticIndex);
  f.result = memberRecord("", out->result, 0, semantic, semanticIndex);
  if (out->result.cls == STRUCTURE) {
    depend(out->result.structure);
    // SV_Position may stand on a member of the returned structure or on the function itself;
    // techniqueSet() asks for this flag in a vertex shader.
    for (const Member& m : mByIndex[out->result.structure - 1]->members) out->positionResult |= m.semantic == "SV_Position";
  } else {
    out->positionResult = semantic == "SV_Position";
  }
  // The body's outermost block shares the parameters' scope, as in GLSL.
  std::vector<MfxNode> statements;
  // The statements are walked here rather than through the BLOCK case, which would open a second
  // scope and let a local take a parameter's name.
  for (const auto& child : d.body->body) {
    if (child->kind == FxStmt::EMPTY) continue;
    statements.push_back(statement(*child, &ok));
    if (!ok || mFailed) return false;
  }
  f.body = mfx::block(std::move(statements));
  for (size_t i = d.members.size(); i < mVariables.size(); ++i)
    f.locals.push_back(memberRecord(mVariables[i].name, mVariables[i].type, 0, "", 0));
  mpFunction = nullptr;
  return true;
}

// The initial value is converted to the declared type, so float x = 1 stores 1.0, while float3 v =
// 1 is refused. A failing path clears *ok, and the node returned with it means nothing.
MfxNode FxCompiler::declare(const FxStmt& s, bool* ok) {
  Type t;
  if (!typeOf(s.type.name, s.type.token, &t)) return (*ok = false), mfx::none();
  if (t.cls == VOID) return (*ok = fail(s.token, "a variable cannot be void")), mfx::none();
  t.elements = s.arraySize ? s.arraySize : 1;
  if (s.arraySize && s.expr) return (*ok = fail(s.token, "a local array takes its values one by one")), mfx::none();
  MfxNode init = mfx::none();
  if (s.expr) {
    Value v = expression(*s.expr);
    if (!v.ok || !convert(&v, t, s.expr->token)) return (*ok = false), mfx::none();
    init = mfx::expr(v.tokens);
  }
  // Declared after its initial value: "float x = x;" reads an outer x.
  const u32 index = addVariable(s.name, t, s.token, ok);
  return mfx::declare(index, std::move(init));
}

// Compiles one statement and those nested in it. *ok is cleared on a fault and never set back to
// true here, so the caller sets it once and checks it after each child.
MfxNode FxCompiler::statement(const FxStmt& s, bool* ok) {
  auto test = [&](const FxExpr& e, std::string label = "") {
    Value v = expression(e);
    if (!v.ok) return (*ok = false), mfx::none();
    // No number turns into a bool by itself: if (count) with an int is refused, and count != 0 has
    // to be written.
    if (v.type.cls != SCALAR || v.type.base != BOOL)
      return (*ok = fail(e.token, "a condition is a bool, not " + typeName(v.type))), mfx::none();
    return mfx::expr(v.tokens, label);
  };
  if (mFailed) return (*ok = false), mfx::none();
  switch (s.kind) {
    case FxStmt::BLOCK: {
      mScopes.push_back(mVisible.size());
      std::vector<MfxNode> children;
      for (const auto& child : s.body) {
        if (child->kind == FxStmt::EMPTY) continue;
        children.push_back(statement(*child, ok));
        if (!*ok) break;
      }
      // Closing a block takes its names out of sight but keeps its variables, which are still
      // listed among the function's locals.
      mVisible.resize(mScopes.back());
      mScopes.pop_back();
      return mfx::block(std::move(children));
    }
    case FxStmt::DECLARE: return declare(s, ok);
    case FxStmt::EXPRESSION: {
      Value v = expression(*s.expr);
      if (!v.ok) return (*ok = false), mfx::none();
      return mfx::expr(v.tokens);
    }
    case FxStmt::IF: {
      std::string label;
      if (s.isStatic) {
        // The test is read twice: condition() takes it apart for the variant table, and test()
        // below compiles it like any other. The label joins the two, so that a table entry can
        // name its expression. mLabels runs on through the whole compile, so no two of its labels
        // are alike.
        Condition c;
        if (!condition(*s.expr, &c)) return (*ok = false), mfx::none();
        c.label = label = "static" + std::to_string(mLabels++);
        mpFunction->conditions.push_back(c);
      }
      MfxNode cond = test(*s.expr, label);
      if (!*ok) return mfx::none();
      MfxNode then = statement(*s.body[0], ok);
      MfxNode otherwise = s.body.size() > 1 ? statement(*s.body[1], ok) : mfx::none();
      return mfx::if_(std::move(cond), std::move(then), std::move(otherwise));
    }
    case FxStmt::FOR: {
      // The scope opens before the initial statements, which are body[1] and up, so the loop's
      // variable is seen by the test, the steps and the body[0] compiled after them, and is gone
      // afterwards.
      mScopes.push_back(mVisible.size());
      std::vector<MfxNode> inits, steps;
      for (size_t i = 1; i < s.body.size() && *ok; ++i) inits.push_back(statement(*s.body[i], ok));
      MfxNode cond = s.expr ? test(*s.expr) : mfx::none();
      for (const auto& step : s.steps) {
        if (!*ok) break;
        Value v = expression(*step);
        if (!v.ok) *ok = false;
        steps.push_back(mfx::expr(v.tokens));
      }
      MfxNode body = *ok ? statement(*s.body[0], ok) : mfx::none();
      mVisible.resize(mScopes.back());
      mScopes.pop_back();
      return mfx::for_(std::move(inits), std::move(cond), std::move(steps), std::move(body));
    }
    case FxStmt::WHILE: {
      MfxNode cond = test(*s.expr);
      MfxNode body = *ok ? statement(*s.body[0], ok) : mfx::none();
      return mfx::while_(std::move(cond), std::move(body));
    }
    case FxStmt::DO: {
      // The body goes first, as in the source. A block body has closed its scope by the time the
      // test is compiled, so the test cannot read variables declared inside it.
      MfxNode body = statement(*s.body[0], ok);
      MfxNode cond = *ok ? test(*s.expr) : mfx::none();
      return mfx::do_(std::move(body), std::move(cond));
    }
    case FxStmt::RETURN: {
      const Type& result = mpFunction->result;
      if (!s.expr) {
        if (result.cls != VOID) return (*ok = fail(s.token, "the function returns a value")), mfx::none();
        return mfx::return_(mfx::none());
      }
      if (result.cls == VOID) return (*ok = fail(s.token, "a void function returns nothing")), mfx::none();
      Value v = expression(*s.expr);
      if (!v.ok || !convert(&v, result, s.expr->token)) return (*ok = false), mfx::none();
      return mfx::return_(mfx::expr(v.tokens));
    }
    case FxStmt::BREAK: return mfx::leaf(LEAF_BREAK);
    case FxStmt::CONTINUE: return mfx::leaf(LEAF_CONTINUE);
    case FxStmt::DISCARD: return mfx::leaf(LEAF_DISCARD);
    case FxStmt::EMPTY: return mfx::leaf(LEAF_NONE);
  }
  return mfx::none();
}

// ------------------------------------------------------------------ expressions

FxCompiler::Value FxCompiler::numberToken(f64 v, u32 base) {
  // The number is kept beside its token, so that unary() can negate it and convert() can make the
  // token anew as a float. intLiteral marks ints and not bools. A remade token looks up its own
  // word in the pool, and the old word stays there.
  Value out;
  out.type = scalarType(base);
  out.literal = true;
  out.number = v;
  u32 word;
  if (isFloatBase(base)) {
    word = floatBits(f32(v));
  } else if (base == BOOL) {
    word = v != 0.0 ? 1 : 0;
  } else {
    const s32 i = s32(v);
    std::memcpy(&word, &i, 4);
    out.intLiteral = true;
  }
  out.tokens = {mfx::lit(SCALAR, base, 1, 1, pool(word))};
  return out;
}

FxCompiler::Value FxCompiler::literal(const FxExpr& e) {
  if (e.kind == FxExpr::BOOL) return numberToken(e.text == "true" ? 1 : 0, BOOL);
  const f64 v = std::strtod(e.text.c_str(), nullptr);
  if (e.kind == FxExpr::INT && std::fabs(v) > 2147483647.0) return fail(e.token, "the number is too large"), bad();
  return numberToken(v, e.kind == FxExpr::INT ? INT : FLOAT);
}

// A value as the wanted type: an integer literal becomes a float one where a
// float is wanted; otherwise the types must agree (GLSL ES converts nothing
// by itself).
bool FxCompiler::convert(Value* v, const Type& to, u32 token) {
  // Only a lone literal changes: in float x = 1 / 2 the quotient is no literal any more, so it
  // stays an int and is refused. The target must be a scalar, so binary() and assign() pass
  // scalarType() of the other side's base when that side may be a vector.
  if (v->intLiteral && to.cls == SCALAR && isFloatBase(to.base)) {
    *v = numberToken(v->number, to.base);
    return true;
  }
  if (compatible(v->type, to)) return true;
  return fail(token, typeName(v->type) + " where " + typeName(to) + " is wanted");
}

// Each form of expression yields its operands' tokens first and its own operator or call last.
// After a first failure nothing more is compiled, which keeps values without a known type from
// reaching the type rules.
FxCompiler::Value FxCompiler::expression(const FxExpr& e) {
  if (mFailed) return bad();
  switch (e.kind) {
    case FxExpr::NAME: return name(e);
    case FxExpr::INT:
    case FxExpr::FLOAT:
    case FxExpr::BOOL: return literal(e);
    case FxExpr::CALL: return call(e);
    case FxExpr::METHOD: return method(e);
    case FxExpr::MEMBER: return member(e);
    case FxExpr::INDEX: return index(e);
    case FxExpr::UNARY:
    case FxExpr::POSTFIX: return unary(e);
    case FxExpr::BINARY: return binary(e);
    case FxExpr::ASSIGN: return assign(e);
    case FxExpr::TERNARY: {
      Value c = expression(*e.args[0]), a = expression(*e.args[1]), b = expression(*e.args[2]);
      if (!c.ok || !a.ok || !b.ok) return bad();
      if (c.type.cls != SCALAR || c.type.base != BOOL) return fail(e.token, "a condition is a bool"), bad();
      if (a.intLiteral && isFloatBase(b.type.base)) convert(&a, b.type, e.token);
      if (b.intLiteral && isFloatBase(a.type.base)) convert(&b, a.type, e.token);
      if (!compatible(a.type, b.type)) return fail(e.token, "both sides of ?: have one type"), bad();
      Value v;
      v.type = a.type;
      v.tokens = c.tokens;
      v.tokens.insert(v.tokens.end(), a.tokens.begin(), a.tokens.end());
      v.tokens.insert(v.tokens.end(), b.tokens.begin(), b.tokens.end());
      v.tokens.push_back(mfx::op(OP_SELECT));
      return v;
    }
    case FxExpr::LIST: return fail(e.token, "a brace list is only a buffer member's default"), bad();
  }
  return bad();
}

// Looks among variables, then buffer members, then objects, so a local hides a buffer member of
// the same name. A buffer member's token holds its position among the members, not its float
// offset. What lies outside the function is noted with depend().
FxCompiler::Value FxCompiler::name(const FxExpr& e) {
  Value v;
  if (const Variable* var = findVariable(e.text)) {
    v.type = var->type;
    v.tokens = {mfx::var(var->index)};
    return v;
  }
  auto member = mBufferMembers.find(e.text);
  if (member != mBufferMembers.end()) {
    const Object* buffer = mByIndex[member->second.buffer - 1];
    v.type = buffer->members[member->second.member].type;
    v.tokens = {mfx::obj(buffer->index, member->second.member)};
    depend(buffer->index);
    return v;
  }
  auto object = mObjects.find(e.text);
  if (object != mObjects.end()) {
    const Object& o = object->second;
    if (o.kind == FxDecl::TEXTURE_2D || o.kind == FxDecl::TEXTURE_CUBE) {
      v.type.cls = TEXTURE;
      v.type.textureType = o.kind == FxDecl::TEXTURE_2D ? 1 : 2;
    } else if (o.kind == FxDecl::SAMPLER) {
      v.type.cls = SAMPLER;
    } else {
      return fail(e.token, "'" + e.text + "' is not a value"), bad();
    }
    v.tokens = {mfx::obj(o.index)};
    depend(o.index);
    return v;
  }
  return fail(e.token, "'" + e.text + "' is not declared"), bad();
}

// A name is tried as a built-in type, then as a declared object and last as an intrinsic, so a
// function written in the source takes the place of an intrinsic with its name.
FxCompiler::Value FxCompiler::call(const FxExpr& e) {
  std::vector<Value> args;
  for (const auto& a : e.args) {
    args.push_back(expression(*a));
    if (!args.back().ok) return bad();
  }
  auto join = [&](Value* v) {
    for (const Value& a : args) v->tokens.insert(v->tokens.end(), a.tokens.begin(), a.tokens.end());
  };
  // A type: the constructor of a value.
  if (FxParser::isValueType(e.text)) {
    Type t;
    if (!typeOf(e.text, e.token, &t)) return bad();
    if (t.cls == MATRIX) return fail(e.token, "matrices come from buffers: GLSL ES reads a constructor's values by column"), bad();
    u32 n = 0;
    for (size_t i = 0; i < args.size(); ++i) {
      if (!isNumeric(args[i].type) && !(isValue(args[i].type) && args[i].type.base == BOOL))
        return fail(e.args[i]->token, "a constructor takes values, not " + typeName(args[i].type)), bad();
      if (args[i].intLiteral && isFloatBase(t.base)) convert(&args[i], scalarType(t.base), e.args[i]->token);
      n += components(args[i].type);
    }
    // A single argument may differ in count: a scalar fills every component, and a longer vector
    // is cut, as in float3(v4). Otherwise the counts must add up: float4(v3, 1) has 3 + 1, while
    // float4(v3) is refused.
    const bool single = args.size() == 1 && (args[0].type.cls == SCALAR || components(args[0].type) >= components(t));
    if (!single && n != components(t))
      return fail(e.token, e.text + " takes " + std::to_string(components(t)) + " components, not " + std::to_string(n)), bad();
    Value v;
    v.type = t;
    join(&v);
    v.tokens.push_back(mfx::construct(u32(args.size()), t.cls, t.base, t.rows, t.columns));
    return v;
  }
  auto object = mObjects.find(e.text);
  // intrinsic() compiles the arguments again from e.args. The second pass adds nothing to the
  // function, since pool(), depend() and the call list each hold an entry once.
  if (object == mObjects.end()) return intrinsic(e, e.text);
  const Object& o = object->second;
  if (o.kind == FxDecl::STRUCTURE) {
    if (args.size() != o.members.size())
      return fail(e.token, "'" + e.text + "' has " + std::to_string(o.members.size()) + " members"), bad();
    for (size_t i = 0; i < args.size(); ++i)
      if (!convert(&args[i], o.members[i].type, e.args[i]->token)) return bad();
    Value v;
    v.type.cls = STRUCTURE;
    v.type.structure = o.index;
    join(&v);
    v.tokens.push_back(mfx::call(u32(args.size()), o.index));
    depend(o.index);
    return v;
  }
  if (o.kind == FxDecl::FUNCTION) {
    auto f = mFunctions.find(o.index);
    // Functions enter mFunctions as compile() reaches them, so a missing entry means one written
    // further down. The second test catches a function that calls itself, whose body is still
    // being built.
    if (f == mFunctions.end() || &f->second == mpFunction)
      return fail(e.token, "'" + e.text + "' is called before it is written"), bad();
    const Function& callee = f->second;
    if (args.size() != callee.params.size())
      return fail(e.token, "'" + e.text + "' takes " + std::to_string(callee.params.size()) + " arguments"), bad();
    for (size_t i = 0; i < args.size(); ++i)
      if (!convert(&args[i], callee.params[i], e.args[i]->token)) return bad();
    Value v;
    v.type = callee.result;
    join(&v);
    v.tokens.push_back(mfx::call(u32(args.size()), o.index));
    depend(o.index);
    // techniqueSet() follows this list to find the [static] ifs of the functions a shader uses;
    // the dependencies noted above hold buffers, textures and other objects as well.
    if (std::find(mpFunction->calls.begin(), mpFunction->calls.end(), o.index) == mpFunction->calls.end())
      mpFunction->calls.push_back(o.index);
    return v;
  }
  return fail(e.token, "'" + e.text + "' cannot be called"), bad();
}

FxCompiler::Value FxCompiler::intrinsic(const FxExpr& e, const std::string& name) {
  const Intrinsic* in = nullptr;
  for (const Intrinsic& k : kIntrinsics)
    if (name == k.name) in = &k;
  if (!in) return fail(e.token, "'" + name + "' is neither declared nor an intrinsic"), bad();
  if (e.args.size() != in->args)
    return fail(e.token, name + " takes " + std::to_string(in->args) + " arguments"), bad();
  if (in->number == INTRINSIC_MUL) {
    // mul(a, b) is a product with the row vector on the left: GLSL's a * b.
    Value v;
    std::vector<Value> sides;
    for (const auto& a : e.args) sides.push_back(expression(*a));
    if (!sides[0].ok || !sides[1].ok) return bad();
    const Type& a = sides[0].type;
    const Type& b = sides[1].type;
    if (!isNumeric(a) || !isNumeric(b)) return fail(e.token, "mul multiplies values"), bad();
    if (a.cls == VECTOR && b.cls == VECTOR) return fail(e.token, "mul of two vectors: write dot"), bad();
    if (a.cls == VECTOR && b.cls == MATRIX && a.rows != b.rows) return fail(e.token, "mul: the vector does not fit the matrix"), bad();
    if (a.cls == MATRIX && b.cls == VECTOR && a.columns != b.rows) return fail(e.token, "mul: the vector does not fit the matrix"), bad();
    if (a.cls == MATRIX && b.cls == MATRIX && a.columns != b.rows) return fail(e.token, "mul: the matrices do not fit"), bad();
    // A matrix times a vector gives the matrix's rows, a vector times a matrix its columns. In the
    // remaining cases the higher class wins, so a scalar with a matrix gives the matrix's type.
    v.type = a.cls == MATRIX && b.cls == VECTOR ? vectorType(a.base, a.rows)
             : a.cls == VECTOR && b.cls == MATRIX ? vectorType(a.base, b.columns)
             : a.cls >= b.cls ? a : b;
    v.tokens = sides[0].tokens;
    v.tokens.insert(v.tokens.end(), sides[1].tokens.begin(), sides[1].tokens.end());
    v.tokens.push_back(mfx::op(OP_MUL));
    return v;
  }
  std::vector<Value> args;
  bool anyFloat = false;
  for (const auto& a : e.args) {
    args.push_back(expression(*a));
    if (!args.back().ok) return bad();
    if (!isValue(args.back().type)) return fail(a->token, name + " takes values, not " + typeName(args.back().type)), bad();
    anyFloat |= isFloatBase(args.back().type.base);
  }
  // With one float among the arguments the int literals follow it: clamp(x, 0, 1) gets 0.0 and 1.0
  // for a float x. With ints alone they stay ints.
  for (size_t i = 0; i < args.size(); ++i)
    if (args[i].intLiteral && anyFloat) convert(&args[i], scalarType(FLOAT), e.args[i]->token);
  Value v;
  switch (in->rule) {
    case SAME:
      v.type = args[0].type;
      // The highest class decides, so max(0.0, v) has v's type; between equal classes the first
      // argument's type is kept.
      for (const Value& a : args)
        if (a.type.cls > v.type.cls) v.type = a.type;
      break;
    case LAST: v.type = args.back().type; break;
    case SCALAR_RESULT: v.type = scalarType(FLOAT); break;
    case VECTOR3: v.type = vectorType(FLOAT, 3); break;
    case BOOL_RESULT: v.type = scalarType(BOOL); break;
  }
  for (const Value& a : args) v.tokens.insert(v.tokens.end(), a.tokens.begin(), a.tokens.end());
  u32 number = in->number, count = in->args;
  if (number == INTRINSIC_SATURATE) {
    // GLSL has no saturate: clamp(x, 0.0, 1.0).
    const Value zero = numberToken(0, FLOAT), one = numberToken(1, FLOAT);
    // The argument's tokens are already in place, so the two bounds go behind them and the count
    // rises from 1 to 3.
    v.tokens.insert(v.tokens.end(), zero.tokens.begin(), zero.tokens.end());
    v.tokens.insert(v.tokens.end(), one.tokens.begin(), one.tokens.end());
    number = INTRINSIC_CLAMP;
    count = 3;
  } else if (number == 11) {
    number = INTRINSIC_ATAN;  // GLSL's atan(y, x)
  }
  v.tokens.push_back(mfx::intrinsic(count, number));
  return v;
}

// args[0] is the texture before the dot, args[1] the sampler state and args[2] the coordinate,
// hence the test for 3. The token's own count is 2, as the texture is what the method is called
// on.
FxCompiler::Value FxCompiler::method(const FxExpr& e) {
  Value texture = expression(*e.args[0]);
  if (!texture.ok) return bad();
  if (texture.type.cls != TEXTURE) return fail(e.token, "only textures have methods"), bad();
  const bool sample = e.text == "Sample", projected = e.text == "SampleProj";
  if (!sample && !projected) return fail(e.token, "a texture is read by Sample or SampleProj"), bad();
  if (e.args.size() != 3) return fail(e.token, e.text + " takes a sampler state and a coordinate"), bad();
  Value sampler = expression(*e.args[1]);
  Value at = expression(*e.args[2]);
  if (!sampler.ok || !at.ok) return bad();
  if (sampler.type.cls != SAMPLER) return fail(e.args[1]->token, "the first argument is a sampler state"), bad();
  // 0 stands for a projected read, which takes a vector of three or more components; otherwise a
  // 2D texture wants exactly 2 and a cube texture 3.
  const u32 wanted = projected ? 0 : (texture.type.textureType == 1 ? 2 : 3);
  const bool fits = at.type.cls == VECTOR && isFloatBase(at.type.base) &&
                    (wanted ? at.type.rows == wanted : at.type.rows >= 3);
  if (projected && texture.type.textureType != 1) return fail(e.token, "SampleProj reads a two-dimensional texture"), bad();
  if (!fits) return fail(e.args[2]->token, "the coordinate is " + typeName(at.type)), bad();
  Value v;
  v.type = vectorType(FLOAT, 4);
  v.tokens = texture.tokens;
  v.tokens.insert(v.tokens.end(), sampler.tokens.begin(), sampler.tokens.end());
  v.tokens.insert(v.tokens.end(), at.tokens.begin(), at.tokens.end());
  v.tokens.push_back(mfx::method(2, projected ? METHOD_SAMPLE_PROJ : METHOD_SAMPLE));
  return v;
}

FxCompiler::Value FxCompiler::member(const FxExpr& e) {
  Value v = expression(*e.args[0]);
  if (!v.ok) return bad();
  if (v.type.cls == STRUCTURE && v.type.elements <= 1) {
    const Object* s = mByIndex[v.type.structure - 1];
    for (size_t i = 0; i < s->members.size(); ++i)
      if (s->members[i].name == e.text) {
        v.type = s->members[i].type;
        v.tokens.push_back(mfx::member(u32(i), s->index));
        v.literal = v.intLiteral = false;
        return v;
      }
    return fail(e.token, "'" + s->decl->name + "' has no member '" + e.text + "'"), bad();
  }
  if (v.type.cls != VECTOR || v.type.elements > 1)
    return fail(e.token, typeName(v.type) + " has no components to select (GLSL ES selects none of a scalar)"), bad();
  std::vector<u32> picked;
  for (char c : e.text) {
    const char* sets[] = {"xyzw", "rgba"};
    // 4 is past the last component of a vector, so an unknown letter fails the same range test as
    // .z on a float2. The test on c keeps strchr from matching the zero that ends the set.
    u32 found = 4;
    for (const char* set : sets)
      if (const char* p = std::strchr(set, c); p && c) found = u32(p - set);
    if (found >= v.type.rows) return fail(e.token, "'" + e.text + "' is not a selection of " + typeName(v.type)), bad();
    picked.push_back(found);
  }
  if (picked.empty() || picked.size() > 4) return fail(e.token, "a selection has one to four components"), bad();
  v.type = vectorType(v.type.base, u32(picked.size()));
  v.tokens.push_back(mfx::swizzle(picked));
  return v;
}

// An array yields one element, with elements put back to 1 so that it counts as a value again; a
// vector yields a scalar. A matrix falls to the error. The index may be any int expression, not
// only a literal.
FxCompiler::Value FxCompiler::index(const FxExpr& e) {
  Value a = expression(*e.args[0]);
  Value i = expression(*e.args[1]);
  if (!a.ok || !i.ok) return bad();
  if (i.type.cls != SCALAR || !isIntBase(i.type.base)) return fail(e.args[1]->token, "an index is an int"), bad();
  Value v;
  if (a.type.elements > 1) {
    v.type = a.type;
    v.type.elements = 1;
  } else if (a.type.cls == VECTOR) {
    v.type = scalarType(a.type.base);
  } else {
    return fail(e.token, typeName(a.type) + " cannot be indexed"), bad();
  }
  v.tokens = a.tokens;
  v.tokens.insert(v.tokens.end(), i.tokens.begin(), i.tokens.end());
  v.tokens.push_back(mfx::op(OP_INDEX));
  return v;
}

FxCompiler::Value FxCompiler::unary(const FxExpr& e) {
  Value v = expression(*e.args[0]);
  if (!v.ok) return bad();
  if (e.kind == FxExpr::POSTFIX || e.text == "++" || e.text == "--") {
    if (!isNumeric(v.type)) return fail(e.token, e.text + " counts numbers"), bad();
    const bool post = e.kind == FxExpr::POSTFIX;
    v.tokens.push_back(mfx::op(e.text == "++" ? (post ? OP_POST_INC : OP_PRE_INC) : (post ? OP_POST_DEC : OP_PRE_DEC)));
    return v;
  }
  if (e.text == "!") {
    if (v.type.cls != SCALAR || v.type.base != BOOL) return fail(e.token, "! negates a bool"), bad();
    v.tokens.push_back(mfx::op(OP_NOT));
    v.literal = false;
    return v;
  }
  if (!isNumeric(v.type)) return fail(e.token, "a sign stands before a number"), bad();
  if (e.text == "+") return v;
  // A minus before a literal is folded into it, so -1 stays an int literal and can still become
  // -1.0 where a float is wanted. Behind an operator token it would lose that.
  if (v.literal) return numberToken(-v.number, v.type.base);
  v.tokens.push_back(mfx::op(OP_MINUS));
  return v;
}

// The operators fall into groups with their own type rules: logic takes bools, equality two
// agreeing types, ordering two single numbers, and arithmetic two numbers of matching base. All
// but arithmetic yield a bool.
FxCompiler::Value FxCompiler::binary(const FxExpr& e) {
  Value a = expression(*e.args[0]);
  Value b = expression(*e.args[1]);
  if (!a.ok || !b.ok) return bad();
  const std::string& op = e.text;
  // 2 * v with a float3 v turns the 2 into 2.0 first; a scalar type is passed because the literal
  // stays a single number beside the vector. Two int literals stay ints.
  if (a.intLiteral && isFloatBase(b.type.base)) convert(&a, scalarType(b.type.base), e.token);
  if (b.intLiteral && isFloatBase(a.type.base)) convert(&b, scalarType(a.type.base), e.token);
  Value v;
  u32 code = 0;
  if (op == "&&" || op == "||") {
    const Type boolean = scalarType(BOOL);
    if (!compatible(a.type, boolean) || !compatible(b.type, boolean)) return fail(e.token, op + " joins bools"), bad();
    v.type = boolean;
    code = op == "&&" ? OP_AND : OP_OR;
  } else if (op == "==" || op == "!=") {
    if (!compatible(a.type, b.type) || a.type.cls == STRUCTURE)
      return fail(e.token, typeName(a.type) + " " + op + " " + typeName(b.type)), bad();
    v.type = scalarType(BOOL);
    code = op == "==" ? OP_EQUAL : OP_NOT_EQUAL;
  } else if (op == "<" || op == ">" || op == "<=" || op == ">=") {
    if (a.type.cls != SCALAR || !compatible(a.type, b.type) || !isNumeric(a.type))
      return fail(e.token, "GLSL ES compares single numbers only: " + typeName(a.type) + " " + op + " " + typeName(b.type)), bad();
    v.type = scalarType(BOOL);
    code = op == "<" ? OP_LESS : op == ">" ? OP_GREATER : op == "<=" ? OP_LESS_EQUAL : OP_GREATER_EQUAL;
  } else {
    if (!isNumeric(a.type) || !isNumeric(b.type) || !sameBase(a.type.base, b.type.base))
      return fail(e.token, typeName(a.type) + " " + op + " " + typeName(b.type) + ": convert one side"), bad();
    const Type& x = a.type;
    const Type& y = b.type;
    // A scalar spreads over the other side, and the result has that side's shape. Two matrices
    // pass only by having the same shape; the vector cases below need * and fitting sizes.
    if (x.cls == SCALAR || y.cls == SCALAR || sameShape(x, y)) {
      v.type = x.cls == SCALAR ? y : x;
    } else if (op == "*" && x.cls == VECTOR && y.cls == MATRIX && x.rows == y.rows) {
      v.type = vectorType(x.base, y.columns);
    } else if (op == "*" && x.cls == MATRIX && y.cls == VECTOR && x.columns == y.rows) {
      v.type = vectorType(x.base, x.rows);
    } else {
      return fail(e.token, typeName(x) + " " + op + " " + typeName(y) + " do not fit"), bad();
    }
    code = op == "+" ? OP_ADD : op == "-" ? OP_SUB : op == "*" ? OP_MUL : OP_DIV;
  }
  v.tokens = a.tokens;
  v.tokens.insert(v.tokens.end(), b.tokens.begin(), b.tokens.end());
  v.tokens.push_back(mfx::op(code));
  return v;
}

FxCompiler::Value FxCompiler::assign(const FxExpr& e) {
  // Only variables of the function, and parts of them, can be assigned: a
  // buffer member is a uniform.
  const FxExpr* root = e.args[0].get();
  while (root->kind == FxExpr::MEMBER || root->kind == FxExpr::INDEX) root = root->args[0].get();
  // findVariable() decides, so a local that hides a buffer member of its name can be assigned.
  if (root->kind != FxExpr::NAME || !findVariable(root->text))
    return fail(e.token, "only a variable of the function can be assigned"), bad();
  Value target = expression(*e.args[0]);
  Value value = expression(*e.args[1]);
  if (!target.ok || !value.ok) return bad();
  const std::string& op = e.text;
  u32 code = OP_ASSIGN;
  if (op == "=") {
    if (!convert(&value, target.type, e.args[1]->token)) return bad();
  } else {
    if (value.intLiteral && isFloatBase(target.type.base)) convert(&value, scalarType(target.type.base), e.token);
    if (!isNumeric(target.type) || !isNumeric(value.type) || !sameBase(target.type.base, value.type.base))
      return fail(e.token, typeName(target.type) + " " + op + " " + typeName(value.type)), bad();
    // The result must keep the target's shape: v *= 2.0 does, and so does v *= m with a square m
    // that fits, while f += v would widen a float to a vector.
    const bool fits = value.type.cls == SCALAR || sameShape(target.type, value.type) ||
                      (op == "*=" && target.type.cls == VECTOR && value.type.cls == MATRIX &&
                       value.type.rows == target.type.rows && value.type.columns == target.type.rows);
    if (!fits) return fail(e.token, typeName(target.type) + " " + op + " " + typeName(value.type)), bad();
    code = op == "+=" ? OP_ADD_ASSIGN : op == "-=" ? OP_SUB_ASSIGN : op == "*=" ? OP_MUL_ASSIGN : OP_DIV_ASSIGN;
  }
  Value v;
  v.type = target.type;
  v.tokens = target.tokens;
  v.tokens.insert(v.tokens.end(), value.tokens.begin(), value.tokens.end());
  v.tokens.push_back(mfx::op(code));
  return v;
}

// A [static] if's condition: a buffer member (one number of it), alone,
// negated or compared with a literal.
bool FxCompiler::condition(const FxExpr& e, Condition* c) {
  // Reduces the test to one float of one buffer, an operation and a constant. Operation 0 holds
  // for a value other than zero, and 1 to 6 are ==, !=, >, >=, < and <=. For an int member uMode,
  // !(2 < uMode) is first turned to uMode > 2 and then negated to uMode <= 2: operation 6 with
  // constant 2.
  const FxExpr* x = &e;
  bool negated = false;
  while (x->kind == FxExpr::UNARY && x->text == "!") {
    negated = !negated;
    x = x->args[0].get();
  }
  // The float a test reads: a scalar member, an element of an array member
  // by a literal index, or one component of a vector member.
  auto location = [&](const FxExpr* p, Type* type) -> bool {
    // Writes to c only when everything fits, so a failed try on the left side leaves nothing
    // behind and the right side can be tried next.
    u32 extra = 0;
    bool component = false, element = false;
    if (p->kind == FxExpr::INDEX && p->args[1]->kind == FxExpr::INT) {
      extra = u32(std::stoul(p->args[1]->text));
      element = true;
      p = p->args[0].get();
    } else if (p->kind == FxExpr::MEMBER && p->text.size() == 1) {
      const size_t xyzw = std::string("xyzw").find(p->text[0]), rgba = std::string("rgba").find(p->text[0]);
      if (xyzw == std::string::npos && rgba == std::string::npos) return false;
      extra = u32(xyzw != std::string::npos ? xyzw : rgba);
      component = true;
      p = p->args[0].get();
    }
    // A local of the same name hides the member, and its value is not known before the shader
    // runs, so it cannot choose a variant.
    if (p->kind != FxExpr::NAME || findVariable(p->text)) return false;
    auto m = mBufferMembers.find(p->text);
    if (m == mBufferMembers.end()) return false;
    const Member& member = mByIndex[m->second.buffer - 1]->members[m->second.member];
    Type one = member.type;
    one.elements = 1;
    if (element) {
      if (extra >= member.type.elements || one.cls != SCALAR) return false;
      // Array elements start a register each, so element 2 lies 2 * 4 = 8 floats after the
      // member's start. A vector's component needs no such step.
      extra *= roundUp4(sizeOf(one));
    } else if (component) {
      if (member.type.elements > 1 || member.type.cls != VECTOR || extra >= member.type.rows) return false;
    } else if (member.type.elements > 1 || member.type.cls != SCALAR) {
      return false;
    }
    *type = scalarType(member.type.base);
    c->buffer = m->second.buffer;
    c->offset = member.offset + extra;
    return true;
  };
  Type type;
  if (location(x, &type)) {
    c->operation = negated ? 1 : 0;  // "!b" holds when b equals 0
    c->asFloat = isFloatBase(type.base);
    c->constant = 0;
    return true;
  }
  if (x->kind == FxExpr::BINARY) {
    static const char* const kOps[] = {"==", "!=", ">", ">=", "<", "<="};
    static const char* const kSwapped[] = {"==", "!=", "<", "<=", ">", ">="};
    static const char* const kNegated[] = {"!=", "==", "<=", "<", ">=", ">"};
    const FxExpr* side = x->args[0].get();
    const FxExpr* number = x->args[1].get();
    std::string op = x->text;
    if (!location(side, &type)) {
      // The number may stand on the left: the operands change places and the comparison is turned
      // round, so 0.5 < x is read as x > 0.5.
      std::swap(side, number);
      for (int i = 0; i < 6; ++i)
        if (op == kOps[i]) {
          op = kSwapped[i];
          // Leaving the loop matters: once > has become <, going on would match < further down the
          // table and turn it back. The negation below needs its break for the same reason.
          break;
        }
      if (!location(side, &type)) return fail(e.token, "[static] compares a buffer member");
    }
    bool negative = false;
    while (number->kind == FxExpr::UNARY && number->text == "-") {
      negative = !negative;
      number = number->args[0].get();
    }
    if (number->kind != FxExpr::INT && number->kind != FxExpr::FLOAT && number->kind != FxExpr::BOOL)
      return fail(e.token, "[static] compares a buffer member with a number");
    const f64 n = number->kind == FxExpr::BOOL ? (number->text == "true" ? 1 : 0)
                                               : (negative ? -1 : 1) * std::strtod(number->text.c_str(), nullptr);
    if (negated)
      for (int i = 0; i < 6; ++i)
        if (op == kOps[i]) {
          op = kNegated[i];
          break;
        }
    u32 operation = 0;
    for (u32 i = 0; i < 6; ++i)
      if (op == kOps[i]) operation = i + 1;
    // 0 would mean the bare test, so an operator that is not in kOps is refused instead of stored.
    if (!operation) return fail(e.token, "[static] compares with ==, !=, <, <=, > or >=");
    c->operation = operation;
    c->asFloat = isFloatBase(type.base);
    if (c->asFloat) {
      c->constant = floatBits(f32(n));
    } else {
      const s32 i = s32(n);
      std::memcpy(&c->constant, &i, 4);
    }
    return true;
  }
  return fail(e.token, "[static] tests a buffer member, alone or compared with a number");
}

// ------------------------------------------------------------------ techniques

bool FxCompiler::techniqueSet(const FxDecl& d, std::vector<MfxTechnique>* out) {
  // Makes one MfxTechnique for each pass. Both shaders must already be in mFunctions, which limits
  // a technique to functions written above it. Variants are listed by combination: bit k of a
  // variant's position tells whether distinct test k holds.
  std::set<std::string> names;
  for (const FxPass& p : d.passes) {
    if (!names.insert(p.name).second) return fail(p.token, "two passes named '" + p.name + "'");
    auto vertex = mObjects.find(p.vertex), fragment = mObjects.find(p.fragment);
    if (vertex == mObjects.end() || !mFunctions.count(vertex->second.index))
      return fail(p.token, "'" + p.vertex + "' is not a function written before the technique");
    if (fragment == mObjects.end() || !mFunctions.count(fragment->second.index))
      return fail(p.token, "'" + p.fragment + "' is not a function written before the technique");
    if (!mFunctions[vertex->second.index].positionResult)
      return fail(p.token, "the vertex shader '" + p.vertex + "' returns no SV_Position");
    MfxTechnique t;
    t.name = p.name;
    t.vertexShader = vertex->second.index;
    t.fragmentShader = fragment->second.index;
    // The conditions: every [static] if the fragment shader reaches.
    std::vector<Condition> conditions;
    // A depth-first walk over the calls, begun at the fragment shader; the reversed push makes the
    // first call come off the stack first. The order found here fixes which bit each condition
    // gets, and seen keeps a helper that is called from two places from adding its ifs twice.
    std::vector<u32> walk{fragment->second.index}, seen;
    while (!walk.empty()) {
      const u32 f = walk.back();
      walk.pop_back();
      if (std::find(seen.begin(), seen.end(), f) != seen.end()) continue;
      seen.push_back(f);
      const Function& fn = mFunctions[f];
      conditions.insert(conditions.end(), fn.conditions.begin(), fn.conditions.end());
      for (auto it = fn.calls.rbegin(); it != fn.calls.rend(); ++it) walk.push_back(*it);
    }
    if (conditions.size() > 32) return fail(p.token, "more than 32 [static] ifs");
    // Ifs that test the same thing hold together: one variant per distinct test.
    std::vector<Condition> distinct;
    for (const Condition& c : conditions)
      if (std::none_of(distinct.begin(), distinct.end(), [&](const Condition& k) { return !(k < c) && !(c < k); }))
        distinct.push_back(c);
    if (distinct.size() > 6) return fail(p.token, "more than 6 different [static] tests: 64 variants are plenty");
    // Finds a match for each condition, as distinct was built from these same conditions; the 0 at
    // the end only completes the lambda.
    auto keyOf = [&](const Condition& c) {
      for (size_t k = 0; k < distinct.size(); ++k)
        if (!(distinct[k] < c) && !(c < distinct[k])) return u32(k);
      return 0u;
    };
    // The shift is done in 64 bits because 32 conditions would shift a u32 by its full width,
    // which C++ leaves undefined. Three conditions give a mask of 7.
    const u32 mask = conditions.empty() ? 0 : u32((u64(1) << conditions.size()) - 1);
    // With three ifs that test A, B and A there are 2 distinct tests and 4 variants: combination
    // 1, where A holds, sets bits 0 and 2 for a value of 5, combination 2 gives 2, and combination
    // 3 gives 7. Without a [static] if a single variant of mask 0 and value 0 remains.
    for (u32 combo = 0; combo < (1u << distinct.size()); ++combo) {
      u32 value = 0;
      for (size_t i = 0; i < conditions.size(); ++i)
        if ((combo >> keyOf(conditions[i])) & 1) value |= 1u << i;
      t.variants.emplace_back(mask, value);
    }
    // The default variant is the one the buffers' defaults select.
    u32 defaultCombo = 0;
    for (size_t k = 0; k < distinct.size(); ++k) {
      const Condition& c = distinct[k];
      const Object* buffer = mByIndex[c.buffer - 1];
      u32 bits = 0;
      // The default's bits are read, not its float value: integers and booleans lie there as s32,
      // so the comparison below chooses the reading by asFloat.
      if (c.offset < buffer->defaults.size()) std::memcpy(&bits, &buffer->defaults[c.offset], 4);
      auto holds = [&](auto value, auto constant) {
        switch (c.operation) {
          case 0: return value != 0;
          case 1: return value == constant;
          case 2: return value != constant;
          case 3: return value > constant;
          case 4: return value >= constant;
          case 5: return value < constant;
          case 6: return value <= constant;
        }
        return false;
      };
      const bool h = c.asFloat ? holds(asFloat(bits), asFloat(c.constant)) : holds(s32(bits), s32(c.constant));
      // Bit k means the same here as in combo above, so the finished number is a position in
      // t.variants.
      if (h) defaultCombo |= 1u << k;
    }
    t.defaultVariant = defaultCombo;
    // Conditions that test the same thing are all written out, since mask and value have one bit
    // for each if.
    for (const Condition& c : conditions) {
      MfxCondition m;
      m.operation = c.operation;
      m.floatIndex0 = c.offset;
      m.asFloat = c.asFloat;
      m.constant = c.constant;
      m.expression = c.label;
      m.buffer = c.buffer;
      t.conditions.push_back(m);
    }
    out->push_back(std::move(t));
  }
  return true;
}

}  // namespace kxtools
