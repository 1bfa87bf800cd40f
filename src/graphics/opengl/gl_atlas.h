// The game's font textures as OpenGL names, and the atlas they receive.
//
// A recorded texture is a name in a share group (see gl_context.h) whose image the module keeps
// as its font's atlas. It owes the atlas until it holds it: the whole image while what it holds is
// not the module's atlas (the game's own image, or nothing yet), and once it is, only the rows the
// CPU atlas changed since it last received them, plus any rows the game itself wrote over.
#pragma once
#include <windows.h>
#include <GL/gl.h>

#include <cstdint>

#include "graphics/opengl/gl_context.h"

struct GlyphFont;

// Whether any name is recorded at all: the handlers' cheap first test.
bool HasGlFontTextures() noexcept;

// The game specified level 0 of `name` anew. With a font (its data had a font texture's key) the
// name is that font's texture from now on and owes the whole atlas; without, a recorded name is
// forgotten: its texture holds something else now.
void GlImageSpecified(uint32_t group, GLuint name, GlyphFont* font) noexcept;
// The game's sub-image data had a font texture's key: the name is recorded (owing the whole atlas)
// unless it already is.
void GlSubImageRecognised(uint32_t group, GLuint name, GlyphFont* font) noexcept;
// The game wrote rows [top, top + height) of level 0 of `name` itself; a recorded texture that
// holds the atlas owes them again.
void GlRowsOverwritten(uint32_t group, GLuint name, GLint top, GLsizei height) noexcept;
// Names deleted by the game, or every name of a group whose last context is gone.
void GlTexturesDeleted(uint32_t group, const GLuint* names, GLsizei count) noexcept;
void GlShareGroupGone(uint32_t group) noexcept;

// True when no glyph is queued and no recorded texture owes anything, in any context: a bind has
// nothing to do. Takes no lock; a change being made on another thread may be seen a bind later.
bool GlAtlasIdle() noexcept;
// True when a glyph is queued or a texture of the group owes anything: a bind has work to do.
bool GlAtlasWorkWaiting(uint32_t group) noexcept;

// Under a try of the glyph cache lock (nothing happens when it is busy): writes the queued glyphs
// into the CPU atlas, then sends what they owe to the current context's recorded textures (only to
// `only` when it is not 0), binding each on GL_TEXTURE_2D of the active unit and binding the
// game's texture back afterwards. Nothing else the game can see changes.
void SendOwedAtlases(const GlContextInfo& context, GLuint only = 0) noexcept;
