// Values the module keeps on a graphics runtime's own objects: private data under a GUID key,
// read and written through the object's own Get/SetPrivateData, so the value lives and dies with
// the object and no side table can outlive it. A tag holds one plain value of a fixed size.
#pragma once
#include <d3d11.h>
#include <d3d9.h>

#include <cstdint>
#include <type_traits>

template <typename T>
struct PrivateDataTag {
  static_assert(std::is_trivially_copyable<T>::value, "the runtime copies the bytes");
  GUID key;
};

// The runtimes' own calls, one shape for both: Direct3D 9 resources and Direct3D 11 device children.
inline HRESULT GetPrivateBytes(IDirect3DResource9* object, REFGUID key, void* data, uint32_t* size) {
  DWORD bytes = *size;
  const HRESULT result = object->GetPrivateData(key, data, &bytes);
  *size = bytes;
  return result;
}
inline HRESULT SetPrivateBytes(IDirect3DResource9* object, REFGUID key, const void* data, uint32_t size) {
  return object->SetPrivateData(key, data, size, 0);
}
inline HRESULT GetPrivateBytes(ID3D11DeviceChild* object, REFGUID key, void* data, uint32_t* size) {
  UINT bytes = *size;
  const HRESULT result = object->GetPrivateData(key, &bytes, data);
  *size = bytes;
  return result;
}
inline HRESULT SetPrivateBytes(ID3D11DeviceChild* object, REFGUID key, const void* data, uint32_t size) {
  return object->SetPrivateData(key, size, data);
}

// True when the object holds the tag with exactly the value's size; *value is untouched otherwise.
template <typename Object, typename T>
bool ReadTag(Object* object, const PrivateDataTag<T>& tag, T* value) {
  if (object == nullptr) return false;
  T read{};
  uint32_t size = sizeof(T);
  if (FAILED(GetPrivateBytes(object, tag.key, &read, &size)) || size != sizeof(T)) return false;
  *value = read;
  return true;
}

template <typename Object, typename T>
bool WriteTag(Object* object, const PrivateDataTag<T>& tag, const T& value) {
  return object != nullptr && SUCCEEDED(SetPrivateBytes(object, tag.key, &value, sizeof(T)));
}

// The font whose atlas stands in for a texture (null: not a font texture). Kept on Direct3D 9 and
// Direct3D 11 textures alike.
struct GlyphFont;
constexpr PrivateDataTag<GlyphFont*> kFontTextureTag{
    {0x3EE3DEF7, 0x0FF8, 0x43E5, {0x9A, 0xEA, 0x60, 0xAF, 0xE6, 0x6E, 0x54, 0xE0}}};
