/*
 * Encrypts or decrypts a whole buffer in one call, with a 16-byte key in ECB mode and PKCS
 * padding. Both entry points work out a capacity and leave the rest to `runStream`, which calls
 * the key schedule, Init, Update and Final of one direction in that order. On success the caller
 * owns the output and releases it with `free`. On failure the result is -1 and the output
 * arguments stay as they were.
 */
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "zev/aes.h"

namespace zev::aes {
namespace {

constexpr int kFailed = -1;
constexpr size_t kKeySize = 16;
constexpr size_t kMaxKeyTextLength = 31;
constexpr size_t kZerosAfterCiphertext = 4;
constexpr size_t kZerosAfterPlaintext = 2;

/// The stream functions of one direction, and the start of their names.
struct Steps {
  const char* prefix;
  decltype(&AES_EncKeySchedule) schedule;
  decltype(&AES_EncInit) init;
  decltype(&AES_EncUpdate) update;
  decltype(&AES_EncFinal) finish;
};

constexpr Steps kEncryption = {"AES_Enc", AES_EncKeySchedule, AES_EncInit, AES_EncUpdate,
                               AES_EncFinal};
constexpr Steps kDecryption = {"AES_Dec", AES_DecKeySchedule, AES_DecInit, AES_DecUpdate,
                               AES_DecFinal};

/// Runs one ECB stream into a new block of `capacity` bytes, which is zero after the result.
int runStream(const Steps& steps, const uint8_t* key, const uint8_t* input, int inputLength,
              size_t capacity, uint8_t*& output, int& outputLength) {
  // Callers derive `capacity` from the length before this check, so a negative length must stop
  // here, ahead of the allocation. The upper limit keeps the result within an `int`.
  if (inputLength < 0 || capacity > INT_MAX) return kFailed;
  std::unique_ptr<uint8_t, decltype(&std::free)> block(
      static_cast<uint8_t*>(std::calloc(capacity, 1)), std::free);
  if (!block) return kFailed;

  const auto fails = [&steps](const char* step, int result) {
    if (result != ZEV_AES_OK) std::printf("%s%s() returns.", steps.prefix, step);
    return result != ZEV_AES_OK;
  };
  AES_AlgInfo info = {};
  AES_SetAlgInfo(ZEV_AES_ECB, ZEV_AES_PAD_PKCS, nullptr, &info);
  uint32_t body = 0, tail = 0;
  // The first failure ends the chain, and `block` then frees itself. Final appends where Update
  // stopped.
  if (fails("KeySchedule", steps.schedule(key, kKeySize, &info)) ||
      fails("Init", steps.init(&info)) ||
      fails("Update", steps.update(&info, input, inputLength, block.get(), &body)) ||
      fails("Final", steps.finish(&info, block.get() + body, &tail))) {
    return kFailed;
  }
  outputLength = body + tail;
  output = block.release();
  // For 32 bytes that decrypt to 20, this clears the 12 padding bytes and the 2 extra ones.
  std::memset(output + outputLength, 0, capacity - outputLength);  // Decryption leaves its padding.
  return 0;
}

}  // namespace
}  // namespace zev::aes

using namespace zev::aes;

int AESEncode(const uint8_t* input, int inputLength, uint8_t** output, int* outputLength,
              const uint8_t* key) {
  // Padding adds 1 to 16 bytes, so 32 bytes of input need three blocks, not two.
  const size_t blocks = inputLength / ZEV_AES_BLOCK_SIZE + 1;
  return runStream(kEncryption, key, input, inputLength,
                   blocks * ZEV_AES_BLOCK_SIZE + kZerosAfterCiphertext, *output, *outputLength);
}

int AESDecode(const uint8_t* input, int inputLength, uint8_t** output, int* outputLength,
              const char* keyText) {
  // Looks at 32 characters at most, so a longer text is refused without a search for its end.
  const size_t textLength = strnlen(keyText, kMaxKeyTextLength + 1);
  if (textLength > kMaxKeyTextLength) return kFailed;
  // Zeros fill up a text shorter than 16 characters. The schedule reads the first 16 bytes only,
  // so later characters do not affect the key.
  uint8_t key[kMaxKeyTextLength] = {};
  std::memcpy(key, keyText, textLength);
  return runStream(kDecryption, key, input, inputLength, inputLength + kZerosAfterPlaintext,
                   *output, *outputLength);
}
