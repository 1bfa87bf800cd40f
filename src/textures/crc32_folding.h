// CRC-32 by carry-less multiplication (PCLMULQDQ): four 128-bit lanes are folded forward 64 bytes
// at a time, then folded into one lane and reduced to 32 bits (Barrett reduction). Results are
// bit for bit those of the table-driven CRC.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t kCrc32FoldingMinimum = 64;

// True on an x86 processor with PCLMULQDQ and SSE2; false everywhere else.
bool CarrylessMultiplyAvailable() noexcept;

// The running CRC state after `length` more bytes. length >= kCrc32FoldingMinimum and a multiple
// of 16; only call it when CarrylessMultiplyAvailable() said so.
uint32_t Crc32Folding(uint32_t state, const uint8_t* data, size_t length) noexcept;
