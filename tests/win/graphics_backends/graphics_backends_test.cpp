// Two start-ups' worth of graphics state side by side in one process: each side has its own
// fonts, font keys, glyph lock, hook registry and texture identity, and its own Direct3D 9,
// Direct3D 11 and OpenGL backends. Whatever one side recognises, makes, uploads or forgets, the
// other never sees: nothing a backend keeps is global. Devices are the real runtimes' under Wine.
#include <gtest/gtest.h>
#include <windows.h>
#include <d3d11.h>
#include <d3d9.h>

#include <memory>

#include "fixtures/game/com_ptr.h"
#include "glyphs/font_texture_keys.h"
#include "glyphs/glyph_cache_lock.h"
#include "glyphs/glyph_code.h"
#include "glyphs/glyph_font.h"
#include "glyphs/glyph_sheet_builder.h"
#include "graphics/d3d11/d3d11_backend.h"
#include "graphics/d3d9/d3d9_backend.h"
#include "graphics/device_creation_notice.h"
#include "graphics/graphics_services.h"
#include "graphics/opengl/gl_backend.h"
#include "graphics/texture_identity.h"
#include "textures/replacement_files.h"
#include "hooking/hook_registry.h"
#include "textures/texture_hasher.h"

namespace {

// The key both sides know as a font texture's, each for its own font.
constexpr uint32_t kFontKey = 0xD066DF1D;

using FontPointer = std::unique_ptr<GlyphFont, void (*)(GlyphFont*)>;

FontPointer NewFont() {
  const std::vector<uint8_t> file = BuildGlyphFontFileFromCells(4, 4, SelfDescribingGlyphPixel);
  return FontPointer(CreateGlyphFontFromBytes(file.data(), file.size()), FreeGlyphFont);
}

// What start-up makes and hands to the backends, once per side.
struct Side {
  Side() : font(NewFont()) {
    fonts.Add(font.get());
    keys.Insert(kFontKey, font.get());
  }

  FontPointer font;  // first: it outlives the backends
  TextureHasher hasher;
  FontTextureKeys keys;
  HookRegistry hooks;
  FontList fonts;
  GlyphCacheLock glyphLock;
  ReplacementFiles replacements;  // never started: looks for nothing
  TextureIdentity textures{hasher, keys, replacements, nullptr};
  DeviceCreationNotice deviceCreation;
  GraphicsServices services{hooks, fonts, glyphLock, textures, deviceCreation};
  D3d9Backend d3d9{services};
  D3d11Backend d3d11{services};
  GlBackend gl{services};

  // Queues a glyph the font has not held yet.
  void QueueGlyph(char16_t c) {
    GlyphCoords cell{};
    ASSERT_TRUE(TryLookupGlyph(glyphLock, font.get(), Cp936GlyphCode(static_cast<wchar_t>(c)), &cell));
    ASSERT_TRUE(font->cache.HasPending());
  }
};

Com<ID3D11Device> NewDevice11() {
  ID3D11Device* device = nullptr;
  D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION, &device, nullptr,
                    nullptr);
  return Com<ID3D11Device>(device);
}

Com<ID3D11Texture2D> NewTexture11(ID3D11Device* device, DXGI_FORMAT format) {
  D3D11_TEXTURE2D_DESC desc{};
  desc.Width = desc.Height = 16;
  desc.MipLevels = desc.ArraySize = 1;
  desc.Format = format;
  desc.SampleDesc.Count = 1;
  desc.Usage = D3D11_USAGE_DEFAULT;
  desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
  ID3D11Texture2D* texture = nullptr;
  device->CreateTexture2D(&desc, nullptr, &texture);
  return Com<ID3D11Texture2D>(texture);
}

ID3D11Device* DeviceOf(ID3D11DeviceChild* child) {
  ID3D11Device* device = nullptr;
  child->GetDevice(&device);
  if (device != nullptr) device->Release();  // compared only
  return device;
}

TEST(GraphicsBackends, TwoDirect3D11BackendsAndTwoDevices) {
  Side a, b;
  Com<ID3D11Device> first = NewDevice11(), second = NewDevice11();
  ASSERT_TRUE(first && second);

  // A font never recognised has no layout, in any backend.
  EXPECT_EQ(a.d3d11.Atlases().LayoutOf(a.font.get()), AtlasLayout::kNone);
  EXPECT_EQ(b.d3d11.Atlases().LayoutOf(b.font.get()), AtlasLayout::kNone);

  // Side a recognises a font texture on the first device: tagged, laid out and given an atlas there.
  Com<ID3D11Texture2D> argb = NewTexture11(first.get(), DXGI_FORMAT_R8G8B8A8_UNORM);
  a.d3d11.Recognise(argb.get(), DXGI_FORMAT_R8G8B8A8_UNORM, kFontKey);
  EXPECT_EQ(a.d3d11.Tags().Of(argb.get()), a.font.get());
  EXPECT_EQ(b.d3d11.Tags().Of(argb.get()), nullptr);  // b never tagged it
  EXPECT_EQ(a.d3d11.Atlases().LayoutOf(a.font.get()), AtlasLayout::kFourBytes);
  EXPECT_EQ(b.d3d11.Atlases().LayoutOf(b.font.get()), AtlasLayout::kNone);
  AtlasRef11 atlasOnFirst;
  ASSERT_TRUE(a.d3d11.Atlases().Acquire(a.font.get(), first.get(), &atlasOnFirst));
  EXPECT_EQ(atlasOnFirst.Format(), DXGI_FORMAT_B8G8R8A8_UNORM);
  EXPECT_EQ(DeviceOf(atlasOnFirst.Texture()), first.get());

  // Side b recognises a one-byte font texture of the same key on the second device: its own font,
  // its own layout, its own atlas; side a's stay as they were.
  Com<ID3D11Texture2D> red = NewTexture11(second.get(), DXGI_FORMAT_R8_UNORM);
  b.d3d11.Recognise(red.get(), DXGI_FORMAT_R8_UNORM, kFontKey);
  EXPECT_EQ(b.d3d11.Tags().Of(red.get()), b.font.get());
  EXPECT_EQ(b.d3d11.Atlases().LayoutOf(b.font.get()), AtlasLayout::kRedCoverage);
  EXPECT_EQ(a.d3d11.Atlases().LayoutOf(a.font.get()), AtlasLayout::kFourBytes);
  AtlasRef11 atlasOfB;
  ASSERT_TRUE(b.d3d11.Atlases().Acquire(b.font.get(), second.get(), &atlasOfB));
  EXPECT_EQ(atlasOfB.Format(), DXGI_FORMAT_R8_UNORM);

  // Two devices side by side in one backend: side a's font gets an atlas on each.
  Com<ID3D11Texture2D> onSecond = NewTexture11(second.get(), DXGI_FORMAT_B8G8R8A8_UNORM);
  a.d3d11.Recognise(onSecond.get(), DXGI_FORMAT_B8G8R8A8_UNORM, kFontKey);
  AtlasRef11 atlasOnSecond;
  ASSERT_TRUE(a.d3d11.Atlases().Acquire(a.font.get(), second.get(), &atlasOnSecond));
  EXPECT_EQ(DeviceOf(atlasOnSecond.Texture()), second.get());
  EXPECT_NE(atlasOnSecond.Texture(), atlasOnFirst.Texture());
  EXPECT_NE(atlasOnSecond.Texture(), atlasOfB.Texture());

  // An upload brings its own side's atlases up to date only.
  a.QueueGlyph(u'中');
  ID3D11DeviceContext* context = nullptr;
  second->GetImmediateContext(&context);
  Com<ID3D11DeviceContext> immediate(context);
  b.d3d11.Atlases().Upload(immediate.get());
  EXPECT_NE(a.d3d11.Atlases().SeenVersion(a.font.get(), second.get()), a.font->cache.Version());
  a.d3d11.Atlases().Upload(immediate.get());
  EXPECT_EQ(a.d3d11.Atlases().SeenVersion(a.font.get(), second.get()), a.font->cache.Version());
}

// A Direct3D 9 device on a window of its own.
struct Device9 {
  Device9() {
    window = CreateWindowW(L"STATIC", L"", WS_OVERLAPPED, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
    direct3d.reset(Direct3DCreate9(D3D_SDK_VERSION));
    if (direct3d == nullptr) return;
    D3DPRESENT_PARAMETERS present{};
    present.Windowed = TRUE;
    present.SwapEffect = D3DSWAPEFFECT_DISCARD;
    present.hDeviceWindow = window;
    IDirect3DDevice9* created = nullptr;
    direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &present,
                           &created);
    device.reset(created);
  }
  ~Device9() {
    device.reset();
    direct3d.reset();
    DestroyWindow(window);
  }
  HWND window = nullptr;
  Com<IDirect3D9> direct3d;
  Com<IDirect3DDevice9> device;
};

TEST(GraphicsBackends, TwoDirect3D9Backends) {
  Side a, b;
  Device9 d3d9;
  ASSERT_NE(d3d9.device, nullptr);
  IDirect3DDevice9* device = d3d9.device.get();

  // What a recognition of an L8 font texture does on side a.
  EXPECT_EQ(a.d3d9.Atlases().LayoutOf(a.font.get()), AtlasLayout::kNone);
  a.d3d9.Atlases().NoteLayout(a.font.get(), AtlasLayout::kCoverage);
  a.d3d9.Atlases().Ensure(device, a.font.get());
  IDirect3DTexture9* atlas = a.d3d9.Atlases().Peek(device, a.font.get(), AtlasLayout::kCoverage);
  ASSERT_NE(atlas, nullptr);
  D3DSURFACE_DESC desc{};
  atlas->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Format, D3DFMT_L8);
  EXPECT_TRUE(a.d3d9.Atlases().IsModuleTexture(atlas));
  EXPECT_FALSE(b.d3d9.Atlases().IsModuleTexture(atlas));
  EXPECT_EQ(b.d3d9.Atlases().Peek(device, b.font.get(), AtlasLayout::kCoverage), nullptr);
  EXPECT_EQ(b.d3d9.Atlases().LayoutOf(b.font.get()), AtlasLayout::kNone);

  // Side b's atlas on the same device goes when b's accounting sees only its own reference left;
  // a's atlas and a's cache stay as they were.
  a.QueueGlyph(u'中');
  b.QueueGlyph(u'中');
  const uint32_t aVersion = a.font->cache.Version();
  b.d3d9.Atlases().Ensure(device, b.font.get());
  ASSERT_NE(b.d3d9.Atlases().Peek(device, b.font.get(), AtlasLayout::kFourBytes), nullptr);
  b.d3d9.Atlases().DeviceReleased(device, 1);
  EXPECT_EQ(b.d3d9.Atlases().Peek(device, b.font.get(), AtlasLayout::kFourBytes), nullptr);
  EXPECT_EQ(a.d3d9.Atlases().Peek(device, a.font.get(), AtlasLayout::kCoverage), atlas);
  EXPECT_EQ(a.font->cache.Version(), aVersion);

  // An upload on side a brings a's atlas up to a's cache.
  a.d3d9.Atlases().Upload(device);
  EXPECT_GT(a.d3d9.Atlases().LastUpload().calls, 0u);
  EXPECT_EQ(b.d3d9.Atlases().LastUpload().calls, 0u);
}

TEST(GraphicsBackends, TwoOpenGlBackends) {
  Side a, b;
  GlFontTextures& textures = a.gl.FontTextures();
  textures.ImageSpecified(1, 7, a.font.get());
  EXPECT_TRUE(textures.Any());
  EXPECT_FALSE(b.gl.FontTextures().Any());
  EXPECT_EQ(textures.LayoutOf(a.font.get()), AtlasLayout::kFourBytes);
  EXPECT_EQ(b.gl.FontTextures().LayoutOf(b.font.get()), AtlasLayout::kNone);
  b.gl.FontTextures().ShareGroupGone(1);  // b's group 1 is not a's
  EXPECT_TRUE(textures.Any());

  // Share groups are each side's own: contexts b has never seen are no group of b's.
  const HGLRC joining = reinterpret_cast<HGLRC>(0x1000), owner = reinterpret_cast<HGLRC>(0x2000);
  const uint32_t left = a.gl.Contexts().SharesWith(joining, owner);
  EXPECT_NE(left, 0u);  // joining's own group, now empty
  EXPECT_EQ(b.gl.Contexts().Deleted(owner), 0u);
  EXPECT_EQ(a.gl.Contexts().Deleted(joining), 0u);  // owner still holds the group
  EXPECT_NE(a.gl.Contexts().Deleted(owner), 0u);    // the group's last context
}

}  // namespace
