/*
 * Implements RC4 with the two stream indexes stored after the permutation, so Rc4Crypt resumes a
 * stream across calls.
 */
#include "reader/Rc4.h"

#include <utility>

namespace reader {

void Rc4KeySchedule(Rc4State& state, std::span<const std::uint8_t> key) {
  for (int i = 0; i < 256; ++i) state[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  state[256] = 0;
  state[257] = 0;
  // An empty key stops after the reset, leaving the identity permutation and zero indexes and
  // avoiding a modulo by zero.
  if (key.empty()) return;
  std::uint8_t j = 0;
  for (std::size_t i = 0; i < 256; ++i) {
    j = static_cast<std::uint8_t>(j + state[i] + key[i % key.size()]);
    std::swap(state[i], state[j]);
  }
}

void Rc4Crypt(Rc4State& state, std::span<std::uint8_t> buffer) {
  std::uint8_t i = state[256];
  std::uint8_t j = state[257];
  for (auto& byte : buffer) {
    i = static_cast<std::uint8_t>(i + 1);
    j = static_cast<std::uint8_t>(j + state[i]);
    std::swap(state[i], state[j]);
    byte ^= state[static_cast<std::uint8_t>(state[i] + state[j])];
  }
  state[256] = i;
  state[257] = j;
}

void Rc4CryptWithKey32(std::uint32_t key, std::span<std::uint8_t> buffer) {
  // Splits the key little-endian: 0x11223344 becomes the key bytes 44 33 22 11.
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(key >> 8),
                                 static_cast<std::uint8_t>(key >> 16), static_cast<std::uint8_t>(key >> 24)};
  Rc4State state;
  Rc4KeySchedule(state, bytes);
  Rc4Crypt(state, buffer);
}

}  // namespace reader
