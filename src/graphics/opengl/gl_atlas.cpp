#include "graphics/opengl/gl_atlas.h"

#include <GL/glext.h>

#include "base/srw_lock.h"
#include "glyphs/glyph_cache_lock.h"
#include "glyphs/glyph_font.h"
#include "graphics/module_work.h"
#include "graphics/opengl/gl_calls.h"

namespace {

// Changed rows closer than this go in one upload.
constexpr uint32_t kJoinGap = 32;
// Textures brought up to date per bind; any more wait for the next one.
constexpr size_t kMaxTexturesPerPass = 16;

}  // namespace

GlFontTextures::RecordedTexture* GlFontTextures::Find(uint32_t group, GLuint name) noexcept {
  for (RecordedTexture& texture : textures_) {
    if (texture.group == group && texture.name == name) return &texture;
  }
  return nullptr;
}

// Under the exclusive lock.
void GlFontTextures::Record(GlyphFont* font, uint32_t group, GLuint name) {
  textures_.push_back(RecordedTexture{font, group, name, false, 0, {0, 0}, ++lastStamp_});
  count_.store(textures_.size());
  quiet_.store(false);
}

template <typename Doomed>
void GlFontTextures::EraseIf(Doomed doomed) {
  for (size_t i = textures_.size(); i-- > 0;) {
    if (doomed(textures_[i])) textures_.erase(textures_.begin() + static_cast<ptrdiff_t>(i));
  }
  count_.store(textures_.size());
}

void GlFontTextures::OwesWholeImage(RecordedTexture& texture, GlyphFont* font) noexcept {
  texture.font = font;
  texture.holdsAtlas = false;
  texture.overwritten = {0, 0};
  texture.stamp = ++lastStamp_;
  quiet_.store(false);
}

bool GlFontTextures::Owes(const RecordedTexture& texture) noexcept {
  return !texture.holdsAtlas || texture.seen != texture.font->atlas.Version() || texture.overwritten.Count() != 0;
}

bool GlFontTextures::AnyGlyphsQueued() const noexcept {
  for (const GlyphFont* font = fonts_.First(); font != nullptr; font = font->next) {
    if (font->cache.HasPending()) return true;
  }
  return false;
}

uint32_t GlFontTextures::AtlasVersions() const noexcept {
  uint32_t sum = 0;
  for (const GlyphFont* font = fonts_.First(); font != nullptr; font = font->next) sum += font->atlas.Version();
  return sum;
}

// Under the list's lock (either kind: nothing changes the list meanwhile). The versions are read
// first: a drain on another thread after that makes them differ from what is kept, never hides.
void GlFontTextures::NoteQuietIfNothingOwed() noexcept {
  const uint32_t versions = AtlasVersions();
  for (const RecordedTexture& texture : textures_) {
    if (Owes(texture)) return;
  }
  quietVersions_.store(versions);
  quiet_.store(true);
}

// Sends what the bound texture owes. A texture that does not hold the atlas gets the whole image
// (which also makes it the atlas's size and format); one that does gets the changed rows only.
// The CPU atlas keeps the sheet's bytes, blue first: GL_BGRA gives every API the same colours.
void GlFontTextures::SendTo(const OwnGlCalls& gl, const RecordedTexture& texture) noexcept {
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

namespace {

bool IsImmutable(const GlContextInfo& context) {
  if (!context.immutableTextures) return false;
  GLint immutable = GL_FALSE;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
  return immutable != GL_FALSE;
}

}  // namespace

void GlFontTextures::ImageSpecified(uint32_t group, GLuint name, GlyphFont* font) noexcept {
  if (name == 0 || (font == nullptr && !Any())) return;
  // Every recognition sends the atlas at four bytes per pixel.
  if (font != nullptr) layouts_.Note(font, AtlasLayout::kFourBytes);
  try {
    ExclusiveLock held(lock_);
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

void GlFontTextures::SubImageRecognised(uint32_t group, GLuint name, GlyphFont* font) noexcept {
  if (name == 0 || font == nullptr) return;
  layouts_.Note(font, AtlasLayout::kFourBytes);
  try {
    ExclusiveLock held(lock_);
    RecordedTexture* texture = Find(group, name);
    if (texture == nullptr) {
      Record(font, group, name);
    } else if (texture->font != font) {
      OwesWholeImage(*texture, font);
    }
  } catch (...) {
  }
}

void GlFontTextures::RowsOverwritten(uint32_t group, GLuint name, GLint top, GLsizei height) noexcept {
  if (!Any() || height <= 0 || top >= static_cast<GLint>(kAtlasHeight)) return;
  const uint32_t from = top < 0 ? 0 : static_cast<uint32_t>(top);
  const int64_t end = int64_t{top} + height;
  if (end <= 0) return;
  const uint32_t to = end > kAtlasHeight ? kAtlasHeight : static_cast<uint32_t>(end);
  ExclusiveLock held(lock_);
  RecordedTexture* texture = Find(group, name);
  if (texture == nullptr) return;
  texture->stamp = ++lastStamp_;  // an upload racing with this write must not count as complete
  quiet_.store(false);
  if (!texture->holdsAtlas) return;  // owing the whole image covers these rows
  AtlasRows& rows = texture->overwritten;
  rows = rows.Count() == 0 ? AtlasRows{from, to}
                           : AtlasRows{from < rows.top ? from : rows.top, to > rows.bottom ? to : rows.bottom};
}

void GlFontTextures::TexturesDeleted(uint32_t group, const GLuint* names, GLsizei count) noexcept {
  if (!Any() || names == nullptr || count <= 0) return;
  ExclusiveLock held(lock_);
  EraseIf([&](const RecordedTexture& texture) {
    if (texture.group != group) return false;
    for (GLsizei i = 0; i < count; ++i) {
      if (names[i] == texture.name) return true;
    }
    return false;
  });
}

void GlFontTextures::ShareGroupGone(uint32_t group) noexcept {
  if (group == 0 || !Any()) return;
  ExclusiveLock held(lock_);
  EraseIf([&](const RecordedTexture& texture) { return texture.group == group; });
}

bool GlFontTextures::Idle() const noexcept {
  if (AnyGlyphsQueued()) return false;
  return !Any() || (quiet_.load() && quietVersions_.load() == AtlasVersions());
}

bool GlFontTextures::WorkWaiting(uint32_t group) noexcept {
  if (AnyGlyphsQueued()) return true;
  if (!Any()) return false;
  SharedLock held(lock_);
  for (const RecordedTexture& texture : textures_) {
    if (texture.group == group && Owes(texture)) return true;
  }
  NoteQuietIfNothingOwed();
  return false;
}

void GlFontTextures::SendOwed(const GlContextInfo& context, GLuint only) noexcept {
  GlyphCacheLockTry glyphs(glyphLock_);
  if (!glyphs) return;  // everything stays owed for a later bind
  ModuleWorkScope ownWork;
  for (GlyphFont* font = fonts_.First(); font != nullptr; font = font->next) DrainPendingGlyphs(font);

  // Copies: the list may change while the uploads run without its lock.
  RecordedTexture owed[kMaxTexturesPerPass];
  size_t count = 0;
  {
    SharedLock held(lock_);
    for (const RecordedTexture& texture : textures_) {
      if (count == kMaxTexturesPerPass) break;
      if (texture.group == context.group && (only == 0 || texture.name == only) && Owes(texture) &&
          texture.font->atlas.Pixels() != nullptr) {
        owed[count++] = texture;
      }
    }
  }
  // Inside a display list being compiled the uploads would be recorded instead of made.
  if (count == 0 || CompilingDisplayList(context)) return;

  const OwnGlCalls& gl = own_.Calls();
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

  ExclusiveLock held(lock_);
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
