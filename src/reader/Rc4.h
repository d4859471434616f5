#pragma once
// RC4 as published: the key schedule and the keystream XOR. Encoded databases
// encipher each page under a 4-byte key derived from the database key.

#include <array>
#include <cstdint>
#include <span>

namespace reader {

// 256-byte permutation followed by the two stream indexes i (byte 256) and j (byte 257).
using Rc4State = std::array<std::uint8_t, 258>;

// Schedules a fresh state from the key bytes (used cyclically). An empty key
// leaves the identity permutation.
void Rc4KeySchedule(Rc4State& state, std::span<const std::uint8_t> key);

// XORs the buffer in place with the keystream, continuing from the state's
// stored indexes and storing them back.
void Rc4Crypt(Rc4State& state, std::span<std::uint8_t> buffer);

// Enciphers or deciphers a buffer in place under a 32-bit key, given to a fresh key
// schedule as its 4 bytes in little-endian order (the per-page key of an encoded file).
void Rc4CryptWithKey32(std::uint32_t key, std::span<std::uint8_t> buffer);

}  // namespace reader
