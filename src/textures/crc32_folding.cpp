/*
 * Computes CRC-32 with x86 carry-less multiplication where the compiler targets x86; elsewhere
 * both functions are stubs that report no support and hand the state back unchanged. Crc32Folding
 * loads the first 64 bytes into four lanes, with the incoming state xored into the first lane. It
 * folds each lane across every further 64-byte block, merges the four lanes into one, folds in the
 * remaining 16-byte blocks, and reduces the result to 32 bits.
 */
#include "textures/crc32_folding.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <emmintrin.h>
#include <wmmintrin.h>

namespace {

// Folding constants for the reflected polynomial: x^(k) mod P(x) for the distances of a 512-bit
// and a 128-bit fold, the 64-bit step, and the Barrett pair (P(x) and floor(x^64 / P(x))).
constexpr long long kFold512Low = 0x154442bd4, kFold512High = 0x1c6e41596;
constexpr long long kFold128Low = 0x1751997d0, kFold128High = 0x0ccaa009e;
constexpr long long kFold64 = 0x163cd6124;
constexpr long long kPolynomial = 0x1db710641, kBarrettQuotient = 0x1f7011641;

// Multiplies the lane's low half by the constants' low half and its high half by their high half,
// carry-less, then xors both products into `next`. This carries the lane's remainder forward by
// the distance the constants encode.
__attribute__((target("pclmul,sse2"))) inline __m128i Fold(__m128i lane, __m128i constants, __m128i next) {
  const __m128i low = _mm_clmulepi64_si128(lane, constants, 0x00);
  const __m128i high = _mm_clmulepi64_si128(lane, constants, 0x11);
  return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

__attribute__((target("sse2"))) inline __m128i Load(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

}  // namespace

bool CarrylessMultiplyAvailable() noexcept {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // A zero return means leaf 1 could not be queried, which counts as no support.
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  return (ecx & bit_PCLMUL) != 0 && (edx & bit_SSE2) != 0;
}

__attribute__((target("pclmul,sse2"))) uint32_t Crc32Folding(uint32_t state, const uint8_t* p,
                                                               size_t length) noexcept {
  const __m128i fold512 = _mm_set_epi64x(kFold512High, kFold512Low);
  const __m128i fold128 = _mm_set_epi64x(kFold128High, kFold128Low);
  const __m128i fold64 = _mm_set_epi64x(0, kFold64);
  const __m128i barrett = _mm_set_epi64x(kBarrettQuotient, kPolynomial);
  const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);

  // The running state is xored into the low 32 bits of the first block. These four loads read 64
  // bytes unconditionally, which is why shorter input is not accepted.
  __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(state)));
  __m128i x2 = Load(p + 16), x3 = Load(p + 32), x4 = Load(p + 48);
  p += 64;
  length -= 64;
  for (; length >= 64; p += 64, length -= 64) {
    x1 = Fold(x1, fold512, Load(p));
    x2 = Fold(x2, fold512, Load(p + 16));
    x3 = Fold(x3, fold512, Load(p + 32));
    x4 = Fold(x4, fold512, Load(p + 48));
  }
  x1 = Fold(x1, fold128, x2);
  x1 = Fold(x1, fold128, x3);
  x1 = Fold(x1, fold128, x4);
  // This relies on length being a multiple of 16: a tail under 16 bytes would be left out of the
  // result.
  for (; length >= 16; p += 16, length -= 16) x1 = Fold(x1, fold128, Load(p));

  // 128 bits to 64, then to 32, then the Barrett reduction leaves the CRC in bits 32-63.
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, fold128, 0x10), _mm_srli_si128(x1, 8));
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), fold64, 0x00), _mm_srli_si128(x1, 4));
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), barrett, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
  x1 = _mm_xor_si128(x1, t);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x1, 4)));
}

#else

bool CarrylessMultiplyAvailable() noexcept { return false; }
uint32_t Crc32Folding(uint32_t state, const uint8_t*, size_t) noexcept { return state; }

#endif
