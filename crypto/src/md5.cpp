#include "zev/md5.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

#include "crypto/src/words.h"

namespace zev {
namespace {

constexpr size_t kBlockSize = 64;
constexpr size_t kStreamPiece = 1024;

using State = std::array<uint32_t, 4>;
constexpr State kInitialState = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

/// The whole part of 2^32 * |sin(step + 1)|.
constexpr uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

/// One of the four rounds of 16 steps: the order in which it takes the words, and its rotations.
struct Round {
  size_t firstWord;
  size_t wordStride;
  int rotations[4];
};

constexpr Round kRounds[4] = {{0, 1, {7, 12, 17, 22}},
                              {1, 5, {5, 9, 14, 20}},
                              {5, 3, {4, 11, 16, 23}},
                              {0, 7, {6, 10, 15, 21}}};

/// Hides how a value came about, so that the compiler cannot regroup it with later operations.
uint32_t settled(uint32_t value) {
  asm("" : "+r"(value));
  return value;
}

/// Each step waits for `b`, the result of the one before, and that wait is all the time MD5 takes.
/// So whatever does not depend on `b` is computed first.
template <size_t kStep>
State step(const State& state, const uint8_t* block) {
  constexpr size_t kRound = kStep / 16;
  constexpr Round kOrder = kRounds[kRound];
  constexpr size_t kWord = (kOrder.firstWord + kOrder.wordStride * kStep) % 16;
  const auto [a, b, c, d] = state;

  uint32_t sum = settled(a + kSines[kStep] + loadWord(block + 4 * kWord));
  if constexpr (kRound == 0) sum += (b & (c ^ d)) ^ d;
  if constexpr (kRound == 1) sum = settled(sum + (c & ~d)) + (b & d);
  if constexpr (kRound == 2) sum += b ^ settled(c ^ d);
  if constexpr (kRound == 3) sum += c ^ (b | ~d);
  return {d, b + std::rotl(sum, kOrder.rotations[kStep % 4]), b, c};
}

template <size_t... kSteps>
State runSteps(State state, const uint8_t* block, std::index_sequence<kSteps...>) {
  ((state = step<kSteps>(state, block)), ...);
  return state;
}

[[gnu::flatten]] void compress(uint32_t (&words)[4], const uint8_t* blocks, size_t count) {
  State state = std::to_array(words);
  for (; count > 0; --count, blocks += kBlockSize) {
    const State mixed = runSteps(state, blocks, std::make_index_sequence<64>());
    for (size_t i = 0; i < state.size(); ++i) state[i] += mixed[i];
  }
  std::copy(state.begin(), state.end(), words);
}

size_t bufferedBytes(const MD5& md5) { return md5.count[0] / 8 % kBlockSize; }

}  // namespace
}  // namespace zev

using namespace zev;

const uint8_t MD5::PADDING[64] = {0x80};
const char MD5::HEX[16] = {'0', '1', '2', '3', '4', '5', '6', '7',
                           '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};

MD5::MD5() : buffer(), digestBytes() { reset(); }

MD5::MD5(const void* input, size_t length) : MD5() { update(input, length); }

MD5::MD5(const std::string& text) : MD5() { update(text); }

MD5::MD5(std::ifstream& stream) : MD5() { update(stream); }

void MD5::reset() {
  std::copy(kInitialState.begin(), kInitialState.end(), state);
  count[0] = count[1] = 0;
  finished = false;
}

void MD5::update(const uint8_t* input, size_t length) {
  finished = false;
  const size_t buffered = bufferedBytes(*this);
  const uint64_t bits = (uint64_t{count[1]} << 32 | count[0]) + uint64_t{length} * 8;
  count[0] = uint32_t(bits);
  count[1] = uint32_t(bits >> 32);

  const size_t head = std::min(length, kBlockSize - buffered);
  std::copy_n(input, head, buffer + buffered);
  if (buffered + head < kBlockSize) return;
  transform(buffer);
  compress(state, input + head, (length - head) / kBlockSize);
  const size_t tail = (length - head) % kBlockSize;
  std::copy_n(input + (length - tail), tail, buffer);
}

void MD5::update(const void* input, size_t length) {
  update(static_cast<const uint8_t*>(input), length);
}

void MD5::update(const std::string& text) { update(text.data(), text.size()); }

void MD5::update(std::ifstream& stream) {
  if (stream.fail()) return;
  // The last read always comes up short, which a stream set to throw would take for an error.
  const std::ios::iostate throwsOn = stream.exceptions();
  stream.exceptions(std::ios::goodbit);
  while (stream.good()) {
    char piece[kStreamPiece];
    stream.read(piece, sizeof piece);
    if (stream.gcount() > 0) update(piece, stream.gcount());
  }
  stream.close();
  try {
    stream.exceptions(throwsOn);
  } catch (const std::exception&) {
    // The setting is restored all the same, and the stream's flags say what happened.
  }
}

const uint8_t* MD5::digest() {
  if (!finished) final();
  return digestBytes;
}

std::string MD5::toString() { return bytesToHexString(digest(), sizeof digestBytes); }

std::string MD5::bytesToHexString(const uint8_t* input, size_t length) {
  std::string text;
  try {
    text.reserve(2 * length);
  } catch (const std::exception&) {
    return text;
  }
  for (size_t i = 0; i < length; ++i) {
    text += HEX[input[i] >> 4];
    text += HEX[input[i] & 15];
  }
  return text;
}

void MD5::transform(const uint8_t* block) { compress(state, block, 1); }

void MD5::encode(const uint32_t* words, uint8_t* bytes, size_t length) {
  for (size_t i = 0; i < length / 4; ++i) storeWord(words[i], bytes + 4 * i);
}

void MD5::decode(const uint8_t* bytes, uint32_t* words, size_t length) {
  for (size_t i = 0; i < length / 4; ++i) words[i] = loadWord(bytes + 4 * i);
}

void MD5::final() {
  uint8_t bitCount[sizeof count];
  encode(count, bitCount, sizeof bitCount);
  // From 1 to 64 bytes, so that the bit count ends a block.
  const size_t padding = kBlockSize - (bufferedBytes(*this) + sizeof bitCount) % kBlockSize;

  MD5 ended = *this;
  ended.update(PADDING, padding);
  ended.update(bitCount, sizeof bitCount);
  encode(ended.state, digestBytes, sizeof digestBytes);
  finished = true;
}
