#include "zev/base64.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>

#include "crypto/src/words.h"

namespace zev {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint8_t kNotInAlphabet = 64;
constexpr int kTooLong = -1;

constexpr auto kValues = [] {
  std::array<uint8_t, 256> values;
  values.fill(kNotInAlphabet);
  for (uint8_t value = 0; value < 64; ++value) values[uint8_t(kAlphabet[value])] = value;
  return values;
}();

/// The two characters of each 12-bit value, which halves the encoder's look-ups.
constexpr auto kPairs = [] {
  std::array<std::array<char, 2>, 64 * 64> pairs;
  for (size_t i = 0; i < pairs.size(); ++i) pairs[i] = {kAlphabet[i / 64], kAlphabet[i % 64]};
  return pairs;
}();

uint32_t valueOf(char character) { return kValues[uint8_t(character)]; }

int checkedSize(size_t size) { return size <= INT_MAX ? int(size) : kTooLong; }

/// Three bytes to four characters. A fourth byte must be readable.
void encodeGroup(const uint8_t* bytes, char* text) {
  const uint32_t bits = __builtin_bswap32(loadWord(bytes)) >> 8;
  std::memcpy(text, &kPairs[bits >> 12], 2);
  std::memcpy(text + 2, &kPairs[bits & 0xfff], 2);
}

/// Up to four characters, as 24 bits filled from the top.
struct Group {
  uint32_t bits = 0;
  int characters = 0;
};

/// Goes character by character: the first one outside the alphabet may be the last readable byte.
Group readGroup(const char* text) {
  Group group;
#pragma GCC unroll 4
  for (; group.characters < 4; ++group.characters) {
    const uint32_t value = valueOf(text[group.characters]);
    if (value == kNotInAlphabet) break;
    group.bits |= value << (18 - 6 * group.characters);
  }
  return group;
}

/// Writes the top `count` of three bytes. @return The end of them.
uint8_t* writeBytes(uint32_t bits, int count, uint8_t* bytes) {
  for (int i = 0; i < count; ++i) bytes[i] = uint8_t(bits >> (16 - 8 * i));
  return bytes + count;
}

}  // namespace
}  // namespace zev

using namespace zev;

int Base64encode_len(int length) {
  const size_t count = std::max(length, 0);
  return checkedSize((count + 2) / 3 * 4 + 1);
}

int Base64encode(char* text, const void* input, int length) {
  const int size = Base64encode_len(length);
  if (size == kTooLong) return kTooLong;
  const auto* bytes = static_cast<const uint8_t*>(input);
#pragma GCC unroll 4
  for (; length > 3; length -= 3, bytes += 3, text += 4) encodeGroup(bytes, text);
  if (length > 0) {
    uint8_t last[4] = {};
    std::copy_n(bytes, length, last);
    encodeGroup(last, text);
    std::fill(text + length + 1, text + 4, '=');
    text += 4;
  }
  *text = '\0';
  return size;
}

int Base64decode_len(const char* text) {
  size_t count = 0;
  while (valueOf(text[count]) != kNotInAlphabet) ++count;
  return checkedSize((count + 3) / 4 * 3 + 1);
}

int Base64decode(void* output, const char* text) {
  auto* const start = static_cast<uint8_t*>(output);
  uint8_t* bytes = start;
  for (;; text += 4) {
    const Group group = readGroup(text);
    if (group.characters < 4) {
      bytes = writeBytes(group.bits, group.characters * 3 / 4, bytes);
      *bytes = 0;
      return checkedSize(bytes - start);
    }
    bytes = writeBytes(group.bits, 3, bytes);
  }
}
