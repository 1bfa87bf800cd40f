// The fixture game honours the contracts of the three game functions on its own, with no module
// loaded: the end-to-end tests that hook it mean nothing unless this holds.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/game/call_probe.h"
#include "fixtures/game/game_calls.h"
#include "fixtures/game/game_functions.h"

namespace {

std::vector<uint8_t> ParseHex(const std::string& text) {
  std::vector<uint8_t> bytes;
  std::istringstream tokens(text);
  for (std::string token; tokens >> token;) {
    bytes.push_back(static_cast<uint8_t>(std::stoul(token, nullptr, 16)));
  }
  return bytes;
}

const uint8_t* Code(GameFunction function) {
  return static_cast<const uint8_t*>(GameFunctionAddress(function));
}

std::vector<uint8_t> CodeBytes(GameFunction function, size_t offset, size_t count) {
  return std::vector<uint8_t>(Code(function) + offset, Code(function) + offset + count);
}

// Every address in the image of `module` at which `pattern` begins, over the committed, readable
// parts of the image (the section gaps of a PE image are reserved but not committed).
std::vector<const uint8_t*> FindInImage(HMODULE module, const std::vector<uint8_t>& pattern) {
  const auto* base = reinterpret_cast<const uint8_t*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const uint8_t* const end = base + nt->OptionalHeader.SizeOfImage;
  std::vector<const uint8_t*> found;
  for (const uint8_t* region = base; region < end;) {
    MEMORY_BASIC_INFORMATION info = {};
    if (!VirtualQuery(region, &info, sizeof info)) break;
    const uint8_t* regionEnd = static_cast<const uint8_t*>(info.BaseAddress) + info.RegionSize;
    if (regionEnd > end) regionEnd = end;
    const DWORD unreadable = PAGE_NOACCESS | PAGE_GUARD;
    if (info.State == MEM_COMMIT && !(info.Protect & unreadable)) {
      // A match may straddle into the next region only if that one is readable too; the image's
      // own regions are contiguous, so reading across is fine when both are committed.
      for (const uint8_t* p = region; p + pattern.size() <= regionEnd; ++p) {
        if (std::memcmp(p, pattern.data(), pattern.size()) == 0) found.push_back(p);
      }
    }
    region = regionEnd;
  }
  return found;
}

TEST(GameFixture, EachFunctionBeginsWithItsSignatureAndOnlyThere) {
  HMODULE image = nullptr;
  for (GameFunction function : kAllGameFunctions) {
    SCOPED_TRACE(GameFunctionName(function));
    const std::vector<uint8_t> signature = ParseHex(GameFunctionSignature(function));
    ASSERT_EQ(signature.size(), 16u);
    EXPECT_EQ(CodeBytes(function, 0, 16), signature);

    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                       GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   reinterpret_cast<LPCWSTR>(Code(function)), &image));
    EXPECT_EQ(image, GetModuleHandleW(nullptr)) << "the functions live in the executable's image";
    const std::vector<const uint8_t*> matches = FindInImage(image, signature);
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0], Code(function));
  }
  EXPECT_EQ(GameFunctionSignature(GameFunction::kFetchString),
            std::string("55 8B EC 33 D2 83 EC 30 39 51 04 75 08 32 C0 8B"));
  EXPECT_EQ(GameFunctionSignature(GameFunction::kGlyphWidth),
            std::string("55 8B EC 8B 45 08 85 C0 75 09 B8 FF FF 00 00 5D"));
  EXPECT_EQ(GameFunctionSignature(GameFunction::kGlyphTexCoords),
            std::string("55 8B EC 8B 41 10 53 56 57 33 FF 85 C0 75 04 33"));
}

// The short branch inside each signature skips exactly an early return; a detour that relocates
// these bytes must keep that shape, so the fixture has to have it.
TEST(GameFixture, EarlyReturnsFollowTheSignaturesOwnBranches) {
  // jne +8 over: xor al, al; mov esp, ebp; pop ebp; ret 8
  EXPECT_EQ(CodeBytes(GameFunction::kFetchString, 13, 8),
            (std::vector<uint8_t>{0x32, 0xC0, 0x8B, 0xE5, 0x5D, 0xC2, 0x08, 0x00}));
  // jne +9 over: mov eax, 0FFFFh; pop ebp; ret 0Ch
  EXPECT_EQ(CodeBytes(GameFunction::kGlyphWidth, 10, 9),
            (std::vector<uint8_t>{0xB8, 0xFF, 0xFF, 0x00, 0x00, 0x5D, 0xC2, 0x0C, 0x00}));
  // jne +4 over: xor eax, eax; jmp short to the epilogue pop edi; pop esi; pop ebx; pop ebp; ret 8
  EXPECT_EQ(CodeBytes(GameFunction::kGlyphTexCoords, 16, 2), (std::vector<uint8_t>{0xC0, 0xEB}));
  const size_t epilogue = 19 + static_cast<int8_t>(Code(GameFunction::kGlyphTexCoords)[18]);
  EXPECT_EQ(CodeBytes(GameFunction::kGlyphTexCoords, epilogue, 7),
            (std::vector<uint8_t>{0x5F, 0x5E, 0x5B, 0x5D, 0xC2, 0x08, 0x00}));
}

uint32_t Address(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

TEST(GameFixture, EveryPathRemovesItsStackArgumentsAndKeepsCalleeSavedRegisters) {
  GameObject noStrings = *TheGameObject();
  noStrings.strings = nullptr;
  GameObject noGlyphs = *TheGameObject();
  noGlyphs.glyphs = nullptr;
  char16_t buffer[64];
  GameTextObject text = {buffer, 64, 0};
  GameTextObject noBuffer = {nullptr, 64, 0};
  const uint32_t game = Address(TheGameObject());
  const uint32_t font = 0x1000;

  struct Case {
    const char* name;
    GameFunction function;
    uint32_t ecx;
    std::vector<uint32_t> args;
    uint32_t resultMask;
    uint32_t result;
  };
  const Case cases[] = {
      {"fetch ok", GameFunction::kFetchString, game, {1, Address(&text)}, 0xFF, 1},
      {"fetch no table", GameFunction::kFetchString, Address(&noStrings), {1, Address(&text)}, 0xFF, 0},
      {"fetch unknown", GameFunction::kFetchString, game, {99, Address(&text)}, 0xFF, 0},
      {"fetch no text object", GameFunction::kFetchString, game, {1, 0}, 0xFF, 0},
      {"fetch no buffer", GameFunction::kFetchString, game, {1, Address(&noBuffer)}, 0xFF, 0},
      {"width", GameFunction::kGlyphWidth, 0, {font, 0, 'A'}, ~0u, 1065},
      {"width no font", GameFunction::kGlyphWidth, 0, {0, 0, 'A'}, ~0u, 0xFFFF},
      {"texcoords", GameFunction::kGlyphTexCoords, game, {'M', 0}, ~0u,
       Address(GameGlyphTexCoords('M'))},
      {"texcoords none", GameFunction::kGlyphTexCoords, game, {0x4E2D, 0}, ~0u, 0},
      {"texcoords no records", GameFunction::kGlyphTexCoords, Address(&noGlyphs), {'M', 0}, ~0u, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.args.size(), GameFunctionStackArguments(c.function));
    const CallProbe probe = ProbeCall(GameFunctionAddress(c.function), c.ecx, c.args.data(),
                                      static_cast<uint32_t>(c.args.size()));
    EXPECT_EQ(probe.espChange, 0);
    EXPECT_TRUE(probe.calleeSavedKept);
    EXPECT_EQ(probe.eax & c.resultMask, c.result);
  }
}

// Both thiscall functions work on the object in ecx, not on a global one.
TEST(GameFixture, ThiscallFunctionsUseTheObjectInEcx) {
  const GameStringEntry strings[] = {{5, u"own"}, {kLongStringNumber, u"own long"}};
  GameGlyphRecord glyphs[2] = {OriginalGlyphRecord('Q'), OriginalGlyphRecord('M')};
  glyphs[1].uLeft = 0.5f;
  GameObject own = {kGameObjectTag, strings, 2, 0, glyphs, 2};

  char16_t buffer[16];
  GameTextObject text = {buffer, 16, 0};
  ASSERT_EQ(CallGameFetchString(&own, kLongStringNumber, &text), 1);
  EXPECT_EQ(std::u16string(buffer), u"own long");
  EXPECT_EQ(text.length, 8u);
  EXPECT_EQ(CallGameFetchString(&own, 1, &text), 0) << "string 1 is in the game's table only";

  EXPECT_EQ(CallGameGlyphTexCoords(&own, 'M', 0), &glyphs[1]);
  EXPECT_EQ(CallGameGlyphTexCoords(&own, 'Q', 0), &glyphs[0]);
  EXPECT_EQ(CallGameGlyphTexCoords(&own, 'A', 0), nullptr);
}

TEST(GameFixture, StringFetchFillsTheBufferAndNeverPastItsCapacity) {
  struct Case {
    uint32_t number;
    uint32_t capacity;
    bool ok;
    std::u16string text;
  };
  const Case cases[] = {
      {1, kGameTextCapacity, true, u"New Game"},
      {0x1234, kGameTextCapacity, true, u"Press any key"},
      {0x10000, kGameTextCapacity, true, u"Caf\u00e9 \u00e0 la carte"},
      {0x7FFFFFFF, kGameTextCapacity, true, u"Last"},
      {7, kGameTextCapacity, true, u""},
      {1, 4, true, u"New"},  // cut to the room there is, terminator included
      {1, 9, true, u"New Game"},
      {1, 1, true, u""},
      {1, 0, false, u""},
      {0, kGameTextCapacity, false, u""},
      {99, kGameTextCapacity, false, u""},
      {0xFFFFFFFF, kGameTextCapacity, false, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "string " << c.number << " capacity " << c.capacity);
    const GameFetchResult result = GameFetchStringChecked(c.number, c.capacity);
    EXPECT_EQ(result.ok, c.ok);
    EXPECT_TRUE(result.text == c.text);
    EXPECT_EQ(result.length, c.ok ? c.text.size() : 0u);
    EXPECT_TRUE(result.guardIntact);
  }

  // The substitute string a module falls back on must leave a translation a lot of room.
  std::u16string longText;
  ASSERT_TRUE(GameFetchString(kLongStringNumber, &longText));
  EXPECT_GE(longText.size(), 400u);
  EXPECT_TRUE(longText == GameStringText(kLongStringNumber));
}

TEST(GameFixture, GlyphWidthSetsTheDigitZeroAndCapitalWApart) {
  struct Case {
    uint32_t character;
    uint32_t width;
  };
  const Case cases[] = {
      {'0', 10}, {'W', 20}, {'A', 1065}, {'~', 1126}, {'@', 1064}, {' ', 1032}, {0x0A, 1010},
      {0x4E2D, 1000 + 0x4E2D}, {0xFFFF, 1000 + 0xFFFF},
      {0xABCD0030, 10},  // only the low 16 bits are the character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "character " << std::hex << c.character);
    EXPECT_EQ(CallGameGlyphWidth(0x1000, 0, c.character), c.width);
    EXPECT_EQ(CallGameGlyphWidth(0x1000, 0xFFFFFFFF, c.character), c.width) << "flags change nothing";
    EXPECT_EQ(CallGameGlyphWidth(0, 0, c.character), 0xFFFFu);
  }
  EXPECT_EQ(GameGlyphWidth(u'W'), 20u);
}

TEST(GameFixture, GlyphRecordsHoldKnownCoordinatesBetweenCanaries) {
  ResetGameGlyphRecords();
  const GameGlyphRecord* one = GameGlyphTexCoords(u'1');
  const GameGlyphRecord* m = GameGlyphTexCoords(u'M');
  ASSERT_NE(one, nullptr);
  ASSERT_NE(m, nullptr);
  // Multiples of 1/16 and 1/8: exact in float. The game's v grows upward.
  EXPECT_EQ(one->uLeft, 0.0625f);
  EXPECT_EQ(one->vTop, 0.875f);
  EXPECT_EQ(one->uRight, 0.125f);
  EXPECT_EQ(one->vBottom, 0.75f);
  EXPECT_EQ(m->uLeft, 0.8125f);
  EXPECT_EQ(m->vTop, 0.75f);
  EXPECT_EQ(m->uRight, 0.875f);
  EXPECT_EQ(m->vBottom, 0.625f);

  for (uint32_t c = kFirstGameGlyph; c <= kLastGameGlyph; ++c) {
    SCOPED_TRACE(testing::Message() << "character " << c);
    const GameGlyphRecord* record = CallGameGlyphTexCoords(TheGameObject(), 0xABCD0000 | c, 0xFFFFFFFF);
    ASSERT_NE(record, nullptr);
    const GameGlyphRecord original = OriginalGlyphRecord(static_cast<char16_t>(c));
    EXPECT_EQ(std::memcmp(record, &original, sizeof original), 0);
    EXPECT_EQ(record->head, kGlyphHeadTag | c);
    EXPECT_GT(record->uRight, record->uLeft);
    EXPECT_GT(record->vTop, record->vBottom);
  }
  for (uint32_t c : {0x00u, 0x1Fu, 0x7Fu, 0x4E2Du, 0xFFFFu}) {
    EXPECT_EQ(GameGlyphTexCoords(static_cast<char16_t>(c)), nullptr) << c;
  }
  EXPECT_TRUE(GameGlyphCanariesIntact());

  // The canary check sees a write just outside the coordinates, on either side.
  GameGlyphRecord* writable = CallGameGlyphTexCoords(TheGameObject(), 'M', 0);
  reinterpret_cast<uint8_t*>(writable)[20] ^= 1;
  EXPECT_FALSE(GameGlyphCanariesIntact());
  ResetGameGlyphRecords();
  reinterpret_cast<uint8_t*>(writable)[3] ^= 1;
  EXPECT_FALSE(GameGlyphCanariesIntact());
  ResetGameGlyphRecords();
  writable->uLeft = 0.5f;
  EXPECT_TRUE(GameGlyphCanariesIntact()) << "the coordinates are the module's to change";
  ResetGameGlyphRecords();
  EXPECT_EQ(writable->uLeft, 0.8125f);
}

}  // namespace
