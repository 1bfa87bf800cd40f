// The game's font textures as OpenGL names, and the atlas they receive.
//
// A recorded texture is a name in a share group (see gl_context.h) whose image the module keeps
// as its font's atlas. It owes the atlas until it holds it: the whole image while what it holds is
// not the module's atlas (the game's own image, or nothing yet), and once it is, only the rows the
// CPU atlas changed since it last received them, plus any rows the game itself wrote over.
#pragma once
#include <windows.h>
#include <GL/gl.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "glyphs/cpu_atlas.h"
#include "graphics/atlas_layout.h"
#include "graphics/font_layouts.h"
#include "graphics/opengl/gl_context_info.h"

class FontList;
class GlyphCacheLock;
class OwnGl;
struct GlyphFont;
struct OwnGlCalls;

class GlFontTextures {
 public:
  GlFontTextures(FontList& fonts, GlyphCacheLock& glyphLock, OwnGl& own) noexcept
      : fonts_(fonts), glyphLock_(glyphLock), own_(own) {}
  GlFontTextures(const GlFontTextures&) = delete;
  GlFontTextures& operator=(const GlFontTextures&) = delete;

  // Whether any name is recorded at all: the handlers' cheap first test.
  bool Any() const noexcept { return count_.load() != 0; }

  // The layout of the font's textures once one was recognised (always four bytes: the atlas is
  // sent as BGRA); kNone before.
  AtlasLayout LayoutOf(const GlyphFont* font) const noexcept { return layouts_.Of(font); }

  // The game specified level 0 of `name` anew. With a font (its data had a font texture's key)
  // the name is that font's texture from now on and owes the whole atlas; without, a recorded
  // name is forgotten: its texture holds something else now.
  void ImageSpecified(uint32_t group, GLuint name, GlyphFont* font) noexcept;
  // The game's sub-image data had a font texture's key: the name is recorded (owing the whole
  // atlas) unless it already is.
  void SubImageRecognised(uint32_t group, GLuint name, GlyphFont* font) noexcept;
  // The game wrote rows [top, top + height) of level 0 of `name` itself; a recorded texture that
  // holds the atlas owes them again.
  void RowsOverwritten(uint32_t group, GLuint name, GLint top, GLsizei height) noexcept;
  // Names deleted by the game, or every name of a group whose last context is gone.
  void TexturesDeleted(uint32_t group, const GLuint* names, GLsizei count) noexcept;
  void ShareGroupGone(uint32_t group) noexcept;

  // True when no glyph is queued and no recorded texture owes anything, in any context: a bind has
  // nothing to do. Takes no lock; a change being made on another thread may be seen a bind later.
  bool Idle() const noexcept;
  // True when a glyph is queued or a texture of the group owes anything: a bind has work to do.
  bool WorkWaiting(uint32_t group) noexcept;

  // Under a try of the glyph cache lock (nothing happens when it is busy): writes the queued
  // glyphs into the CPU atlas, then sends what they owe to the current context's recorded
  // textures (only to `only` when it is not 0), binding each on GL_TEXTURE_2D of the active unit
  // and binding the game's texture back afterwards. Nothing else the game can see changes.
  void SendOwed(const GlContextInfo& context, GLuint only = 0) noexcept;

 private:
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

  static bool Owes(const RecordedTexture& texture) noexcept;
  static void SendTo(const OwnGlCalls& gl, const RecordedTexture& texture) noexcept;
  RecordedTexture* Find(uint32_t group, GLuint name) noexcept;
  void Record(GlyphFont* font, uint32_t group, GLuint name);
  template <typename Doomed>
  void EraseIf(Doomed doomed);
  void OwesWholeImage(RecordedTexture& texture, GlyphFont* font) noexcept;
  bool AnyGlyphsQueued() const noexcept;
  uint32_t AtlasVersions() const noexcept;
  void NoteQuietIfNothingOwed() noexcept;

  FontList& fonts_;
  GlyphCacheLock& glyphLock_;
  OwnGl& own_;
  FontLayouts layouts_;

  // A game records one or two font textures: a short list under a slim lock. No GL call is made
  // under it, and nothing is waited for while it is held.
  SRWLOCK lock_ = SRWLOCK_INIT;
  std::vector<RecordedTexture> textures_;
  std::atomic<size_t> count_{0};
  uint32_t lastStamp_ = 0;

  // The binds' fast way out, read without any lock: set while no recorded texture owes anything
  // as of the CPU atlas versions summed in quietVersions_. Cleared (under the list's lock) by
  // every change that makes a texture owe something; a drain anywhere moves the versions on.
  std::atomic<bool> quiet_{false};
  std::atomic<uint32_t> quietVersions_{0};
};
