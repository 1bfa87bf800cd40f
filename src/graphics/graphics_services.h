// What the graphics backends share, made by start-up and handed to each backend: the hook
// registry (device, context and texture methods are hooked from inside handlers), the fonts and
// the glyph cache lock their atlases are filled under, the keying, recognition, dump and
// replacement of texture data, and the notice every creation of a device or context gives. Every object lives until the process ends in the module, so a
// handler may use them at any time.
#pragma once

class DeviceCreationNotice;
class FontList;
class GlyphCacheLock;
class HookRegistry;
class TextureIdentity;

struct GraphicsServices {
  HookRegistry& hooks;
  FontList& fonts;
  GlyphCacheLock& glyphLock;
  const TextureIdentity& textures;
  DeviceCreationNotice& deviceCreation;
};
