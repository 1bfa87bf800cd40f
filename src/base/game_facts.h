// What the module knows about the one game it serves, in one place: the game's executable, the
// first bytes of its three text functions, its long substitute string, the keys of its two font
// textures, and the names of the files the module reads or writes beside itself. Everything
// else the module does follows from these and from the graphics runtimes' own contracts.
#pragma once
#include <cstdint>

namespace game {

// The game's executable module, whose memory holds the three text functions.
constexpr wchar_t kExecutableName[] = L"ac3lhd_32.exe";

// The first bytes of each text function, as hex text ("??" would match any byte).
constexpr char kStringFetchSignature[] = "55 8B EC 33 D2 83 EC 30 39 51 04 75 08 32 C0 8B";
constexpr char kGlyphWidthSignature[] = "55 8B EC 8B 45 08 85 C0 75 09 B8 FF FF 00 00 5D";
constexpr char kGlyphTexCoordSignature[] = "55 8B EC 8B 41 10 53 56 57 33 FF 85 C0 75 04 33";

// A string long enough to give a long translation room: fetched in place of the string asked for.
constexpr uint32_t kSubstituteStringNumber = 381208;

// The texture keys of the game's own font textures (four bytes per pixel, and one).
constexpr uint32_t kFontTextureKeys[] = {0xD066DF1D, 0x71EA04FB};

// Files and folders beside the module.
constexpr char kDictionaryFile[] = "QX_Dat.d12";
constexpr char kGlyphSheetFile[] = "QX_Dat.d02";
constexpr char kCaptureFile[] = "QX_Untranslated.txt";
constexpr char kDumpFolder[] = "QX_Dump";

}  // namespace game
