/*
 * Turns shader packages built in memory into GLSL and checks that text in two ways: by compiling
 * and linking it on the current GL context, and by running an external reference compiler when one
 * is on the PATH. The fixtures build the image from their MfxBuilder, load it and put a shader
 * system over it, and only then can sources be generated or draws recorded. Loading also validates
 * the package's programs, so a broken one shows up before the test body looks at it. Accepted
 * texts are remembered for the whole process, since many tests generate the same ones. The
 * functions at the end supply small ready-made shaders for packages that tests build by hand.
 */
#include "tests/engine/render/GLSLTestSupport.h"

#include <GLES2/gl2.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "tests/engine/render/RenderTestEnvironment.h"

namespace kxtest {

using namespace nShaderPackage;

// The shader system goes before the package it was built over. A test that never called load()
// gets here with both pointers null, which is fine for delete and checked for the package.
void ShaderPackageFixture::TearDown() {
  delete shader;
  shader = nullptr;
  if (package) package->release();
  package = nullptr;
}

// `file` is a member, so the image bytes stay in place as long as the fixture does. The ASSERTs
// are why this returns void; a failed one leaves load() but does not by itself end the calling
// test.
void ShaderPackageFixture::load(u8 lazy) {
  file = b.build();
  package = new rShader;
  ASSERT_TRUE(package->loadImage(file.data(), file.size()));
  shader = new sShader(package, lazy);
  ASSERT_EQ(shader->getPackage(), package);
  std::string log;
  if (programsMeantToCompile) {
    EXPECT_TRUE(programsValidate(shader, &log, setsMeantToFail)) << log;
  }
}

// Takes an object index, not a handle, so callers mask a handle with 0xfff first. The kind is
// checked before the cast, and an object of another kind gives null.
const Shader* ShaderPackageFixture::function(u32 index) const {
  const Object* o = package->getObject(index);
  return o && o->getKind() == KIND_SHADER ? static_cast<const Shader*>(o) : nullptr;
}

const Technique* ShaderPackageFixture::technique(u32 set, u32 index) const {
  const Object* o = package->getObject(set);
  if (!o || o->getKind() != KIND_TECHNIQUE_SET) return nullptr;
  auto* s = static_cast<const TechniqueSet*>(o);
  return index < s->count ? &s->techniques[index] : nullptr;
}

GeneratedPair ShaderPackageFixture::generate(u32 vertexFunction, u32 fragmentFunction, const Technique* t, u32 pass,
                                             u32 textSize, u32 pairCapacity) {
  GeneratedPair g;
  std::vector<char> vs(textSize), fs(textSize);
  // Two words per pair, plus one spare pair that keeps the array from being empty when a test
  // passes a capacity of 0.
  g.pairs.assign(pairCapacity * 2 + 2, 0);
  char error[256] = {};
  g.vertexPairs = sShader::generateVertexShader(shader, vs.data(), function(vertexFunction), textSize,
                                                g.pairs.data(), pairCapacity, error, sizeof error);
  // When the vertex stage fails, the fragment stage is not run: both texts stay empty and
  // fragmentPairs stays -1.
  if (g.vertexPairs < 0) {
    g.error = error;
    return g;
  }
  // Both stages share one array. The fragment's pairs start right behind the vertex's, with only
  // the remaining capacity: after 3 vertex pairs it writes from word 6 on.
  g.fragmentPairs = sShader::generateFragmentShader(shader, fs.data(), function(fragmentFunction), textSize,
                                                    g.pairs.data() + g.vertexPairs * 2, pairCapacity - g.vertexPairs,
                                                    t, pass, error, sizeof error);
  g.error = error;
  g.vertex = vs.data();
  g.fragment = fs.data();
  // The array is cut to what was written, with a failed fragment stage counted as no pairs. 3
  // vertex and 2 fragment pairs leave 10 words.
  g.pairs.resize(2 * u32(g.vertexPairs + (g.fragmentPairs > 0 ? g.fragmentPairs : 0)));
  return g;
}

std::string ShaderPackageFixture::vertexSource(u32 f, u32 textSize, std::string* error) {
  std::vector<char> text(textSize);
  u32 pairs[512];
  char e[256] = {};
  // The pair array has 512 words because the capacity of 256 counts pairs. The pairs are dropped
  // here; only the text is returned, or an empty string on failure.
  const s32 n = sShader::generateVertexShader(shader, text.data(), function(f), textSize, pairs, 256, e, sizeof e);
  if (error) *error = e;
  return n < 0 ? std::string() : std::string(text.data());
}

std::string ShaderPackageFixture::fragmentSource(u32 f, const Technique* t, u32 pass, std::string* error) {
  std::vector<char> text(sShader::TEXT_SIZE);
  u32 pairs[512];
  char e[256] = {};
  const s32 n = sShader::generateFragmentShader(shader, text.data(), function(f), sShader::TEXT_SIZE, pairs, 256, t,
                                                pass, e, sizeof e);
  if (error) *error = e;
  return n < 0 ? std::string() : std::string(text.data());
}

// Needs a current GL context. `log` is written only on failure, so it keeps its old content when
// the source compiles.
bool compiles(GLenum stage, const std::string& source, std::string* log) {
  GLuint s = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = GL_FALSE;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE && log) {
    char buffer[2048] = {};
    glGetShaderInfoLog(s, sizeof buffer, nullptr, buffer);
    *log = buffer;
  }
  glDeleteShader(s);
  return ok == GL_TRUE;
}

bool compileAndLink(const std::string& vertex, const std::string& fragment, std::string* log) {
  const GLenum stages[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
  const std::string* texts[2] = {&vertex, &fragment};
  GLuint shaders[2];
  bool ok = true;
  char buffer[2048] = {};
  for (int i = 0; i < 2; ++i) {
    shaders[i] = glCreateShader(stages[i]);
    const char* text = texts[i]->c_str();
    glShaderSource(shaders[i], 1, &text, nullptr);
    glCompileShader(shaders[i]);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shaders[i], GL_COMPILE_STATUS, &compiled);
    // The second stage is compiled even after the first has failed, so both shader names exist for
    // the deletes at the end. Testing `ok` keeps the log at the first failure.
    if (compiled != GL_TRUE && ok) {
      glGetShaderInfoLog(shaders[i], sizeof buffer, nullptr, buffer);
      if (log) *log = std::string(i ? "fragment: " : "vertex: ") + buffer;
      ok = false;
    }
  }
  GLuint program = glCreateProgram();
  if (ok) {
    glAttachShader(program, shaders[0]);
    glAttachShader(program, shaders[1]);
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
      glGetProgramInfoLog(program, sizeof buffer, nullptr, buffer);
      if (log) *log = std::string("link: ") + buffer;
      ok = false;
    }
  }
  glDeleteProgram(program);
  glDeleteShader(shaders[0]);
  glDeleteShader(shaders[1]);
  return ok;
}

namespace {

std::string findReferenceCompiler() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // An empty entry in PATH means the current directory. Using <= lets a trailing one count: for
  // "a:" the second round starts at 2, which equals the size, and tries "./glslangValidator".
  while (start <= dirs.size()) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = (end > start ? dirs.substr(start, end - start) : ".") + "/glslangValidator";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::string();
}

const std::string& referenceCompiler() {
  // A local static is initialised once, even with several threads, so PATH is searched a single
  // time per process and later changes to it have no effect.
  static const std::string path = findReferenceCompiler();
  return path;
}

}  // namespace

bool haveReferenceCompiler() { return !referenceCompiler().empty(); }

bool validatesAsES100(GLenum stage, const std::string& source, std::string* log) {
  if (!haveReferenceCompiler()) return true;
  const bool vertex = stage == GL_VERTEX_SHADER;
  // The stage is part of the key, because a text that is valid for one stage may be invalid for
  // the other.
  const std::string key = (vertex ? "v" : "f") + source;
  static std::mutex mutex;
  static std::unordered_set<std::string> taken;
  {
    // The lock covers only the lookup and not the compiler run. Two threads may therefore check
    // the same text at once, which costs time but inserts the same key.
    std::lock_guard<std::mutex> lock(mutex);
    if (taken.count(key)) return true;
  }
  // The stage comes from the extension; without a #version line the
  // compiler reads GLSL ES 1.00.
  char path[] = "/tmp/kx-glsl-XXXXXX.vert";
  // sizeof counts the closing zero, so five back from the end is the "v" of "vert", and four
  // characters are replaced. The 5 given to mkstemps is the length of the suffix with its dot.
  std::memcpy(path + sizeof path - 5, vertex ? "vert" : "frag", 4);
  const int fd = mkstemps(path, 5);
  if (fd < 0) {
    if (log) *log = "no temporary file for the reference compiler";
    return false;
  }
  const bool written = write(fd, source.data(), source.size()) == ssize_t(source.size());
  close(fd);
  std::string output;
  // Starting at -1 makes a short write or a failed popen count as a rejection, as only an exit
  // status of 0 is accepted.
  int status = -1;
  if (written) {
    const std::string command = "'" + referenceCompiler() + "' '" + path + "' 2>&1";
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[512];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
      status = pclose(pipe);
    }
  }
  unlink(path);
  if (status != 0) {
    if (log) *log = std::string(vertex ? "vertex" : "fragment") + " source rejected by glslangValidator:\n" + output +
                    "\n" + source;
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex);
  // Only accepted texts are remembered. A rejected one is run again each time, so every caller
  // gets the log.
  taken.insert(key);
  return true;
}

bool programsValidate(const sShader* shader, std::string* log, const std::vector<std::string>& skip) {
  const rShader* package = shader ? shader->getPackage() : nullptr;
  if (!package) {
    if (log) *log = "no package";
    return false;
  }
  // A missing package is reported even without the reference compiler, but nothing is generated in
  // that case, so generator errors do not show up here either.
  if (!haveReferenceCompiler()) return true;
  std::vector<char> vs(sShader::TEXT_SIZE), fs(sShader::TEXT_SIZE);
  std::vector<u32> pairs(sShader::PAIR_CAPACITY * 2);
  for (u32 i = 1; i < package->getObjectCount(); ++i) {
    const Object* o = package->getObject(i);
    if (!o || o->getKind() != KIND_TECHNIQUE_SET) continue;
    if (o->name && std::find(skip.begin(), skip.end(), std::string(o->name)) != skip.end()) continue;
    auto* set = static_cast<const TechniqueSet*>(o);
    for (u32 k = 0; k < set->count; ++k) {
      const Technique& t = set->techniques[k];
      auto function = [&](u32 handle) {
        const Object* f = package->getObject(handle & 0xfff);
        return f && f->getKind() == KIND_SHADER ? static_cast<const Shader*>(f) : nullptr;
      };
      // A technique without variants still has one program to check. The second half of the
      // condition lets pass 0 through when the count is 0, and the generator then gets no
      // technique.
      for (u32 pass = 0; pass < t.variantCount || (pass == 0 && t.variantCount == 0); ++pass) {
        const std::string where = std::string(o->name ? o->name : "?") + "." + (t.name ? t.name : "?") + " pass " +
                                  std::to_string(pass) + ": ";
        char error[256] = {};
        const s32 n = sShader::generateVertexShader(shader, vs.data(), function(t.vertexShader), sShader::TEXT_SIZE,
                                                    pairs.data(), sShader::PAIR_CAPACITY, error, sizeof error);
        // The test of n comes first, so a negative count from a failed vertex stage is never used
        // to step into the pair array.
        if (n < 0 || sShader::generateFragmentShader(shader, fs.data(), function(t.fragmentShader), sShader::TEXT_SIZE,
                                                     pairs.data() + n * 2, sShader::PAIR_CAPACITY - u32(n),
                                                     t.variantCount ? &t : nullptr, pass, error, sizeof error) < 0) {
          if (log) *log = where + error;
          return false;
        }
        std::string why;
        if (!validatesAsES100(GL_VERTEX_SHADER, vs.data(), &why) ||
            !validatesAsES100(GL_FRAGMENT_SHADER, fs.data(), &why)) {
          if (log) *log = where + why;
          return false;
        }
      }
    }
  }
  return true;
}

std::string functionText(const std::string& source, const std::string& head) {
  // Matches in the middle of a line, such as calls, are passed over until `head` stands at the
  // start of the text or right after a newline. No such line gives an empty string.
  size_t at = source.find(head);
  while (at != std::string::npos && at != 0 && source[at - 1] != '\n') at = source.find(head, at + 1);
  if (at == std::string::npos) return std::string();
  // The body is taken to end at the first closing brace alone at the start of a line, so inner
  // braces must be indented. The 3 takes in that brace and both newlines; without such an ending
  // the rest of the source is returned.
  const size_t end = source.find("\n}\n", at);
  return end == std::string::npos ? source.substr(at) : source.substr(at, end + 3 - at);
}

void RecordingFixture::SetUp() {
  KX_REQUIRE_GL();
  render = new sRender;
}

// Also runs after SetUp() has skipped, when both pointers are still null. The package is a plain
// member and so outlives the shader system deleted here.
void RecordingFixture::TearDown() {
  delete shader;
  delete render;
}

void RecordingFixture::startRecording(u32 tagCount) {
  file = b.build();
  ASSERT_TRUE(package.loadImage(file.data(), file.size()));
  shader = new sShader;
  ASSERT_TRUE(shader->setup(&package));
  // This fixture has no way to leave sets out, so every program in a package recorded with it has
  // to be valid.
  EXPECT_PROGRAMS_VALID(shader);
  // The tags get their full size before draw.begin() takes their address; resizing them during
  // recording could move them.
  tags.resize(tagCount);
  render->beginFrame();  // locks this frame's pools
  draw.begin(tags.data(), u32(tags.size()));
}

void setWholeTarget(cDraw& draw, nDraw::FrameBuffer* target, s32 w, s32 h) {
  draw.setFrameBuffer(target);
  draw.setViewport(KxRect(0, 0, w, h));
  draw.setScissor(KxRect(0, 0, w, h));
  draw.setBlendMode(0, KxColor());
  draw.setDepthStencilMode(0, 0);
  draw.setCullMode(0);
}

void executeList(cDrawExecutor& executor, const cDraw::Tag* list, u32 n) {
  for (u32 i = 0; i < n; ++i) {
    const void* record = list[i].record;
    if (cDraw::kindOf(record) == cDraw::KIND_BRANCH) {
      const auto* branch = static_cast<const cDraw::BranchCommand*>(record);
      // A branch's list runs at the point where the branch stands, before the records that follow
      // it. Branch records themselves are never passed to the executor.
      executeList(executor, branch->tags, branch->count);
    } else {
      executor.execute(record);
    }
  }
}

MfxFunction passThroughVertex(const std::string& name, const std::string& semantic) {
  MfxFunction f;
  f.name = name;
  f.inputs = {mfx::vec("position", 4, 1, semantic)};
  f.result = mfx::vec("", 4, 1, "SV_Position");
  f.body = mfx::block({mfx::return_(mfx::expr({mfx::var(0)}))});
  return f;
}

MfxFunction whiteFragment(const std::string& name) {
  using namespace mfx;
  MfxFunction f;
  f.name = name;
  f.result = vec("", 4, 2, "SV_Target");
  // The colour is a single literal whose four values lie in the pool as the bits of 1.0f.
  f.pool = std::vector<u32>(4, f32bits(1.0f));
  f.body = block({return_(expr({lit(3, 2, 4, 1, 0)}))});
  return f;
}

u32 addTexturedOutput(MfxBuilder& b) {
  using namespace mfx;
  // uv starts at float 4, behind the four floats of pos. positionUVVertex() refers to these
  // members by number, 0 and 1, so their order matters.
  return b.addStructure("VSOut", {at(vec("pos", 4, 1, "SV_Position"), 0), at(vec("uv", 2, 1, "TEXCOORD"), 4)});
}

MfxFunction positionUVVertex(const std::string& name, u32 out) {
  using namespace mfx;
  MfxFunction v;
  v.name = name;
  v.inputs = {vec("position", 4, 1, "POSITION")};
  // Variables are numbered with inputs first and locals after them, so `position` is 0 and `o` is
  // 1. The size of 6 is the four floats of pos plus the two of uv.
  v.locals = {structure("o", out, 6)};
  v.result = structure("", out, 6);
  v.pool = {f32bits(0.5f)};
  v.dependencies = {out};
  // Expressions are written with the operands ahead of their operator. Both literals read the one
  // pool entry, 0.5, so a position of -1 gives a uv of 0 and a position of 1 gives 1.
  v.body = block({declare(1), expr({var(1), member(0, out), var(0), op(61)}),
                  expr({var(1), member(1, out), var(0), swizzle({0, 1}), lit(2, 1, 1, 1, 0), op(42),
                        lit(2, 1, 1, 1, 0), op(43), op(61)}),
                  return_(expr({var(1)}))});
  return v;
}

MfxFunction tintedFragment(u32 cb, u32 texture, u32 sampler) {
  using namespace mfx;
  MfxFunction f;
  f.name = "FSDraw";
  f.inputs = {vec("uv", 2, 1, "TEXCOORD")};
  f.locals = {vec("c", 4, 2)};
  f.result = vec("", 4, 2, "SV_Target");
  // Lists the three objects that the body refers to, so it has to change along with the body.
  f.dependencies = {cb, texture, sampler};
  // The local `c` is variable 1 and starts as the buffer's first member. When the branch is not
  // taken it is returned unchanged, so the buffer needs a colour as member 0 and the switch as
  // member 1.
  f.body = block({declare(1, expr({obj(cb, 0)})),
                  if_(expr({obj(cb, 1)}, "textured"),
                      expr({var(1), obj(texture), obj(sampler), var(0), method(2, 95), op(129)})),
                  return_(expr({var(1)}))});
  return f;
}

}  // namespace kxtest
