/*
 * Draws a movie picture and its subtitles over the game's frame with OpenGL ES, and measures and
 * rasterises the text with FreeType. Setters store the new picture, texts and placement without
 * touching GL, and dirty flags make compose upload textures when their source has changed. compose
 * saves the GL state, clears to black, draws the picture as two textures converted to RGB, blends
 * the text boxes over it and puts the state back. Measuring and rasterising share one font cache
 * and one UTF-8 reader. Touches and gestures go through static functions that find the current
 * view and turn a single touch into a tap.
 */
#include "platform/ios/MovieView.h"

#include <GLES2/gl2.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstring>
#include <map>

#include "platform/ios/NativeMovie.h"
#include "platform/ios/iOSGLView.h"

namespace {

// Used in two cases: when fontconfig yields no file for a name, and when FreeType cannot open the
// file it yielded.
constexpr const char* kFallbackFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Positions arrive already in clip space, since drawQuad does the placement on the CPU; the shader
// passes them through.
const char* kVertex =
    "attribute vec2 aPosition;\n"
    "attribute vec2 aCoord;\n"
    "varying vec2 vCoord;\n"
    "void main() { vCoord = aCoord; gl_Position = vec4(aPosition, 0.0, 1.0); }\n";
// Mode 0: the '420v' picture, video-range BT.601 to RGB; mode 1: a text's
// coverage in the layer's colour.
const char* kFragment =
    "precision mediump float;\n"
    "varying vec2 vCoord;\n"
    "uniform sampler2D uLuma;\n"
    "uniform sampler2D uChroma;\n"
    "uniform int uMode;\n"
    "uniform vec4 uColour;\n"
    "void main() {\n"
    "  if (uMode == 0) {\n"
    "    float y = (texture2D(uLuma, vCoord).r - 16.0 / 255.0) * (255.0 / 219.0);\n"
    "    vec4 c = texture2D(uChroma, vCoord);\n"
    "    float cb = (c.r - 128.0 / 255.0) * (255.0 / 224.0);\n"
    "    float cr = (c.a - 128.0 / 255.0) * (255.0 / 224.0);\n"
    "    gl_FragColor = vec4(clamp(vec3(y + 1.402 * cr, y - 0.344136 * cb - 0.714136 * cr, y + 1.772 * cb), 0.0, 1.0), 1.0);\n"
    "  } else {\n"
    "    gl_FragColor = vec4(uColour.rgb, uColour.a * texture2D(uLuma, vCoord).a);\n"
    "  }\n"
    "}\n";

// FreeType faces by font file, kept for the process (main thread).
struct Fonts {
  FT_Library library = nullptr;
  // Keyed by file and not by name, so two names that match the same file share one face, and with
  // it one current pixel size.
  std::map<std::string, FT_Face> faces;
  std::map<std::string, std::string> files;  // font name -> file

  Fonts() { FT_Init_FreeType(&library); }
  // Faces belong to the library, which destroys those still open when it closes, so they are
  // released first.
  ~Fonts() {
    for (auto& f : faces) FT_Done_Face(f.second);
    if (library) FT_Done_FreeType(library);
  }

  // Asks fontconfig once per name and remembers the answer, the fallback included, so a name
  // without a match is not looked up again.
  std::string fileFor(const char* name) {
    auto it = files.find(name);
    if (it != files.end()) return it->second;
    std::string file;
    if (FcInit()) {
      FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(name));
      if (p) {
        // FcFontMatch expects a pattern that has been through both substitutions: the
        // configuration's rules first, then defaults for what is still unset.
        FcConfigSubstitute(nullptr, p, FcMatchPattern);
        FcDefaultSubstitute(p);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, p, &result);
        FcChar8* path = nullptr;
        // The path string is owned by the match pattern, so it is copied into file before the
        // pattern is destroyed.
        if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
          file = reinterpret_cast<const char*>(path);
        if (match) FcPatternDestroy(match);
        FcPatternDestroy(p);
      }
    }
    if (file.empty()) file = kFallbackFont;
    files[name] = file;
    return file;
  }

  // Gives the cached face set to the asked pixel size, or null for a size outside 1 to 512 or when
  // no font opens. The size is a property of the shared face: it holds until the next call for the
  // same file, so finish with one face before asking for another size. The cache keeps ownership
  // and callers must not free it.
  FT_Face face(const char* name, s32 size) {
    if (!library || size <= 0 || size > 512) return nullptr;
    std::string file = fileFor(name ? name : "");
    FT_Face f = nullptr;
    auto it = faces.find(file);
    if (it != faces.end()) {
      f = it->second;
    } else {
      if (FT_New_Face(library, file.c_str(), 0, &f) != 0 && FT_New_Face(library, kFallbackFont, 0, &f) != 0)
        return nullptr;
      // Stored under the file asked for even when the fallback was opened in its place, so the
      // failed open is not repeated.
      faces[file] = f;
    }
    if (FT_Set_Pixel_Sizes(f, 0, FT_UInt(size)) != 0) return nullptr;
    return f;
  }
};

// Built on first use, so FreeType is not started until some text is measured or drawn.
Fonts& fonts() {
  static Fonts f;
  return f;
}

// The next code point of UTF-8 text; a broken sequence gives U+FFFD.
u32 nextCodePoint(const char*& s) {
  // The caller must not be at the terminator: this byte is consumed unconditionally.
  const u8 c = u8(*s++);
  if (c < 0x80) return c;
  // The lead byte tells how many continuation bytes follow; a stray continuation byte (0x80 to
  // 0xbf) gives -1 and is skipped alone.
  s32 extra = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : -1;
  if (extra < 0) return 0xfffd;
  // The mask keeps the lead byte's payload: 0x1f, 0x0f or 0x07 for one, two or three further
  // bytes. For C3 A9, 0xc3 & 0x1f is 3, and 3 << 6 | 0x29 gives U+00E9.
  u32 cp = c & (0x3f >> extra);
  for (s32 i = 0; i < extra; ++i) {
    // The offending byte is left unread and starts the next code point. This also stops a sequence
    // cut short by the end of the text from running past the terminator.
    if ((u8(*s) & 0xc0) != 0x80) return 0xfffd;
    cp = (cp << 6) | (u8(*s++) & 0x3f);
  }
  return cp;
}

// Draws the text's coverage into an alpha bitmap of the measured box.
bool rasterise(const MovieView::TextLayer& layer, std::vector<u8>* out, s32* w, s32* h) {
  // False leaves the outputs untouched. Otherwise the box is the layer's measured size rounded up,
  // at least one pixel each way, so a width of 37.25 gives 38 columns.
  FT_Face f = fonts().face(layer.fontName.c_str(), layer.fontSize);
  if (!f) return false;
  *w = std::max(1, s32(std::ceil(layer.width)));
  *h = std::max(1, s32(std::ceil(layer.height)));
  out->assign(size_t(*w) * size_t(*h), 0);
  // FreeType metrics are in 1/64 pixel, so the shift gives whole pixels. The baseline lies one
  // ascender below the top of the box.
  const s32 baseline = s32(f->size->metrics.ascender >> 6);
  s32 penX = 0;
  for (const char* s = layer.text.c_str(); *s;) {
    const u32 cp = nextCodePoint(s);
    // A character that cannot be loaded is left out and does not move the pen, just as measureText
    // adds no advance for it.
    if (FT_Load_Char(f, cp, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot g = f->glyph;
    for (u32 row = 0; row < g->bitmap.rows; ++row) {
      // bitmap_top is the distance from the baseline up to the glyph's first row, while y runs
      // downwards, hence the subtraction. With a baseline of 15 and a bitmap_top of 12 the first
      // row lands on y 3.
      const s32 y = baseline - g->bitmap_top + s32(row);
      if (y < 0 || y >= *h) continue;
      for (u32 col = 0; col < g->bitmap.width; ++col) {
        const s32 x = penX + g->bitmap_left + s32(col);
        // Glyphs may reach outside their advance, to the left of the pen for instance; what falls
        // outside the box is dropped so the write stays within the bitmap.
        if (x < 0 || x >= *w) continue;
        u8& dst = (*out)[size_t(y) * size_t(*w) + size_t(x)];
        // Where neighbouring glyphs overlap the stronger coverage wins, so the empty edge of one
        // does not erase the other. Rows are stepped by pitch, which may differ from the width.
        dst = std::max(dst, g->bitmap.buffer[s64(row) * g->bitmap.pitch + col]);
      }
    }
    penX += s32(g->advance.x >> 6);
  }
  return true;
}

// Creates the texture on first use and refills the same name later. It works on the active texture
// unit and leaves the texture bound there. Rows must be tightly packed, with GL_UNPACK_ALIGNMENT
// at 1. Clamping and filtering without mipmaps are what OpenGL ES 2 requires for sizes that are
// not powers of two.
void upload(u32* id, GLenum format, s32 w, s32 h, const u8* data) {
  if (!*id) glGenTextures(1, id);
  glBindTexture(GL_TEXTURE_2D, *id);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), w, h, 0, format, GL_UNSIGNED_BYTE, data);
}

// Returns 0 when the shader does not compile, with nothing left to delete.
u32 compile(GLenum kind, const char* text) {
  const u32 s = glCreateShader(kind);
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// The GL state the view changes, put back after it draws.
struct SavedState {
  // vao stays 0 when vertex array objects are not available, as save then skips the query.
  GLint program, arrayBuffer, activeTexture, texture[2], viewport[4], scissorBox[4], unpack, vao = 0;
  GLboolean blend, depth, cull, scissor, stencil, colourMask[4];
  GLint blendSrcRgb, blendDstRgb, blendSrcAlpha, blendDstAlpha;
  GLfloat clear[4];
  // One vertex attribute's setup, kept for locations 0 and 1, the two that the view uses.
  struct Attrib {
    GLint enabled, size, type, normalized, stride, buffer;
    void* pointer;
  } attrib[2];

  void save(bool vaos) {
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    // Read before the loop below, which switches units itself; the two units are those of the luma
    // and chroma textures.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    for (u32 i = 0; i < 2; ++i) {
      glActiveTexture(GL_TEXTURE0 + i);
      glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture[i]);
    }
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
    if (vaos) glGetIntegerv(0x85B5 /* GL_VERTEX_ARRAY_BINDING */, &vao);
    blend = glIsEnabled(GL_BLEND);
    depth = glIsEnabled(GL_DEPTH_TEST);
    cull = glIsEnabled(GL_CULL_FACE);
    scissor = glIsEnabled(GL_SCISSOR_TEST);
    stencil = glIsEnabled(GL_STENCIL_TEST);
    glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
    glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &blendDstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDstAlpha);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  }
  // Apart from save because attribute state belongs to the bound vertex array: compose calls this
  // after binding array 0, so it is that array's state which is kept.
  void saveAttribs() {
    for (u32 i = 0; i < 2; ++i) {
      Attrib& a = attrib[i];
      glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &a.enabled);
      glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_SIZE, &a.size);
      glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_TYPE, &a.type);
      glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &a.normalized);
      glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &a.stride);
      glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &a.buffer);
      glGetVertexAttribPointerv(i, GL_VERTEX_ATTRIB_ARRAY_POINTER, &a.pointer);
    }
  }
  void restoreAttribs() {
    for (u32 i = 0; i < 2; ++i) {
      const Attrib& a = attrib[i];
      // glVertexAttribPointer records whichever buffer is bound at the call, so each attribute's
      // own buffer is bound first. This disturbs the array buffer binding, which restore must
      // therefore set afterwards.
      glBindBuffer(GL_ARRAY_BUFFER, GLuint(a.buffer));
      glVertexAttribPointer(i, a.size, GLenum(a.type), GLboolean(a.normalized), a.stride, a.pointer);
      if (a.enabled) glEnableVertexAttribArray(i);
      else glDisableVertexAttribArray(i);
    }
  }
  static void set(GLenum cap, GLboolean on) {
    if (on) glEnable(cap);
    else glDisable(cap);
  }
  void restore() {
    glUseProgram(GLuint(program));
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(arrayBuffer));
    for (u32 i = 0; i < 2; ++i) {
      glActiveTexture(GL_TEXTURE0 + i);
      glBindTexture(GL_TEXTURE_2D, GLuint(texture[i]));
    }
    // Comes after the loop, which leaves unit 1 active.
    glActiveTexture(GLenum(activeTexture));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpack);
    set(GL_BLEND, blend);
    set(GL_DEPTH_TEST, depth);
    set(GL_CULL_FACE, cull);
    set(GL_SCISSOR_TEST, scissor);
    set(GL_STENCIL_TEST, stencil);
    glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
    glBlendFuncSeparate(GLenum(blendSrcRgb), GLenum(blendDstRgb), GLenum(blendSrcAlpha), GLenum(blendDstAlpha));
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
  }
};

using BindVertexArray = void (*)(GLuint);

}  // namespace

MovieView::MovieView(s32 frameWidth, s32 frameHeight) : mFrameWidth(frameWidth), mFrameHeight(frameHeight) {}

// Deletes GL objects, so the view must be destroyed while its context is current.
MovieView::~MovieView() { releaseGL(); }

void MovieView::releaseGL() {
  // The view lives on the main thread with the context: what it made goes with it.
  if (mProgram) glDeleteProgram(mProgram);
  if (mBuffer) glDeleteBuffers(1, &mBuffer);
  if (mLuma.id) glDeleteTextures(1, &mLuma.id);
  if (mChroma.id) glDeleteTextures(1, &mChroma.id);
  for (Texture& t : mTextTextures)
    if (t.id) glDeleteTextures(1, &t.id);
  // Clearing the ids matters as much as deleting: zero is what ensureProgram, upload and compose
  // take to mean not made yet.
  mTextTextures.clear();
  mProgram = mBuffer = 0;
  mLuma = mChroma = Texture{};
}

void MovieView::setContent(f64 centreX, f64 centreY, s32 width, s32 height) {
  mCentreX = centreX;
  mCentreY = centreY;
  mWidth = width;
  mHeight = height;
}

void MovieView::setContentTransform(f64 scale, f64 angle) {
  mScale = scale;
  mAngle = angle;
}

// Layers are drawn in the order they are added, so a shadow has to come before its text. The
// textures are made at the next compose.
void MovieView::addSubtitleLayer(const TextLayer& layer) {
  mText.push_back(layer);
  mTextDirty = true;
}

// Null is ignored and the last picture stays on view. The buffer is held by shared ownership until
// it is replaced, and its pixels reach GL at the next compose.
void MovieView::setPicture(std::shared_ptr<CVPixelBuffer> picture) {
  if (!picture) return;
  mpPicture = std::move(picture);
  mPictureDirty = true;
}

void MovieView::handleSingleTapFrom() {
  if (native::movie::isTapStop()) native::movie::stop();
}

namespace {
bool sTouchDown = false;  // main thread: one touch began on the shown view
}

bool MovieView::takeTouches(bool began, bool ended, u32 count) {
  MovieView* view = native::movie::getView();
  if (!view || view->isHidden()) {
    // Forgotten here so that a touch begun before the view was hidden cannot end as a tap on the
    // view shown next.
    sTouchDown = false;
    return false;
  }
  // Any beginning that brings the count to something other than one cancels a tap under way: a
  // second finger sets this to false, and lifting it stops nothing.
  if (began) sTouchDown = count == 1;
  if (ended && sTouchDown) {
    sTouchDown = false;
    view->handleSingleTapFrom();
  }
  // While the view is shown every touch is claimed, tap or not.
  return true;
}

bool MovieView::takeGesture(bool singleTap) {
  MovieView* view = native::movie::getView();
  if (!view || view->isHidden()) return false;
  if (singleTap) view->handleSingleTapFrom();
  // Gestures other than a single tap are claimed too, with no effect.
  return true;
}

// Null text measures as no characters: width 0 and still a full line height. On failure the
// outputs are left as they were.
bool MovieView::measureText(const char* fontName, s32 fontSize, const char* text, f64* width, f64* height) {
  FT_Face f = fonts().face(fontName, fontSize);
  if (!f) return false;
  s64 advance = 0;
  for (const char* s = text ? text : ""; *s;) {
    const u32 cp = nextCodePoint(s);
    if (FT_Load_Char(f, cp, FT_LOAD_DEFAULT) == 0) advance += f->glyph->advance.x;
  }
  *width = f64(advance) / 64.0;
  *height = f64(f->size->metrics.ascender - f->size->metrics.descender) / 64.0;
  return true;
}

// Builds the program and the vertex buffer once, when first drawn. On failure mProgram stays 0, so
// the next compose tries again and this one shows plain black.
bool MovieView::ensureProgram() {
  if (mProgram) return true;
  const u32 vs = compile(GL_VERTEX_SHADER, kVertex);
  const u32 fs = compile(GL_FRAGMENT_SHADER, kFragment);
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return false;
  }
  mProgram = glCreateProgram();
  glAttachShader(mProgram, vs);
  glAttachShader(mProgram, fs);
  // Locations take effect at linking, so they are bound before it. 0 and 1 must agree with the
  // attributes compose sets up and SavedState keeps.
  glBindAttribLocation(mProgram, 0, "aPosition");
  glBindAttribLocation(mProgram, 1, "aCoord");
  glLinkProgram(mProgram);
  // The attached program keeps the shaders alive, so they go with it and need no handle here.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(mProgram, GL_LINK_STATUS, &ok);
  if (!ok) {
    glDeleteProgram(mProgram);
    mProgram = 0;
    return false;
  }
  mModeUniform = glGetUniformLocation(mProgram, "uMode");
  mColourUniform = glGetUniformLocation(mProgram, "uColour");
  glUseProgram(mProgram);
  // Sampler values are stored in the program, so setting them once is enough: luma on unit 0,
  // chroma on unit 1.
  glUniform1i(glGetUniformLocation(mProgram, "uLuma"), 0);
  glUniform1i(glGetUniformLocation(mProgram, "uChroma"), 1);
  glGenBuffers(1, &mBuffer);
  return true;
}

// A box in content coordinates (from the picture's centre, y down) through
// the content transform into clip space.
void MovieView::drawQuad(f64 left, f64 top, f64 w, f64 h, s32 mode, const f32 colour[4], s32 width, s32 height) {
  const f64 c = std::cos(mAngle), s = std::sin(mAngle);
  // The corners go top left, top right, bottom left, bottom right, the order in which a triangle
  // strip fills the box. Texture row 0 goes to the top edge, matching bitmaps stored top row
  // first.
  const f64 xs[4] = {left, left + w, left, left + w};
  const f64 ys[4] = {top, top, top + h, top + h};
  const f32 us[4] = {0, 1, 0, 1}, vs[4] = {0, 0, 1, 1};
  f32 v[16];
  for (u32 i = 0; i < 4; ++i) {
    // Scale, then turn, then move to the centre. With y down a positive angle turns clockwise on
    // screen.
    const f64 x = xs[i] * mScale, y = ys[i] * mScale;
    const f64 px = mCentreX + x * c - y * s;
    const f64 py = mCentreY + x * s + y * c;
    // Pixels to clip space, with y flipped. On a 640 by 960 target the point (0, 240) becomes x -1
    // and y 1 - 0.5 = 0.5.
    v[i * 4 + 0] = f32(px / width * 2.0 - 1.0);
    v[i * 4 + 1] = f32(1.0 - py / height * 2.0);
    v[i * 4 + 2] = us[i];
    v[i * 4 + 3] = vs[i];
  }
  glUniform1i(mModeUniform, mode);
  glUniform4fv(mColourUniform, 1, colour);
  // Replaces the buffer's contents for each quad; mBuffer must be bound and the attribute pointers
  // set, as compose does before its first quad.
  glBufferData(GL_ARRAY_BUFFER, sizeof v, v, GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void MovieView::compose(s32 width, s32 height) {
  if (mHidden || width <= 0 || height <= 0) return;
  // Null where the entry point is not to be had; then there is no vertex array to step out of.
  auto bindVao = reinterpret_cast<BindVertexArray>(iOSGLView::getProcAddress("glBindVertexArray"));
  SavedState saved;
  saved.save(bindVao != nullptr);
  // The attribute changes below land in array 0 and not in the one the game left bound.
  if (bindVao) bindVao(0);
  saved.saveAttribs();

  glViewport(0, 0, width, height);
  // glClear obeys the scissor box and the colour mask, so both are opened up before the clear or
  // parts of the game's frame would remain.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_STENCIL_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // The view is opaque black.
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  if (ensureProgram()) {
    glUseProgram(mProgram);
    // Rows are uploaded without padding. Under GL's default alignment of 4 a luma row 30 bytes
    // wide would be read as 32 and the picture would shear.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (mpPicture && mPictureDirty) {
      const CVPixelBuffer& p = *mpPicture;
      std::vector<u8> tight;
      // Plane 0 has one byte a pixel, plane 1 a pair of chroma bytes. OpenGL ES 2 cannot be told a
      // row length, so each row is copied without the buffer's padding. As luminance and alpha the
      // pair reaches the shader in r and a.
      for (u32 plane = 0; plane < 2; ++plane) {
        const s32 pw = p.getWidthOfPlane(plane), ph = p.getHeightOfPlane(plane);
        const s32 bpp = plane == 0 ? 1 : 2;
        tight.resize(size_t(pw) * size_t(ph) * size_t(bpp));
        for (s32 y = 0; y < ph; ++y)
          std::memcpy(tight.data() + size_t(y) * size_t(pw * bpp),
                      p.getBaseAddressOfPlane(plane) + s64(y) * p.getBytesPerRowOfPlane(plane), size_t(pw * bpp));
        glActiveTexture(GL_TEXTURE0 + plane);
        Texture& t = plane == 0 ? mLuma : mChroma;
        upload(&t.id, plane == 0 ? GL_LUMINANCE : GL_LUMINANCE_ALPHA, pw, ph, tight.data());
        t.width = pw;
        t.height = ph;
      }
      mPictureDirty = false;
    }
    if (mTextDirty) {
      for (Texture& t : mTextTextures)
        if (t.id) glDeleteTextures(1, &t.id);
      // One slot for each text layer, so both lists share an index. A layer that cannot be
      // rasterised keeps id 0 and is skipped when drawing.
      mTextTextures.assign(mText.size(), Texture{});
      std::vector<u8> alpha;
      glActiveTexture(GL_TEXTURE0);
      for (size_t i = 0; i < mText.size(); ++i) {
        s32 w = 0, h = 0;
        if (!rasterise(mText[i], &alpha, &w, &h)) continue;
        upload(&mTextTextures[i].id, GL_ALPHA, w, h, alpha.data());
        mTextTextures[i].width = w;
        mTextTextures[i].height = h;
      }
      mTextDirty = false;
    }
    glBindBuffer(GL_ARRAY_BUFFER, mBuffer);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    // Each vertex is four floats, 16 bytes: the position at offset 0 and the texture coordinate at
    // 8.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(0));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(8));
    // The content layer clips to its bounds: the turns are quarter turns, so
    // its box on screen is a rectangle.
    {
      const f64 c = std::fabs(std::cos(mAngle)), s = std::fabs(std::sin(mAngle));
      // Half the size of the turned box. For 480 by 320 at scale 2 and a quarter turn, cosine 0
      // and sine 1 give hw 320 and hh 480: width and height change places.
      const f64 hw = (mWidth * c + mHeight * s) * mScale / 2.0, hh = (mWidth * s + mHeight * c) * mScale / 2.0;
      const s32 x0 = s32(std::floor(mCentreX - hw + 0.5)), x1 = s32(std::floor(mCentreX + hw + 0.5));
      const s32 y0 = s32(std::floor(mCentreY - hh + 0.5)), y1 = s32(std::floor(mCentreY + hh + 0.5));
      glEnable(GL_SCISSOR_TEST);
      // GL counts the scissor box from the bottom, so its lower edge is height - y1. A negative
      // size would be a GL error, hence the lower bound of 0.
      glScissor(x0, height - y1, std::max(0, x1 - x0), std::max(0, y1 - y0));
    }
    const f32 white[4] = {1, 1, 1, 1};
    if (mpPicture && mLuma.id && mChroma.id) {
      // The picture is opaque, and the game may have left blending on.
      glDisable(GL_BLEND);
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, mLuma.id);
      glActiveTexture(GL_TEXTURE1);
      glBindTexture(GL_TEXTURE_2D, mChroma.id);
      drawQuad(-mWidth / 2.0, -mHeight / 2.0, mWidth, mHeight, 0, white, width, height);
    }
    glEnable(GL_BLEND);
    // Alpha has its own factors so that the target stays opaque: over an alpha of 1, a + 1 * (1 -
    // a) is 1 for any text coverage.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    for (size_t i = 0; i < mText.size() && i < mTextTextures.size(); ++i) {
      if (!mTextTextures[i].id) continue;
      const TextLayer& t = mText[i];
      glBindTexture(GL_TEXTURE_2D, mTextTextures[i].id);
      const f32 colour[4] = {t.red, t.green, t.blue, t.alpha};
      // The subtitle layer's centre lies on the picture's centre.
      drawQuad(t.left - SUBTITLE_LAYER_SIDE / 2.0, t.top - SUBTITLE_LAYER_SIDE / 2.0, mTextTextures[i].width,
               mTextTextures[i].height, 1, colour, width, height);
    }
  }
  // In this order: attributes while array 0 is still bound, then the game's array, then the rest,
  // which includes the array buffer binding that restoring attributes changed.
  saved.restoreAttribs();
  if (bindVao) bindVao(GLuint(saved.vao));
  saved.restore();
}
