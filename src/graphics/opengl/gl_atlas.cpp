#include "graphics/opengl/gl_atlas.h"

#include <GL/glext.h>

#include <atomic>
#include <vector>

#include "base/srw_lock.h"
#include "glyphs/glyph_cache_lock.h"
#include "glyphs/glyph_font.h"
#include "graphics/graphics_context.h"
#include "graphics/module_work.h"
#include "graphics/opengl/gl_calls.h"

namespace {

// Changed rows closer than this go in one upload.
constexpr uint32_t kJoinGap = 32;
// Textures brought up to date per bind; any more wait for the next one.
constexpr size_t kMaxTexturesPerPass = 16;
// The format every recognition gives the font: the atlas is sent at four bytes per pixel.
constexpr uint32_t kRgbaTextureFormat = 21;

struct RecordedTexture {
  GlyphFont* font;
  uint32_t group;
  GLuint name;
  // The module put the atlas there and the game has not specified the image anew since.
  bool holdsAtlas;
  uint32_t seen;          // the CPU atlas version it holds, when it holds the atlas
  AtlasRows overwritten;  // rows the game wrote over since (none: top == bottom)
  // Changes with every change the game makes to the record, so an upload that raced with one
  // does not mark the record up to date.
  uint32_t stamp;
};

// A game records one or two font textures: a short list under a slim lock. No GL call is made
// under it, and nothing is waited for while it is held.
SRWLOCK g_lock = SRWLOCK_INIT;
std::vector<RecordedTexture> g_textures;
std::atomic<size_t> g_count{0};
uint32_t g_lastStamp = 0;

// The binds' fast way out, read without any lock: set while no recorded texture owes anything
// as of the CPU atlas versions summed in g_quietVersions. Cleared (under the list's lock) by every
// change that makes a texture owe something; a drain anywhere moves the versions on.
std::atomic<bool> g_quiet{false};
std::atomic<uint32_t> g_quietVersions{0};

RecordedTexture* Find(uint32_t group, GLuint name) {
  for (RecordedTexture& texture : g_textures) {
    if (texture.group == group && texture.name == name) return &texture;
  }
  return nullptr;
}

// Under the exclusive lock.
void Record(GlyphFont* font, uint32_t group, GLuint name) {
  g_textures.push_back(RecordedTexture{font, group, name, false, 0, {0, 0}, ++g_lastStamp});
  g_count.store(g_textures.size());
  g_quiet.store(false);
}

template <typename Doomed>
void EraseIf(Doomed doomed) {
  for (size_t i = g_textures.size(); i-- > 0;) {
    if (doomed(g_textures[i])) g_textures.erase(g_textures.begin() + static_cast<ptrdiff_t>(i));
  }
  g_count.store(g_textures.size());
}

void OwesWholeImage(RecordedTexture& texture, GlyphFont* font) {
  texture.font = font;
  texture.holdsAtlas = false;
  texture.overwritten = {0, 0};
  texture.stamp = ++g_lastStamp;
  g_quiet.store(false);
}

bool Owes(const RecordedTexture& texture) {
  return !texture.holdsAtlas || texture.seen != texture.font->atlas.Version() || texture.overwritten.Count() != 0;
}

bool AnyGlyphsQueued() {
  const FontList* fonts = Graphics().fonts;
  for (GlyphFont* font = fonts != nullptr ? fonts->First() : nullptr; font != nullptr; font = font->next) {
    if (font->cache.HasPending()) return true;
  }
  return false;
}

uint32_t AtlasVersions() {
  const FontList* fonts = Graphics().fonts;
  uint32_t sum = 0;
  for (GlyphFont* font = fonts != nullptr ? fonts->First() : nullptr; font != nullptr; font = font->next) {
    sum += font->atlas.Version();
  }
  return sum;
}

// Under the list's lock (either kind: nothing changes the list meanwhile). The versions are read
// first: a drain on another thread after that makes them differ from what is kept, never hides.
void NoteQuietIfNothingOwed() {
  const uint32_t versions = AtlasVersions();
  for (const RecordedTexture& texture : g_textures) {
    if (Owes(texture)) return;
  }
  g_quietVersions.store(versions);
  g_quiet.store(true);
}

// Sends what the bound texture owes. A texture that does not hold the atlas gets the whole image
// (which also makes it the atlas's size and format); one that does gets the changed rows only.
// The CPU atlas keeps the sheet's bytes, blue first: GL_BGRA gives every API the same colours.
void SendTo(const OwnGlCalls& gl, const RecordedTexture& texture) {
  const CpuAtlas& atlas = texture.font->atlas;
  const uint8_t* pixels = atlas.Pixels();
  if (!texture.holdsAtlas) {
    gl.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kAtlasWidth, kAtlasHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    return;
  }
  auto sendRows = [&](AtlasRows rows) {
    gl.texSubImage2D(GL_TEXTURE_2D, 0, 0, static_cast<GLint>(rows.top), kAtlasWidth, static_cast<GLsizei>(rows.Count()),
                     GL_BGRA, GL_UNSIGNED_BYTE, pixels + size_t{rows.top} * CpuAtlas::kPitch);
  };
  atlas.ForEachChangedRun(texture.seen, kJoinGap, sendRows);
  if (texture.overwritten.Count() != 0) sendRows(texture.overwritten);
}

bool IsImmutable(const GlContextInfo& context) {
  if (!context.immutableTextures) return false;
  GLint immutable = GL_FALSE;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
  return immutable != GL_FALSE;
}

}  // namespace

bool HasGlFontTextures() noexcept { return g_count.load() != 0; }

void GlImageSpecified(uint32_t group, GLuint name, GlyphFont* font) noexcept {
  if (name == 0 || (font == nullptr && !HasGlFontTextures())) return;
  if (font != nullptr) font->textureFormat.store(kRgbaTextureFormat);
  try {
    ExclusiveLock held(g_lock);
    RecordedTexture* texture = Find(group, name);
    if (font == nullptr) {
      if (texture != nullptr) EraseIf([&](const RecordedTexture& t) { return &t == texture; });
    } else if (texture != nullptr) {
      OwesWholeImage(*texture, font);
    } else {
      Record(font, group, name);
    }
  } catch (...) {
    // No memory for the record: the texture stays the game's own.
  }
}

void GlSubImageRecognised(uint32_t group, GLuint name, GlyphFont* font) noexcept {
  if (name == 0 || font == nullptr) return;
  font->textureFormat.store(kRgbaTextureFormat);
  try {
    ExclusiveLock held(g_lock);
    RecordedTexture* texture = Find(group, name);
    if (texture == nullptr) {
      Record(font, group, name);
    } else if (texture->font != font) {
      OwesWholeImage(*texture, font);
    }
  } catch (...) {
  }
}

void GlRowsOverwritten(uint32_t group, GLuint name, GLint top, GLsizei height) noexcept {
  if (!HasGlFontTextures() || height <= 0 || top >= static_cast<GLint>(kAtlasHeight)) return;
  const uint32_t from = top < 0 ? 0 : static_cast<uint32_t>(top);
  const int64_t end = int64_t{top} + height;
  if (end <= 0) return;
  const uint32_t to = end > kAtlasHeight ? kAtlasHeight : static_cast<uint32_t>(end);
  ExclusiveLock held(g_lock);
  RecordedTexture* texture = Find(group, name);
  if (texture == nullptr) return;
  texture->stamp = ++g_lastStamp;  // an upload racing with this write must not count as complete
  g_quiet.store(false);
  if (!texture->holdsAtlas) return;  // owing the whole image covers these rows
  AtlasRows& rows = texture->overwritten;
  rows = rows.Count() == 0 ? AtlasRows{from, to}
                           : AtlasRows{from < rows.top ? from : rows.top, to > rows.bottom ? to : rows.bottom};
}

void GlTexturesDeleted(uint32_t group, const GLuint* names, GLsizei count) noexcept {
  if (!HasGlFontTextures() || names == nullptr || count <= 0) return;
  ExclusiveLock held(g_lock);
  EraseIf([&](const RecordedTexture& texture) {
    if (texture.group != group) return false;
    for (GLsizei i = 0; i < count; ++i) {
      if (names[i] == texture.name) return true;
    }
    return false;
  });
}

void GlShareGroupGone(uint32_t group) noexcept {
  if (group == 0 || !HasGlFontTextures()) return;
  ExclusiveLock held(g_lock);
  EraseIf([&](const RecordedTexture& texture) { return texture.group == group; });
}

bool GlAtlasIdle() noexcept {
  if (AnyGlyphsQueued()) return false;
  return !HasGlFontTextures() || (g_quiet.load() && g_quietVersions.load() == AtlasVersions());
}

bool GlAtlasWorkWaiting(uint32_t group) noexcept {
  if (AnyGlyphsQueued()) return true;
  if (!HasGlFontTextures()) return false;
  SharedLock held(g_lock);
  for (const RecordedTexture& texture : g_textures) {
    if (texture.group == group && Owes(texture)) return true;
  }
  NoteQuietIfNothingOwed();
  return false;
}

void SendOwedAtlases(const GlContextInfo& context, GLuint only) noexcept {
  const GraphicsContext& graphics = Graphics();
  if (graphics.glyphLock == nullptr || graphics.fonts == nullptr) return;
  GlyphCacheLockTry glyphs(*graphics.glyphLock);
  if (!glyphs) return;  // everything stays owed for a later bind
  ModuleWorkScope ownWork;
  for (GlyphFont* font = graphics.fonts->First(); font != nullptr; font = font->next) DrainPendingGlyphs(font);

  // Copies: the list may change while the uploads run without its lock.
  RecordedTexture owed[kMaxTexturesPerPass];
  size_t count = 0;
  {
    SharedLock held(g_lock);
    for (const RecordedTexture& texture : g_textures) {
      if (count == kMaxTexturesPerPass) break;
      if (texture.group == context.group && (only == 0 || texture.name == only) && Owes(texture) &&
          texture.font->atlas.Pixels() != nullptr) {
        owed[count++] = texture;
      }
    }
  }
  // Inside a display list being compiled the uploads would be recorded instead of made.
  if (count == 0 || CompilingDisplayList(context)) return;

  const OwnGlCalls& gl = OwnGl();
  const GLuint gameTexture = BoundTexture2D();
  bool immutable[kMaxTexturesPerPass] = {};
  {
    OwnUnpackScope unpack(context);
    for (size_t i = 0; i < count; ++i) {
      gl.bindTexture(GL_TEXTURE_2D, owed[i].name);
      // Storage the game made immutable cannot be specified anew: the atlas cannot go there.
      immutable[i] = !owed[i].holdsAtlas && IsImmutable(context);
      if (!immutable[i]) SendTo(gl, owed[i]);
    }
    gl.bindTexture(GL_TEXTURE_2D, gameTexture);
  }

  ExclusiveLock held(g_lock);
  for (size_t i = 0; i < count; ++i) {
    RecordedTexture* texture = Find(owed[i].group, owed[i].name);
    if (texture == nullptr || texture->stamp != owed[i].stamp) continue;  // the game changed it meanwhile
    if (immutable[i]) {
      EraseIf([&](const RecordedTexture& t) { return &t == texture; });
      continue;
    }
    texture->holdsAtlas = true;
    texture->seen = texture->font->atlas.Version();  // stable: the glyph cache lock is still held
    texture->overwritten = {0, 0};
  }
  NoteQuietIfNothingOwed();
}
