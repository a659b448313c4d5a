#include "crypto/src/aes_cipher.h"

#include "zev/aes.h"

namespace zev::aes {
namespace {

/// A 256-bit key expands the furthest, to eight groups of eight words.
constexpr int kMaxExpandedWords = 64;

bool isKeyLength(uint32_t bytes) { return bytes == 16 || bytes == 24 || bytes == 32; }

uint32_t subWord(uint32_t word) { return lookUp(kForward.spread, word, word, word, word); }

uint32_t inverseMixColumn(uint32_t column) {
  uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    result ^= std::rotl(mixed(column >> shift, kInverseMix), shift);
  }
  return result;
}

/// Writes the encryption round keys, in whole groups of `keyWords` words.
void AES_ExpandKey(const uint8_t* key, size_t keyWords, uint32_t* words) {
  for (size_t i = 0; i < keyWords; ++i) words[i] = loadWord(key + 4 * i);

  const size_t needed = 4 * (roundCount(keyWords) + 1);
  uint8_t roundConstant = 1;
  for (size_t group = keyWords; group < needed; group += keyWords) {
    for (size_t i = group; i < group + keyWords; ++i) {
      uint32_t word = words[i - 1];
      if (i == group) word = subWord(std::rotr(word, 8)) ^ roundConstant;
      if (keyWords == 8 && i == group + 4) word = subWord(word);
      words[i] = words[i - keyWords] ^ word;
    }
    roundConstant = xtime(roundConstant);
  }
}

}  // namespace
}  // namespace zev::aes

using namespace zev::aes;

int AES_EncKeySchedule(const uint8_t* key, uint32_t keyLength, AES_AlgInfo* info) {
  if (!isKeyLength(keyLength)) return ZEV_AES_BAD_KEY_LENGTH;
  info->keySchedule[0] = keyLength / 4;
  AES_ExpandKey(key, keyLength / 4, info->keySchedule + 1);
  return ZEV_AES_OK;
}

int AES_DecKeySchedule(const uint8_t* key, uint32_t keyLength, AES_AlgInfo* info) {
  if (!isKeyLength(keyLength)) return ZEV_AES_BAD_KEY_LENGTH;
  uint32_t forward[kMaxExpandedWords];
  AES_ExpandKey(key, keyLength / 4, forward);

  // The equivalent inverse cipher of FIPS-197, section 5.3.5.
  info->keySchedule[0] = keyLength / 4;
  const uint32_t last = roundCount(keyLength / 4);
  for (uint32_t round = 0; round <= last; ++round) {
    const bool mixes = round != 0 && round != last;
    for (uint32_t column = 0; column < 4; ++column) {
      const uint32_t word = forward[4 * (last - round) + column];
      info->keySchedule[1 + 4 * round + column] = mixes ? inverseMixColumn(word) : word;
    }
  }
  return ZEV_AES_OK;
}

// An unscheduled key would lead the rounds outside the schedule, and these have no result to report
// it with.
void AES_Encrypt(const uint32_t* keySchedule, uint8_t* block) {
  if (!isScheduled(keySchedule)) return;
  storeBlock(encrypt(keySchedule, loadBlock(block)), block);
}

void AES_Decrypt(const uint32_t* keySchedule, uint8_t* block) {
  if (!isScheduled(keySchedule)) return;
  storeBlock(decrypt(keySchedule, loadBlock(block)), block);
}
