// The game's texture uploads and binds. Uploads from client memory are keyed where they are read
// and offered to the texture dump; a replacement file's texels go to the driver through a copy of
// the module's own, since the game's pixel pointers are const and may point at memory nobody may
// write. Uploads from an unpack buffer carry an offset, not an address: nothing is read through it.
#include <windows.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <memory>
#include <new>

#include "base/readable_memory.h"
#include "graphics/method_hooks.h"
#include "graphics/module_work.h"
#include "graphics/opengl/gl_backend.h"
#include "graphics/opengl/gl_handlers.h"
#include "graphics/texture_identity.h"
#include "textures/texture_data_size.h"

namespace {

struct TexImage2DArgs {
  GLenum target;
  GLint level;
  GLint internalFormat;
  GLsizei width;
  GLsizei height;
  GLint border;
  GLenum format;
  GLenum type;
  const void* pixels;
};

struct TexSubImage2DArgs {
  GLenum target;
  GLint level;
  GLint x;
  GLint y;
  GLsizei width;
  GLsizei height;
  GLenum format;
  GLenum type;
  const void* pixels;
};

struct CompressedTexImage2DArgs {
  GLenum target;
  GLint level;
  GLenum internalFormat;
  GLsizei width;
  GLsizei height;
  GLint border;
  GLsizei imageSize;
  const void* data;
};

struct CompressedTexSubImage2DArgs {
  GLenum target;
  GLint level;
  GLint x;
  GLint y;
  GLsizei width;
  GLsizei height;
  GLenum format;
  GLsizei imageSize;
  const void* data;
};

struct DeleteTexturesArgs {
  GLsizei count;
  const GLuint* names;
};

// What an upload's data turned out to be: the font whose texture it is (or null), and the
// replacement texels the driver reads instead of the game's (or null).
struct InspectedUpload {
  GlyphFont* font = nullptr;
  std::unique_ptr<uint8_t[]> replaced;
};

// The texture an upload to `target` lands in, as the texture dump counts it: the name bound there
// in the context's share group, with the level and the target (a cube face) as its image. Other
// targets' bindings are not asked for (a query the context does not know would leave an error the
// game could read): their uploads count under name 0.
TextureObjectId UploadedTexture(const GlContextInfo& gl, GLenum target, GLint level) {
  const bool face = target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z;
  const GLint name = target == GL_TEXTURE_2D ? GlInteger(GL_TEXTURE_BINDING_2D)
                     : face                  ? GlInteger(GL_TEXTURE_BINDING_CUBE_MAP)
                                             : 0;
  return TextureObjectId{static_cast<GLuint>(name), gl.group, (target << 8) | (static_cast<uint32_t>(level) & 0xFF)};
}

// A copy of `length` bytes of the game's data with the key's replacement file read over its first
// `size` bytes. Null when there is no file, no memory, or the data cannot be read whole.
std::unique_ptr<uint8_t[]> ReplacedCopy(const TextureIdentity& textures, uint32_t key, const void* data, size_t length,
                                        uint32_t size) {
  if (length == 0 || !textures.HasReplacement(key, kReplacementPathCapacity)) return nullptr;
  std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[length]);
  if (copy == nullptr || !ReadOwnMemory(copy.get(), data, length)) return nullptr;
  textures.ApplyReplacement(key, copy.get(), size, kReplacementPathCapacity);
  return copy;
}

// Uncompressed data in client memory, keyed in place. Rows that overlap (a row length below the
// width) could leave fewer bytes than the key reads: such uploads are left alone. A replacement
// file (and a dumped level) holds rows of exactly width x bytes-per-pixel, so only data laid out so
// is dumped or replaced.
InspectedUpload InspectPixels(const TextureIdentity& textures, const GlContextInfo& gl, GLenum target, GLint level,
                              const void* pixels, GLenum format, GLenum type, GLsizei width, GLsizei height,
                              GlDataSize size) {
  InspectedUpload upload;
  if (pixels == nullptr || size.size == 0) return upload;
  const UnpackLayout layout = CurrentUnpackLayout(gl);
  if (layout.buffer != 0 || (layout.rowLength > 0 && layout.rowLength < width)) return upload;
  const std::optional<uint32_t> key = textures.Key(pixels, size.size, size.pitch, TextureReadMode::kInPlace);
  if (!key) return upload;
  upload.font = textures.FontOf(*key);
  if (!IsTightLayout(layout, width, size.pitch)) return upload;
  if (textures.Dumping()) {
    textures.Dump(*key, UploadedTexture(gl, target, level),
                  TextureLevelFormat{TextureApi::kOpenGl, format, type, static_cast<uint32_t>(width),
                                     static_cast<uint32_t>(height), size.pitch, size.size},
                  pixels);
  }
  upload.replaced = ReplacedCopy(textures, *key, pixels, size.size, size.size);
  return upload;
}

// Compressed data, keyed through a copy of its probe window (the size the game gives is not
// trusted for the key). The driver reads imageSize bytes, so a replacement is a copy of that many,
// with at most imageSize bytes of the file over it.
InspectedUpload InspectCompressed(const TextureIdentity& textures, const GlContextInfo& gl, GLenum target,
                                  GLint level, const void* data, GLenum format, GLsizei width, GLsizei height,
                                  GLsizei imageSize) {
  InspectedUpload upload;
  if (data == nullptr || (gl.unpackBuffers && GlInteger(GL_PIXEL_UNPACK_BUFFER_BINDING) != 0)) return upload;
  const GlDataSize size = GlCompressedDataSize(format, width, height);
  const std::optional<uint32_t> key = textures.Key(data, size.size, size.pitch, TextureReadMode::kCopied);
  if (!key) return upload;  // no scratch memory: neither recognised nor replaced
  upload.font = textures.FontOf(*key);
  if (imageSize <= 0 || size.size == 0) return upload;
  if (textures.Dumping()) {
    textures.Dump(*key, UploadedTexture(gl, target, level),
                  TextureLevelFormat{TextureApi::kOpenGlCompressed, format, 0, static_cast<uint32_t>(width),
                                     static_cast<uint32_t>(height), size.pitch, size.size},
                  data);
  }
  const uint32_t length = static_cast<uint32_t>(imageSize);
  upload.replaced = ReplacedCopy(textures, *key, data, length, size.size < length ? size.size : length);
  return upload;
}

// After the game's whole-image upload: the bound texture is a font texture now (and owes the
// atlas), or no longer one. The bound name, when it was needed.
GLuint ImageSpecified(GlFontTextures& fontTextures, const GlContextInfo& gl, GlyphFont* font) {
  if (font == nullptr && !fontTextures.Any()) return 0;
  const GLuint bound = BoundTexture2D();
  fontTextures.ImageSpecified(gl.group, bound, font);
  return bound;
}

// After the game's sub-image upload: a font's data records the texture; any write into a recorded
// texture makes the rows it covered owed again.
void SubImageWritten(GlFontTextures& fontTextures, const GlContextInfo& gl, GlyphFont* font, GLint y, GLsizei height) {
  if (font == nullptr && !fontTextures.Any()) return;
  const GLuint bound = BoundTexture2D();
  fontTextures.SubImageRecognised(gl.group, bound, font);
  fontTextures.RowsOverwritten(gl.group, bound, y, height);
}

// The steps of every upload handler: key the game's data (`inspect`), hand the driver a
// replacement's copy in its place, run the game's call, and tell the atlas side what the upload
// did when it went to level 0 of a 2D texture (`level0`, with the font the data belonged to).
template <typename Args, typename Inspect, typename Level0>
void HandleUpload(HookRecord* record, RegisterContext* context, const void* Args::*data, Inspect inspect,
                  Level0 level0) {
  RunGlHandler(record, context, [&](GlBackend& backend, auto callOriginal) {
    Args& args = ArgumentsOf<Args>(context);
    GlContextInfo gl;
    if (InModuleWork() || !backend.Contexts().Current(&gl)) return;
    const InspectedUpload upload = inspect(backend.Services().textures, gl, args);
    if (upload.replaced != nullptr) args.*data = upload.replaced.get();
    callOriginal();
    if (args.target == GL_TEXTURE_2D && args.level == 0) level0(backend.FontTextures(), gl, args, upload.font);
  });
}

}  // namespace

void __stdcall TexImage2DHandler(HookRecord* record, RegisterContext* context) {
  HandleUpload<TexImage2DArgs>(
      record, context, &TexImage2DArgs::pixels,
      [](const TextureIdentity& textures, const GlContextInfo& gl, const TexImage2DArgs& args) {
        return InspectPixels(textures, gl, args.target, args.level, args.pixels, args.format, args.type, args.width,
                             args.height, GlImageDataSize(args.format, args.type, args.width, args.height));
      },
      [](GlFontTextures& fontTextures, const GlContextInfo& gl, const TexImage2DArgs&, GlyphFont* font) {
        const GLuint bound = ImageSpecified(fontTextures, gl, font);
        // The font texture becomes the atlas at once, unless the glyph lock is busy: then at the
        // next bind.
        if (font != nullptr && bound != 0) fontTextures.SendOwed(gl, bound);
      });
}

// The atlas reaches a texture recognised here at the next bind.
void __stdcall TexSubImage2DHandler(HookRecord* record, RegisterContext* context) {
  HandleUpload<TexSubImage2DArgs>(
      record, context, &TexSubImage2DArgs::pixels,
      [](const TextureIdentity& textures, const GlContextInfo& gl, const TexSubImage2DArgs& args) {
        return InspectPixels(textures, gl, args.target, args.level, args.pixels, args.format, args.type, args.width,
                             args.height, GlSubImageDataSize(args.format, args.type, args.width, args.height));
      },
      [](GlFontTextures& fontTextures, const GlContextInfo& gl, const TexSubImage2DArgs& args, GlyphFont* font) {
        SubImageWritten(fontTextures, gl, font, args.y, args.height);
      });
}

// glCompressedTexImage2D and glCompressedTexImage2DARB alike. The texture keeps the game's
// compressed image until the next bind gives it the atlas.
void __stdcall CompressedTexImage2DHandler(HookRecord* record, RegisterContext* context) {
  HandleUpload<CompressedTexImage2DArgs>(
      record, context, &CompressedTexImage2DArgs::data,
      [](const TextureIdentity& textures, const GlContextInfo& gl, const CompressedTexImage2DArgs& args) {
        return InspectCompressed(textures, gl, args.target, args.level, args.data, args.internalFormat, args.width,
                                 args.height, args.imageSize);
      },
      [](GlFontTextures& fontTextures, const GlContextInfo& gl, const CompressedTexImage2DArgs&, GlyphFont* font) {
        ImageSpecified(fontTextures, gl, font);
      });
}

void __stdcall CompressedTexSubImage2DARBHandler(HookRecord* record, RegisterContext* context) {
  HandleUpload<CompressedTexSubImage2DArgs>(
      record, context, &CompressedTexSubImage2DArgs::data,
      [](const TextureIdentity& textures, const GlContextInfo& gl, const CompressedTexSubImage2DArgs& args) {
        return InspectCompressed(textures, gl, args.target, args.level, args.data, args.format, args.width,
                                 args.height, args.imageSize);
      },
      [](GlFontTextures& fontTextures, const GlContextInfo& gl, const CompressedTexSubImage2DArgs& args,
         GlyphFont* font) { SubImageWritten(fontTextures, gl, font, args.y, args.height); });
}

// The game's texture is bound first and stays bound: the atlas work binds the recorded textures
// on GL_TEXTURE_2D and then binds back whatever the game's call left there.
void __stdcall BindTextureHandler(HookRecord* record, RegisterContext* context) {
  RunGlHandler(record, context, [&](GlBackend& backend, auto callOriginal) {
    callOriginal();
    GlFontTextures& fontTextures = backend.FontTextures();
    if (fontTextures.Idle() || InModuleWork()) return;
    GlContextInfo gl;
    if (backend.Contexts().Current(&gl) && fontTextures.WorkWaiting(gl.group)) fontTextures.SendOwed(gl);
  });
}

// A deleted name may come back for another texture: it is no longer the font's.
void __stdcall DeleteTexturesHandler(HookRecord* record, RegisterContext* context) {
  RunGlHandler(record, context, [&](GlBackend& backend, auto callOriginal) {
    auto& args = ArgumentsOf<DeleteTexturesArgs>(context);
    callOriginal();
    GlFontTextures& fontTextures = backend.FontTextures();
    GlContextInfo gl;
    if (!InModuleWork() && fontTextures.Any() && backend.Contexts().Current(&gl)) {
      fontTextures.TexturesDeleted(gl.group, args.names, args.count);
    }
  });
}
