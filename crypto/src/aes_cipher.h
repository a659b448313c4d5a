// The AES rounds. They are inline so that a mode's loop keeps its blocks in registers.
#pragma once

#include <cstdint>

#include "crypto/src/aes_tables.h"
#include "crypto/src/words.h"

namespace zev::aes {

/// The four columns of the state, each with row 0 in its lowest byte.
struct Block {
  uint32_t c0, c1, c2, c3;
};

inline Block operator^(const Block& a, const Block& b) {
  return {a.c0 ^ b.c0, a.c1 ^ b.c1, a.c2 ^ b.c2, a.c3 ^ b.c3};
}

inline Block loadBlock(const uint8_t* bytes) {
  return {loadWord(bytes), loadWord(bytes + 4), loadWord(bytes + 8), loadWord(bytes + 12)};
}

inline void storeBlock(const Block& block, uint8_t* bytes) {
  storeWord(block.c0, bytes);
  storeWord(block.c1, bytes + 4);
  storeWord(block.c2, bytes + 8);
  storeWord(block.c3, bytes + 12);
}

constexpr uint32_t roundCount(uint32_t keyWords) { return keyWords + 6; }

/// Whether word 0 of a key schedule gives a key length, and with it a number of rounds that stays
/// inside the schedule. Only a schedule function writes one.
inline bool isScheduled(const uint32_t* keySchedule) {
  const uint32_t keyWords = keySchedule[0];
  return keyWords == 4 || keyWords == 6 || keyWords == 8;
}

/// A new column, made of one row from each of four old ones.
inline uint32_t lookUp(const RoundTable& table, uint32_t row0, uint32_t row1, uint32_t row2,
                       uint32_t row3) {
  return table[0][row0 & 0xff] ^ table[1][row1 >> 8 & 0xff] ^ table[2][row2 >> 16 & 0xff] ^
         table[3][row3 >> 24];
}

inline Block forwardRound(const RoundTable& table, const Block& s) {
  return {lookUp(table, s.c0, s.c1, s.c2, s.c3), lookUp(table, s.c1, s.c2, s.c3, s.c0),
          lookUp(table, s.c2, s.c3, s.c0, s.c1), lookUp(table, s.c3, s.c0, s.c1, s.c2)};
}

inline Block inverseRound(const RoundTable& table, const Block& s) {
  return {lookUp(table, s.c0, s.c3, s.c2, s.c1), lookUp(table, s.c1, s.c0, s.c3, s.c2),
          lookUp(table, s.c2, s.c1, s.c0, s.c3), lookUp(table, s.c3, s.c2, s.c1, s.c0)};
}

template <auto applyRound>
[[gnu::always_inline]] inline Block runRounds(const Tables& tables, const uint32_t* keySchedule,
                                              Block state) {
  const auto roundKey = [keySchedule](size_t round) {
    const uint32_t* key = keySchedule + 1 + 4 * round;
    return Block{key[0], key[1], key[2], key[3]};
  };
  const size_t last = roundCount(keySchedule[0]);
  state = state ^ roundKey(0);
  for (size_t round = 1; round < last; ++round) {
    state = applyRound(tables.mix, state) ^ roundKey(round);
  }
  return applyRound(tables.spread, state) ^ roundKey(last);
}

[[gnu::always_inline]] inline Block encrypt(const uint32_t* keySchedule, const Block& block) {
  return runRounds<forwardRound>(kForward, keySchedule, block);
}

[[gnu::always_inline]] inline Block decrypt(const uint32_t* keySchedule, const Block& block) {
  return runRounds<inverseRound>(kInverse, keySchedule, block);
}

}  // namespace zev::aes
