// The Windows renderer: DirectWrite draws the glyphs, from a font file (any face of a collection)
// or from an installed font named by its family ("Microsoft YaHei"). Coverage is grayscale where
// DirectWrite offers it (Windows 8.1 and later); older systems give ClearType's three subpixel
// values per pixel, whose mean is used.
#include <windows.h>
#include <dwrite_3.h>

#include <cmath>

#include "font_faces.h"
#include "win32_text.h"

namespace {

// Holds one reference of a COM object.
template <typename T>
class ComRef {
 public:
  ComRef() = default;
  ~ComRef() { Reset(); }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  // Releases any held object first, so passing Out() to a creating call twice does not leak the
  // first result.
  T** Out() {
    Reset();
    return &p_;
  }
  // Calls the COM object's own Release and drops the pointer; the destructor and Out both go
  // through here.
  void Reset() {
    if (p_ != nullptr) p_->Release();
    p_ = nullptr;
  }
  T* Release() {
    T* p = p_;
    p_ = nullptr;
    return p;
  }

 private:
  T* p_ = nullptr;
};

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "0x" plus 8 hex digits and the terminator fit in 16 chars.
std::string HresultText(HRESULT result) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
  return text;
}

// A folder of the same name does not count as a file.
bool IsFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// A name with a folder or a font file's ending is meant as a file, even when there is none.
bool LooksLikeAPath(const std::string& name) {
  // Any slash, backslash or drive colon marks a path: "C:x" is one.
  if (name.find_first_of("/\\:") != std::string::npos) return true;
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ending = name.substr(dot + 1);
  // Only ASCII letters are lowered, enough for the four endings compared below.
  for (char& c : ending) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return ending == "ttf" || ending == "ttc" || ending == "otf" || ending == "otc";
}

// The first string of the list in practice, an English one when there is one; an empty string when
// there are none or a call fails.
std::string FirstString(IDWriteLocalizedStrings* strings) {
  if (strings == nullptr || strings->GetCount() == 0) return std::string();
  UINT32 index = 0;
  BOOL exists = FALSE;
  // With no en-us entry the list's first string is used instead.
  if (FAILED(strings->FindLocaleName(L"en-us", &index, &exists)) || !exists) index = 0;
  UINT32 length = 0;
  if (FAILED(strings->GetStringLength(index, &length))) return std::string();
  // The length excludes the terminator, so one more slot is given and cut off after the copy.
  std::wstring text(length + 1, L'\0');
  if (FAILED(strings->GetString(index, &text[0], length + 1))) return std::string();
  text.resize(length);
  return Utf8FromWide(text);
}

// "Family Style" of a face, where DirectWrite can tell it (Windows 10 and later).
std::string FaceName(IDWriteFontFace* face) {
  // Faces lacking IDWriteFontFace3 get an empty name and Open falls back to the path or file name.
  ComRef<IDWriteFontFace3> face3;
  if (FAILED(face->QueryInterface(__uuidof(IDWriteFontFace3), reinterpret_cast<void**>(face3.Out())))) {
    return std::string();
  }
  ComRef<IDWriteLocalizedStrings> family, style;
  if (FAILED(face3->GetFamilyNames(family.Out())) || FAILED(face3->GetFaceNames(style.Out()))) return std::string();
  const std::string styleName = FirstString(style.get());
  // Style is added with a space only when there is one.
  return FirstString(family.get()) + (styleName.empty() ? "" : " " + styleName);
}

bool OpenFontFile(IDWriteFactory* factory, const FontFile& file, IDWriteFontFace** face, std::string* why) {
  ComRef<IDWriteFontFile> fontFile;
  const std::wstring path = WideFromUtf8(file.path);
  // The existence check comes first so a missing file gets the plain "cannot be opened" message.
  if (!IsFile(path) || FAILED(factory->CreateFontFileReference(path.c_str(), nullptr, fontFile.Out()))) {
    *why = file.path + ": cannot be opened";
    return false;
  }
  BOOL supported = FALSE;
  DWRITE_FONT_FILE_TYPE fileType;
  DWRITE_FONT_FACE_TYPE faceType;
  UINT32 faceCount = 0;
  // Analyze gives the face type CreateFontFace needs and the face count used to check file.face.
  if (FAILED(fontFile->Analyze(&supported, &fileType, &faceType, &faceCount)) || !supported) {
    *why = file.path + ": not a font file DirectWrite knows";
    return false;
  }
  // Example: a collection with 2 faces accepts face 0 or 1; face 2 or -1 gives this message.
  if (file.face < 0 || static_cast<UINT32>(file.face) >= faceCount) {
    *why = file.path + ": has " + std::to_string(faceCount) + " faces; face " + std::to_string(file.face) +
           " does not exist";
    return false;
  }
  // One file backs the face; the face receives its own reference and is released in State's
  // destructor.
  IDWriteFontFile* files[] = {fontFile.get()};
  const HRESULT created = factory->CreateFontFace(faceType, 1, files, static_cast<UINT32>(file.face),
                                                  DWRITE_FONT_SIMULATIONS_NONE, face);
  if (FAILED(created)) {
    *why = file.path + ": cannot be read as a font (DirectWrite error " + HresultText(created) + ")";
    return false;
  }
  return true;
}

// The regular face of an installed family; no other font stands in for a name Windows lacks.
bool OpenInstalledFamily(IDWriteFactory* factory, const FontFile& file, IDWriteFontFace** face, std::string* why) {
  // An installed family is always opened by its regular face, so a face number is refused rather
  // than ignored.
  if (file.face != 0) {
    *why = file.path + ": a face number applies to font files, not to an installed family";
    return false;
  }
  ComRef<IDWriteFontCollection> fonts;
  ComRef<IDWriteFontFamily> family;
  ComRef<IDWriteFont> font;
  UINT32 index = 0;
  BOOL exists = FALSE;
  const std::wstring name = WideFromUtf8(file.path);
  // The family is looked up by exact name in the system collection; FALSE skips checking for newly
  // installed fonts.
  if (FAILED(factory->GetSystemFontCollection(fonts.Out(), FALSE)) ||
      FAILED(fonts->FindFamilyName(name.c_str(), &index, &exists))) {
    *why = "the installed fonts cannot be listed";
    return false;
  }
  if (!exists) {
    *why = file.path + ": neither a font file nor the family name of an installed font";
    return false;
  }
  // Normal weight, stretch and style choose the closest face of the family.
  if (FAILED(fonts->GetFontFamily(index, family.Out())) ||
      FAILED(family->GetFirstMatchingFont(DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STRETCH_NORMAL,
                                          DWRITE_FONT_STYLE_NORMAL, font.Out())) ||
      FAILED(font->CreateFontFace(face))) {
    *why = file.path + ": the installed font cannot be opened";
    return false;
  }
  return true;
}

// Unscaled ink from the design metrics, y up from the baseline. A glyph without ink (a blank
// one, or one a font maps symbols it never drew to) has no black box.
EmBox InkOf(const DWRITE_GLYPH_METRICS& m, double unitsPerEm) {
  // The black box is the advance minus both side bearings; advance 1000, bearings 100 and 50 give
  // width 850.
  const double width = static_cast<double>(m.advanceWidth) - m.leftSideBearing - m.rightSideBearing;
  const double height = static_cast<double>(m.advanceHeight) - m.topSideBearing - m.bottomSideBearing;
  if (width <= 0 || height <= 0) return EmBox();
  // Bearings are measured from the advance box, whose top sits verticalOriginY above the baseline.
  const double top = static_cast<double>(m.verticalOriginY) - m.topSideBearing;
  // With 1000 units per em, left bearing 100 and width 850 give left 0.1 and right 0.95.
  return {false, m.leftSideBearing / unitsPerEm, (m.leftSideBearing + width) / unitsPerEm, (top - height) / unitsPerEm,
          top / unitsPerEm};
}

}  // namespace

// Holds the factory and the up to two open faces for one FontFaces; slot 1 stays null without a
// Latin font.
struct FontFaces::State {
  ComRef<IDWriteFactory> factory;
  ComRef<IDWriteFactory2> factory2;  // grayscale anti-aliasing; null before Windows 8.1
  // Raw pointers each holding one reference, released in the destructor.
  IDWriteFontFace* faces[2] = {nullptr, nullptr};
  // Design units per em of each face, to turn metrics into ems and pixels.
  double unitsPerEm[2] = {0, 0};
  // The em size in pixels that Render draws at.
  float size = 0;

  ~State() {
    for (IDWriteFontFace* face : faces) {
      if (face != nullptr) face->Release();
    }
  }
};

FontFaces::FontFaces() : state_(new State) {}

FontFaces::~FontFaces() = default;

bool FontFaces::Open(const FontFile& main, const FontFile& latin, std::string* why) {
  files_[0] = main;
  files_[1] = latin;
  // An isolated factory shares no state with other factories in the process, matching one
  // FontFaces per drawing thread.
  if (FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_ISOLATED, __uuidof(IDWriteFactory),
                                 reinterpret_cast<IUnknown**>(state_->factory.Out())))) {
    *why = "DirectWrite cannot start";
    return false;
  }
  // A failed query leaves factory2 null, and Render then uses the older ClearType path.
  state_->factory->QueryInterface(__uuidof(IDWriteFactory2), reinterpret_cast<void**>(state_->factory2.Out()));
  const FontFile* files[2] = {&main, latin.path.empty() ? nullptr : &latin};
  for (int i = 0; i < 2; ++i) {
    if (files[i] == nullptr) continue;
    const FontFile& file = *files[i];
    // An existing file, or a name that looks like one, is opened as a file; anything else is taken
    // as a family name.
    const bool isFile = IsFile(WideFromUtf8(file.path)) || LooksLikeAPath(file.path);
    const bool opened = isFile ? OpenFontFile(state_->factory.get(), file, &state_->faces[i], why)
                               : OpenInstalledFamily(state_->factory.get(), file, &state_->faces[i], why);
    if (!opened) return false;
    DWRITE_FONT_METRICS metrics;
    state_->faces[i]->GetMetrics(&metrics);
    state_->unitsPerEm[i] = metrics.designUnitsPerEm;
    const std::string faceName = FaceName(state_->faces[i]);
    // Files show as "main.ttf (Family Style)", installed fonts as "Family Style (installed)", or
    // the given name when the face has none.
    names_[i] = isFile ? BaseName(file.path) + (faceName.empty() ? "" : " (" + faceName + ")")
                              : (faceName.empty() ? file.path : faceName) + " (installed)";
  }
  return true;
}

bool FontFaces::FindIn(int font, uint32_t codePoint, uint32_t* index, EmBox* box) const {
  // Slot 1 is null without a Latin font, and the false return makes Find use the other one.
  IDWriteFontFace* face = state_->faces[font];
  if (face == nullptr) return false;
  const UINT32 character = codePoint;
  UINT16 glyph = 0;
  DWRITE_GLYPH_METRICS metrics;
  // Glyph index 0 means the font lacks the character.
  if (FAILED(face->GetGlyphIndices(&character, 1, &glyph)) || glyph == 0 ||
      FAILED(face->GetDesignGlyphMetrics(&glyph, 1, &metrics, FALSE))) {
    return false;
  }
  *box = InkOf(metrics, state_->unitsPerEm[font]);
  *index = glyph;
  // Index and box are written even for an empty glyph; the false return still sends Find to the
  // other font.
  return !box->empty;
}

bool FontFaces::SetSize(double pixelsPerEm) {
  // Only stored: the size goes into each glyph run at Render, so no face needs updating here.
  state_->size = static_cast<float>(pixelsPerEm);
  return pixelsPerEm > 0;
}

bool FontFaces::Render(const GlyphRef& glyph, GlyphBitmap* bitmap) const {
  if (glyph.font < 0) return false;
  IDWriteFontFace* face = state_->faces[glyph.font];
  // Glyph indices come from FindIn as 16-bit values, so the cast keeps them whole.
  const UINT16 index = static_cast<UINT16>(glyph.index);
  DWRITE_GLYPH_METRICS metrics;
  if (FAILED(face->GetDesignGlyphMetrics(&index, 1, &metrics, FALSE))) return false;
  // One glyph with zero advance and origin (0, 0): the texture bounds come out relative to the pen
  // and baseline.
  const float advance = 0;
  DWRITE_GLYPH_RUN run = {};
  run.fontFace = face;
  // No transform is passed, so one DIP is one pixel and the em size equals pixels per em.
  run.fontEmSize = state_->size;
  run.glyphCount = 1;
  run.glyphIndices = &index;
  run.glyphAdvances = &advance;
  // Grid-fitted along y only (symmetric), as FreeType's light hinting: stems stay crisp at small
  // sizes, shapes keep their widths.
  ComRef<IDWriteGlyphRunAnalysis> analysis;
  // With IDWriteFactory2 the analysis is asked for grayscale coverage; otherwise only ClearType
  // subpixel coverage is produced.
  const HRESULT created =
      state_->factory2.get() != nullptr
          ? state_->factory2->CreateGlyphRunAnalysis(&run, nullptr, DWRITE_RENDERING_MODE_NATURAL_SYMMETRIC,
                                                     DWRITE_MEASURING_MODE_NATURAL, DWRITE_GRID_FIT_MODE_DEFAULT,
                                                     DWRITE_TEXT_ANTIALIAS_MODE_GRAYSCALE, 0, 0, analysis.Out())
          : state_->factory->CreateGlyphRunAnalysis(&run, 1, nullptr, DWRITE_RENDERING_MODE_NATURAL_SYMMETRIC,
                                                    DWRITE_MEASURING_MODE_NATURAL, 0, 0, analysis.Out());
  if (FAILED(created)) return false;
  // Grayscale coverage comes as one byte per pixel, ClearType's as three; whichever kind the
  // analysis holds has bounds, the other none.
  RECT bounds;
  DWRITE_TEXTURE_TYPE type = DWRITE_TEXTURE_ALIASED_1x1;
  if (FAILED(analysis->GetAlphaTextureBounds(type, &bounds))) return false;
  // Empty 1x1 bounds mean either a blank glyph or a ClearType analysis, so the 3x1 kind is tried.
  if (IsRectEmpty(&bounds)) {
    type = DWRITE_TEXTURE_CLEARTYPE_3x1;
    if (FAILED(analysis->GetAlphaTextureBounds(type, &bounds))) return false;
  }
  // Empty bounds give a 0 by 0 bitmap, which GlyphBitmap::Empty reports.
  const uint32_t width = bounds.right > bounds.left ? static_cast<uint32_t>(bounds.right - bounds.left) : 0;
  const uint32_t rows = bounds.bottom > bounds.top ? static_cast<uint32_t>(bounds.bottom - bounds.top) : 0;
  const size_t channels = type == DWRITE_TEXTURE_CLEARTYPE_3x1 ? 3 : 1;
  std::vector<uint8_t> texture(size_t{width} * rows * channels);
  // A blank glyph has no texture to fetch and still succeeds with an empty bitmap.
  if (!texture.empty() &&
      FAILED(analysis->CreateAlphaTexture(type, &bounds, texture.data(), static_cast<UINT32>(texture.size())))) {
    return false;
  }
  bitmap->left = bounds.left;
  // Bounds are y down from the baseline, so a top of -12 is 12 pixels above it.
  bitmap->top = -bounds.top;
  bitmap->width = width;
  bitmap->rows = rows;
  // Design units to pixels: advance 1000 at 16 pixels per em with 2048 units gives 7.8125.
  bitmap->advance = metrics.advanceWidth * state_->size / state_->unitsPerEm[glyph.font];
  bitmap->coverage.resize(size_t{width} * rows);
  for (size_t i = 0; i < bitmap->coverage.size(); ++i) {
    unsigned sum = 0;
    for (size_t c = 0; c < channels; ++c) sum += texture[channels * i + c];
    // The rounded mean of the channels: ClearType values 200, 100 and 0 give (300 + 1) / 3 = 100;
    // one gray channel passes through unchanged.
    bitmap->coverage[i] = static_cast<uint8_t>((sum + channels / 2) / channels);
  }
  return true;
}
