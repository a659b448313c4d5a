/*
 * Runs AES in ECB, CBC, OFB or CFB mode over a message that arrives in pieces of any length.
 * `AES_AlgInfo` carries the state between calls: the key schedule, the chain block and the bytes
 * that do not yet make a block to process. Each mode is a step on one block, which `runBlocks`
 * repeats. Update emits whole blocks and holds back the rest, and Final pads, unpads or cuts what
 * is left. `AES_SetAlgInfo` must come before Init, and both Init and a key schedule before the
 * first Update.
 */
#include <algorithm>
#include <cstring>
#include <utility>

#include "crypto/src/aes_cipher.h"
#include "zev/aes.h"

namespace zev::aes {
namespace {

constexpr uint32_t kBlockSize = ZEV_AES_BLOCK_SIZE;

// One step of each mode: it turns an input block into an output block and advances the chain.

Block ecbEncrypt(const uint32_t* keys, Block&, Block input) { return encrypt(keys, input); }

Block ecbDecrypt(const uint32_t* keys, Block&, Block input) { return decrypt(keys, input); }

Block cbcEncrypt(const uint32_t* keys, Block& chain, Block input) {
  return chain = encrypt(keys, input ^ chain);
}

// `std::exchange` yields the previous ciphertext block for the XOR and leaves this one for the
// next step.
Block cbcDecrypt(const uint32_t* keys, Block& chain, Block input) {
  return decrypt(keys, input) ^ std::exchange(chain, input);
}

// The chain never takes in any data, so the same step encrypts and decrypts.
Block ofb(const uint32_t* keys, Block& chain, Block input) {
  chain = encrypt(keys, chain);
  return input ^ chain;
}

Block cfbEncrypt(const uint32_t* keys, Block& chain, Block input) {
  return chain = encrypt(keys, chain) ^ input;
}

// CFB decryption runs the cipher forwards, as OFB does in both directions. These modes therefore
// need the schedule of `AES_EncKeySchedule` even to decrypt.
Block cfbDecrypt(const uint32_t* keys, Block& chain, Block input) {
  return encrypt(keys, std::exchange(chain, input)) ^ input;
}

/// Runs `size` bytes, which are whole blocks, through one mode.
template <auto step>
[[gnu::flatten]] void runBlocks(AES_AlgInfo& info, const uint8_t* input, uint8_t* output,
                                size_t size) {
  // The chain stays in a local variable during the loop and goes back into the record afterwards,
  // so the next call continues where this one stopped. With a size of 0 it returns unchanged.
  Block chain = loadBlock(info.chain);
  for (size_t i = 0; i < size; i += kBlockSize) {
    storeBlock(step(info.keySchedule, chain, loadBlock(input + i)), output + i);
  }
  storeBlock(chain, info.chain);
}

using BlockRunner = void (*)(AES_AlgInfo&, const uint8_t*, uint8_t*, size_t);

// What differs between encryption and decryption in Update. `modes` is indexed by the mode's
// distance from ZEV_AES_ECB, so its order must follow the mode constants.
struct Direction {
  BlockRunner modes[4];  ///< From ZEV_AES_ECB on.
  // The most bytes that Update may leave in `pending`.
  uint32_t mostPending;
};

constexpr Direction kEncryption = {
    {runBlocks<ecbEncrypt>, runBlocks<cbcEncrypt>, runBlocks<ofb>, runBlocks<cfbEncrypt>},
    kBlockSize - 1};

// Even a whole block waits, because only the final step can tell whether it holds the padding.
constexpr Direction kDecryption = {
    {runBlocks<ecbDecrypt>, runBlocks<cbcDecrypt>, runBlocks<ofb>, runBlocks<cfbDecrypt>},
    kBlockSize};

/// Whether the record is in a state that `direction` can run: one that no Init has started, or that
/// was overwritten, would lead the steps outside the pending bytes and the key schedule.
bool isRunnable(const Direction& direction, const AES_AlgInfo& info) {
  return info.pendingCount <= direction.mostPending && isScheduled(info.keySchedule);
}

// Drops bytes left from an earlier message and restarts the chain from the IV, while the key
// schedule stays. ECB has no chain to restart.
int start(AES_AlgInfo& info) {
  info.pendingCount = 0;
  if (info.mode != ZEV_AES_ECB) std::memcpy(info.chain, info.iv, kBlockSize);
  return ZEV_AES_OK;
}

// Appends without a bounds check: callers pass no more than the rest of the block.
void holdBack(AES_AlgInfo& info, const uint8_t* input, uint32_t length) {
  std::copy_n(input, length, info.pending + info.pendingCount);
  info.pendingCount += length;
}

int update(const Direction& direction, AES_AlgInfo& info, const uint8_t* input, uint32_t length,
           uint8_t* output, uint32_t& outputLength) {
  if (info.mode < ZEV_AES_ECB || info.mode > ZEV_AES_CFB || !isRunnable(direction, info)) {
    return ZEV_AES_BAD_ARGUMENT;
  }
  // In 64 bits, as the pending bytes plus a length near the 32-bit limit would wrap.
  const uint64_t total = uint64_t{info.pendingCount} + length;
  if (total <= direction.mostPending) {
    holdBack(info, input, length);
    outputLength = 0;
    return ZEV_AES_OK;
  }
  // Rounds up, so that at most `mostPending` bytes remain. Encrypting with 5 bytes pending and 30
  // new ones gives (35 - 15 + 15) / 16 = 2 blocks and leaves 3 bytes. Decrypting 32 bytes gives
  // (32 - 16 + 15) / 16 = 1 block and leaves a whole one.
  const uint64_t blocks = (total - direction.mostPending + kBlockSize - 1) / kBlockSize;
  const uint64_t size = blocks * kBlockSize;
  // With bytes pending, the output runs ahead of the input and would overwrite what is still to be
  // read. The check precedes every write, so a refused call leaves the record unchanged.
  if (input == output || size > UINT32_MAX) return ZEV_AES_BAD_ARGUMENT;

  const BlockRunner run = direction.modes[info.mode - ZEV_AES_ECB];
  // The input bytes that complete the pending block, or 0 if decryption already holds a whole one.
  const uint32_t head = kBlockSize - info.pendingCount;
  const uint32_t tail = total - size;
  holdBack(info, input, head);
  // The pending block is older, so it goes first, and the rest is read straight from the input. In
  // the example of 5 and 30 bytes, 11 complete the first block, 16 form the second and 3 are held
  // back.
  run(info, info.pending, output, kBlockSize);
  run(info, input + head, output + kBlockSize, size - kBlockSize);
  info.pendingCount = 0;
  holdBack(info, input + (length - tail), tail);
  outputLength = size;
  return ZEV_AES_OK;
}

/// The last step of ECB or CBC encryption.
int finishPadding(BlockRunner run, AES_AlgInfo& info, uint8_t* output, uint32_t& outputLength) {
  if (info.padding == ZEV_AES_PAD_NONE) {
    outputLength = 0;
    return info.pendingCount == 0 ? ZEV_AES_OK : ZEV_AES_PARTIAL_PLAINTEXT;
  }
  if (info.padding != ZEV_AES_PAD_PKCS) return ZEV_AES_BAD_ARGUMENT;
  // Ranges from 1 to 16: 5 pending bytes get 11 bytes of value 11, and an empty remainder gets a
  // whole block of 16s. Decryption can thus always find a last byte that gives the count.
  const uint8_t padding = kBlockSize - info.pendingCount;
  std::fill_n(info.pending + info.pendingCount, padding, padding);
  run(info, info.pending, output, kBlockSize);
  outputLength = kBlockSize;
  return ZEV_AES_OK;
}

// The range test comes first, because a last byte above 16 would make the count start before the
// block.
bool endsInPadding(const uint8_t* block) {
  const uint8_t* end = block + kBlockSize;
  const uint8_t padding = end[-1];
  return padding >= 1 && padding <= kBlockSize &&
         std::count(end - padding, end, padding) == padding;
}

/// The last step of ECB or CBC decryption.
int finishUnpadding(BlockRunner run, AES_AlgInfo& info, uint8_t* output, uint32_t& outputLength) {
  outputLength = info.pendingCount;
  if (info.pendingCount == 0) return ZEV_AES_OK;
  // Update keeps the last whole block back, so a ciphertext of complete blocks arrives here with
  // exactly 16 bytes.
  if (info.pendingCount != kBlockSize) return ZEV_AES_PARTIAL_CIPHERTEXT;
  // Writes all 16 bytes before the padding is examined, so `output` needs that room even when less
  // is plaintext. A block that ends in 3, 3, 3 counts as 13 bytes.
  run(info, info.pending, output, kBlockSize);
  if (info.padding == ZEV_AES_PAD_NONE) return ZEV_AES_OK;
  if (info.padding != ZEV_AES_PAD_PKCS) return ZEV_AES_BAD_ARGUMENT;
  if (!endsInPadding(output)) return ZEV_AES_BAD_PADDING;
  outputLength -= output[kBlockSize - 1];
  return ZEV_AES_OK;
}

/// The last step of OFB or CFB. No block follows, so it is the same in both directions.
int finishKeystream(BlockRunner run, AES_AlgInfo& info, uint8_t* output, uint32_t& outputLength) {
  // Takes the whole block so that `output` receives only the pending bytes. What follows them in
  // `pending` cannot affect them, as the keystream is applied byte by byte.
  uint8_t block[kBlockSize];
  run(info, info.pending, block, kBlockSize);
  std::copy_n(block, info.pendingCount, output);
  outputLength = info.pendingCount;
  return ZEV_AES_OK;
}

using Finisher = int (*)(BlockRunner, AES_AlgInfo&, uint8_t*, uint32_t&);

// Checks the record before a finisher uses its count and schedule. The pending count is not reset
// afterwards, so another message needs Init first.
int finish(const Direction& direction, Finisher finisher, BlockRunner run, AES_AlgInfo& info,
           uint8_t* output, uint32_t& outputLength) {
  if (!isRunnable(direction, info)) return ZEV_AES_BAD_ARGUMENT;
  return finisher(run, info, output, outputLength);
}

}  // namespace
}  // namespace zev::aes

using namespace zev::aes;

// Copies the IV, with zeros for a null one, and leaves the key schedule alone. The mode is not
// checked here: Update and the Final functions that switch on it refuse an unknown one.
void AES_SetAlgInfo(uint32_t mode, uint32_t padding, const uint8_t* iv, AES_AlgInfo* info) {
  info->mode = mode;
  info->padding = padding;
  storeBlock(iv ? loadBlock(iv) : Block{}, info->iv);
}

int AES_EncInit(AES_AlgInfo* info) { return start(*info); }

int AES_DecInit(AES_AlgInfo* info) { return start(*info); }

// May write up to 15 bytes more than it is given: with 15 bytes pending, one more byte releases a
// block of 16.
int AES_EncUpdate(AES_AlgInfo* info, const uint8_t* input, uint32_t inputLength, uint8_t* output,
                  uint32_t* outputLength) {
  return update(kEncryption, *info, input, inputLength, output, *outputLength);
}

int AES_DecUpdate(AES_AlgInfo* info, const uint8_t* input, uint32_t inputLength, uint8_t* output,
                  uint32_t* outputLength) {
  return update(kDecryption, *info, input, inputLength, output, *outputLength);
}

int AES_EncFinal(AES_AlgInfo* info, uint8_t* output, uint32_t* outputLength) {
  switch (info->mode) {
    case ZEV_AES_ECB:
      return finish(kEncryption, finishPadding, runBlocks<ecbEncrypt>, *info, output,
                    *outputLength);
    case ZEV_AES_CBC:
      return finish(kEncryption, finishPadding, runBlocks<cbcEncrypt>, *info, output,
                    *outputLength);
    case ZEV_AES_OFB:
      return finish(kEncryption, finishKeystream, runBlocks<ofb>, *info, output, *outputLength);
    case ZEV_AES_CFB:
      return finish(kEncryption, finishKeystream, runBlocks<cfbEncrypt>, *info, output,
                    *outputLength);
    default:
      return ZEV_AES_BAD_ARGUMENT;
  }
}

// Chooses by the record's mode. The four functions below do not look at that mode when called
// directly.
int AES_DecFinal(AES_AlgInfo* info, uint8_t* output, uint32_t* outputLength) {
  switch (info->mode) {
    case ZEV_AES_ECB:
      return ECB_DecFinal(info, output, outputLength);
    case ZEV_AES_CBC:
      return CBC_DecFinal(info, output, outputLength);
    case ZEV_AES_OFB:
      return OFB_DecFinal(info, output, outputLength);
    case ZEV_AES_CFB:
      return CFB_DecFinal(info, output, outputLength);
    default:
      return ZEV_AES_BAD_ARGUMENT;
  }
}

int ECB_DecFinal(AES_AlgInfo* info, uint8_t* output, uint32_t* outputLength) {
  return finish(kDecryption, finishUnpadding, runBlocks<ecbDecrypt>, *info, output, *outputLength);
}

int CBC_DecFinal(AES_AlgInfo* info, uint8_t* output, uint32_t* outputLength) {
  return finish(kDecryption, finishUnpadding, runBlocks<cbcDecrypt>, *info, output, *outputLength);
}

int OFB_DecFinal(AES_AlgInfo* info, uint8_t* output, uint32_t* outputLength) {
  return finish(kDecryption, finishKeystream, runBlocks<ofb>, *info, output, *outputLength);
}

// Uses the encrypting step, which yields the same output for this block. Only the chain it leaves
// differs, and nothing reads that before the next Init.
int CFB_DecFinal(AES_AlgInfo* info, uint8_t* output, uint32_t* outputLength) {
  return finish(kDecryption, finishKeystream, runBlocks<cfbEncrypt>, *info, output, *outputLength);
}
