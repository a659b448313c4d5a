/*
 * Checks AES block, stream and one-shot functions against published vectors and libcrypto, and
 * then against settings, lengths, record states and outputs that they must refuse. A typical
 * stream test turns a Settings into a record with recordFor(), sends input through Init, Update
 * and Final with runStream(), and compares the Outcome. The record carries the mode, the key
 * schedule and the held-back bytes between calls, so settings and key schedule come before Init,
 * and Final comes last. The one-shot tests receive their results in a HandedBlock, which frees
 * them.
 */
#include "zev/aes.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <latch>
#include <random>
#include <string>
#include <thread>

#include "crypto/tests/handed_block.h"
#include "testing/bytes.h"
#include "testing/faults.h"
#include "testing/log_capture.h"

namespace zev::test {
namespace {

// Two digits make a byte, and the division drops an odd last digit. std::stoi throws if a pair
// does not start with a hex digit.
Bytes fromHex(const std::string& digits) {
  Bytes bytes(digits.size() / 2);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::stoi(digits.substr(2 * i, 2), {}, 16);
  return bytes;
}

enum Direction { kDecrypt, kEncrypt };

// {mode, padding} alone gives a 16-byte key from seed 1 and no IV. That key must come out the same
// each time, since some tests build one Settings to encrypt and another to decrypt.
struct Settings {
  uint32_t mode;
  uint32_t padding;
  Bytes key = randomBytes(16, 1);
  Bytes iv = {};  ///< Empty for none.
};

AES_AlgInfo recordFor(const Settings& settings, Direction direction) {
  AES_AlgInfo info;
  // Starting from 0xee instead of zeros keeps a field that nobody has set from passing as a valid
  // 0.
  std::memset(&info, 0xee, sizeof info);
  AES_SetAlgInfo(settings.mode, settings.padding,
                 settings.iv.empty() ? nullptr : settings.iv.data(), &info);
  // OFB and CFB run the block cipher forward in both directions, so decrypting takes the inverse
  // schedule in ECB and CBC but the encryption schedule in those two.
  const bool inverse = direction == kDecrypt && settings.mode <= ZEV_AES_CBC;
  const auto schedule = inverse ? AES_DecKeySchedule : AES_EncKeySchedule;
  EXPECT_EQ(schedule(settings.key.data(), settings.key.size(), &info), 0);
  return info;
}

struct Outcome {
  int code;
  Bytes output;
};

/// Runs a stream in random pieces of up to `longestPiece` bytes, with only the promised room.
Outcome runStream(AES_AlgInfo& info, Direction direction, const Bytes& input,
                  size_t longestPiece = 40) {
  const bool encrypts = direction == kEncrypt;
  // The seed is the input length, so the same input and piece limit are cut the same way in each
  // run and a failure can be repeated.
  std::mt19937 random(input.size());
  Outcome outcome = {(encrypts ? AES_EncInit : AES_DecInit)(&info), {}};
  // The length counts only after success; after a failure it may still be the 99 it started with.
  const auto append = [&outcome](const Bytes& room, uint32_t length) {
    if (outcome.code == 0) outcome.output.insert(outcome.output.end(), &room[0], &room[0] + length);
  };
  for (auto next = input.begin(); outcome.code == 0 && next != input.end();) {
    // The remainder can be 0, so empty updates occur as well.
    const size_t size = std::min<size_t>(random() % (longestPiece + 1), input.end() - next);
    const Bytes piece(next, next + size);
    next += size;
    // An update may release held-back bytes along with new ones: 15 pending and 3 new make room
    // for 18, of which one block of 16 can be written. The minimum of one byte keeps &room[0] in
    // append() valid.
    Bytes room(std::max<size_t>(size + info.pendingCount, 1));
    uint32_t length = 99;
    outcome.code =
        (encrypts ? AES_EncUpdate : AES_DecUpdate)(&info, piece.data(), size, room.data(), &length);
    append(room, length);
  }
  if (outcome.code != 0) return outcome;
  // Final gets room for one block. With empty input the loop above does not run, and Final follows
  // Init directly.
  Bytes room(16);
  uint32_t length = 99;
  outcome.code = (encrypts ? AES_EncFinal : AES_DecFinal)(&info, room.data(), &length);
  append(room, length);
  return outcome;
}

Outcome runStream(const Settings& settings, Direction direction, const Bytes& input) {
  AES_AlgInfo info = recordFor(settings, direction);
  return runStream(info, direction, input);
}

Bytes encryptedByLibcrypto(const Settings& settings, const Bytes& plaintext) {
  // The mode is the index, so the order must follow the mode numbers 1 to 4. A 24-byte key in mode
  // 2 gives "aes-192-cbc".
  const char* const modes[] = {"", "-ecb", "-cbc", "-ofb", "-cfb"};
  const std::string name = "aes-" + std::to_string(8 * settings.key.size()) + modes[settings.mode];
  // A missing IV is compared with 16 zero bytes, so a null IV has to mean the same to the library.
  const Bytes iv = settings.iv.empty() ? Bytes(16) : settings.iv;
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  EVP_EncryptInit(context, EVP_get_cipherbyname(name.c_str()), settings.key.data(), iv.data());
  EVP_CIPHER_CTX_set_padding(context, settings.padding == ZEV_AES_PAD_PKCS);
  // Padding adds up to a whole block: 16 bytes of plaintext become 32.
  Bytes ciphertext(plaintext.size() + 16);
  int body = 0, tail = 0;
  EXPECT_TRUE(
      EVP_EncryptUpdate(context, ciphertext.data(), &body, plaintext.data(), plaintext.size()));
  EXPECT_TRUE(EVP_EncryptFinal(context, ciphertext.data() + body, &tail));
  EVP_CIPHER_CTX_free(context);
  ciphertext.resize(body + tail);
  return ciphertext;
}

void expectBothWays(const Settings& settings, const Bytes& plaintext, const Bytes& ciphertext,
                    size_t longestPiece) {
  for (const Direction direction : {kEncrypt, kDecrypt}) {
    // The record is built outside the inner loop, so the second pass starts from whatever the
    // first Final left in it.
    AES_AlgInfo info = recordFor(settings, direction);
    for (int use = 0; use < 2; ++use) {  // Init makes a finished record as good as new.
      const bool encrypts = direction == kEncrypt;
      const Outcome outcome =
          runStream(info, direction, encrypts ? plaintext : ciphertext, longestPiece);
      EXPECT_EQ(outcome.code, 0);
      EXPECT_TRUE(sameBytes(outcome.output, encrypts ? ciphertext : plaintext));
    }
  }
}

// It comes first, so that these are the first key schedules of the process.
TEST(AesBlock, GivesTheFips197VectorsOnManyThreadsAtOnce) {
  // The vectors use the first 16, 24 and 32 bytes of this one key, chosen by 16 + 8 * size.
  const Bytes key = fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  const Bytes plaintext = fromHex("00112233445566778899aabbccddeeff");
  const char* const ciphertexts[] = {"69c4e0d86a7b0430d8cdb78070b4c55a",
                                     "dda97ca4864cdfe06eaf70a0ec0d7191",
                                     "8ea2b7ca516745bfeafc49904b496089"};
  constexpr int kThreads = 9;
  // The latch holds the threads back until all nine have arrived, which makes their first key
  // schedules overlap.
  std::latch ready(kThreads);
  const auto check = [&](int size) {
    AES_AlgInfo info;
    Bytes block = plaintext;
    ready.arrive_and_wait();
    ASSERT_EQ(AES_EncKeySchedule(key.data(), 16 + 8 * size, &info), 0);
    AES_Encrypt(info.keySchedule, block.data());
    EXPECT_TRUE(sameBytes(block, fromHex(ciphertexts[size])));
    ASSERT_EQ(AES_DecKeySchedule(key.data(), 16 + 8 * size, &info), 0);
    AES_Decrypt(info.keySchedule, block.data());
    EXPECT_TRUE(sameBytes(block, plaintext));
  };
  // The threads are declared after the latch and check(), so their destructors join them before
  // either goes away. With i % 3, each key size gets three threads.
  std::vector<std::jthread> threads(kThreads);
  for (int i = 0; i < kThreads; ++i) threads[i] = std::jthread(check, i % 3);
}

TEST(AesBlock, StoresTheRoundKeysAsLittleEndianWords) {
  const Bytes key = fromHex("2b7e151628aed2a6abf7158809cf4f3c");  // FIPS-197, appendix A.1.
  AES_AlgInfo forward, inverse;
  AES_EncKeySchedule(key.data(), 16, &forward);
  AES_DecKeySchedule(key.data(), 16, &inverse);
  // Element 0 is the key length in words, and word i of the expanded key follows at i + 1. Word
  // 43, the bytes b6 63 0c a6, is therefore element 44 and reads 0xa60c63b6.
  EXPECT_EQ(forward.keySchedule[0], 4u);
  EXPECT_EQ(forward.keySchedule[1], 0x16157e2bu);
  EXPECT_EQ(forward.keySchedule[44], 0xa60c63b6u);
  // For decryption the round keys are stored last to first, but the four words within one keep
  // their order. The last round key fills elements 1 to 4, which puts word 43 at 4; the first
  // fills 41 to 44, which puts word 0 at 41.
  EXPECT_EQ(inverse.keySchedule[4], 0xa60c63b6u);
  EXPECT_EQ(inverse.keySchedule[41], 0x16157e2bu);
  static_assert(offsetof(AES_AlgInfo, keySchedule) == 60 && sizeof(AES_AlgInfo) == 332);
}

TEST(AesBlock, RefusesOtherKeyLengths) {
  const Bytes key(40);
  const AES_AlgInfo before = recordFor({ZEV_AES_ECB, ZEV_AES_PAD_NONE}, kEncrypt);
  // The key buffer is as long as the greatest length here, so a length accepted by mistake fails a
  // check instead of reading past the key. A refusal must leave the earlier schedule intact.
  for (const uint32_t length : {0, 8, 15, 17, 20, 33, 40}) {
    AES_AlgInfo info = before;
    EXPECT_EQ(AES_EncKeySchedule(key.data(), length, &info), 0x1002);
    EXPECT_EQ(AES_DecKeySchedule(key.data(), length, &info), 0x1002);
    EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0);
  }
}

TEST(AesBlock, LeavesTheBlockAsItIsWithoutAKeyLength) {
  const Bytes plaintext = randomBytes(16, 3);
  AES_AlgInfo info = recordFor({ZEV_AES_ECB, ZEV_AES_PAD_NONE}, kEncrypt);
  // AES keys have 4, 6 or 8 words. The last value is what recordFor() fills a record with before
  // there is a key schedule.
  for (const uint32_t keyWords : {0u, 3u, 5u, 7u, 9u, 14u, 0xeeeeeeeeu}) {
    info.keySchedule[0] = keyWords;
    for (const auto transform : {AES_Encrypt, AES_Decrypt}) {
      Bytes block = plaintext;
      transform(info.keySchedule, block.data());
      EXPECT_EQ(block, plaintext) << keyWords;
    }
  }
}

TEST(AesStream, GivesTheSp80038aVectors) {
  const Bytes key = fromHex("2b7e151628aed2a6abf7158809cf4f3c");
  const Bytes iv = fromHex("000102030405060708090a0b0c0d0e0f");
  const Bytes plaintext = fromHex(
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
  // OFB and CFB share their first 16 bytes, because both begin by combining the plaintext with the
  // encrypted IV. ECB is given the IV too, and must ignore it.
  const std::pair<uint32_t, const char*> vectors[] = {
      {1,
       "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"
       "43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4"},
      {2,
       "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
       "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
      {3,
       "3b3fd92eb72dad20333449f8e83cfb4a7789508d16918f03f53c52dac54ed825"
       "9740051e9c5fecf64344f7a82260edcc304c6528f659c77866a510d9c1d6ae5e"},
      {4,
       "3b3fd92eb72dad20333449f8e83cfb4ac8a64537a0b3a93fcde3cdad9f1ce58b"
       "26751f67a3cbb140b1808cf187a4f4dfc04b05357c5d1c0eeac4c66f9ff7f2e6"}};
  for (const auto& [mode, ciphertext] : vectors) {
    SCOPED_TRACE(mode);
    expectBothWays({mode, ZEV_AES_PAD_NONE, key, iv}, plaintext, fromHex(ciphertext), 100);
  }
}

TEST(AesStream, AgreesWithLibcryptoHoweverTheInputIsSplit) {
  std::mt19937 random(1);
  for (uint32_t mode = ZEV_AES_ECB; mode <= ZEV_AES_CFB; ++mode) {
    // The loop ends at the first failing length, so one error does not repeat for the rest.
    for (size_t length = 0; length < 200 && !HasFailure(); ++length) {
      for (const uint32_t padding : {ZEV_AES_PAD_NONE, ZEV_AES_PAD_PKCS}) {
        // Without padding, ECB and CBC take whole blocks only, and libcrypto would have no
        // ciphertext to compare with.
        if (mode <= ZEV_AES_CBC && padding == ZEV_AES_PAD_NONE && length % 16 != 0) continue;
        SCOPED_TRACE(testing::PrintToString(std::tuple(mode, padding, length)));
        // Keys have 16, 24 or 32 bytes, and about one case in four has no IV. C++ leaves the order
        // of argument evaluation open, so another compiler may draw other settings from the same
        // seed.
        const Settings settings = {mode, padding, randomBytes(16 + random() % 3 * 8, random()),
                                   randomBytes(random() % 4 ? 16 : 0, random())};
        const Bytes plaintext = randomBytes(length, random());
        expectBothWays(settings, plaintext, encryptedByLibcrypto(settings, plaintext),
                       1 + random() % 100);
      }
    }
  }
}

TEST(AesStream, ReportsBadSettingsAndLengths) {
  // 0x1001 stands for a bad mode or padding, 0x1004 for plaintext and 0x1005 for ciphertext that
  // does not fill its blocks. At length 0 runStream() makes no update, so Init or Final has to
  // report the error. Decrypting nothing leaves no padding to look at, which is why it succeeds
  // even with padding 3.
  const struct {
    const char* what;
    uint32_t mode, padding;
    size_t length;
    int encrypting, decrypting;
  } cases[] = {{"mode 0", 0, 1, 16, 0x1001, 0x1001},
               {"mode 5, in the final step", 5, 1, 0, 0x1001, 0x1001},
               {"padding 0", ZEV_AES_ECB, 0, 16, 0x1001, 0x1001},
               {"padding 3", ZEV_AES_CBC, 3, 16, 0x1001, 0x1001},
               {"padding 3, and nothing to decrypt", ZEV_AES_CBC, 3, 0, 0x1001, 0},
               {"OFB ignores the padding", ZEV_AES_OFB, 3, 5, 0, 0},
               {"CFB ignores the padding", ZEV_AES_CFB, 0, 5, 0, 0},
               {"less than a block", ZEV_AES_ECB, ZEV_AES_PAD_NONE, 15, 0x1004, 0x1005},
               {"a block and a bit", ZEV_AES_CBC, ZEV_AES_PAD_PKCS, 20, 0, 0x1005},
               {"an empty ciphertext", ZEV_AES_ECB, ZEV_AES_PAD_PKCS, 0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(runStream({c.mode, c.padding}, kEncrypt, Bytes(c.length)).code, c.encrypting);
    EXPECT_EQ(runStream({c.mode, c.padding}, kDecrypt, Bytes(c.length)).code, c.decrypting);
  }
}

// A record that no Init has started, or that the host has overwritten, could lead the steps outside
// the pending bytes and the key schedule.
TEST(AesStream, RefusesARecordInNoStateToRun) {
  constexpr uint32_t kUnset = 0xeeeeeeee;
  const struct {
    const char* what;
    uint32_t pendingCount, keyWords;
    // Decryption may hold back 16 bytes, since a full block waits until it is known not to be the
    // last. Encryption writes a block once it is full and so holds at most 15.
    bool onlyWhileEncrypting = false;
  } cases[] = {{"no Init", kUnset, 4},
               {"a whole block held back", 16, 4, true},
               {"more than a block held back", 17, 6},
               {"no key length", 0, 0},
               {"a key of 5 words", 3, 5},
               {"a key of 9 words", 16, 9},
               {"no key schedule", 0, kUnset}};
  const Bytes input(40);
  for (const auto& c : cases) {
    for (uint32_t mode = ZEV_AES_ECB; mode <= ZEV_AES_CFB; ++mode) {
      SCOPED_TRACE(c.what + std::string(" in mode ") + std::to_string(mode));
      for (const Direction direction : {kEncrypt, kDecrypt}) {
        const bool encrypts = direction == kEncrypt;
        if (!encrypts && c.onlyWhileEncrypting) continue;
        AES_AlgInfo info = recordFor({mode, ZEV_AES_PAD_PKCS}, direction);
        // Without Init the record stays as recordFor() left it.
        if (c.pendingCount != kUnset) (encrypts ? AES_EncInit : AES_DecInit)(&info);
        info.pendingCount = c.pendingCount;
        info.keySchedule[0] = c.keyWords;
        const AES_AlgInfo before = info;

        Bytes output(64, 0xab);
        uint32_t length = 99;
        const auto update = encrypts ? AES_EncUpdate : AES_DecUpdate;
        // Size 0 is included because an update with nothing to do must still check the record.
        for (const uint32_t size : {0, 1, 40}) {
          EXPECT_EQ(update(&info, input.data(), size, output.data(), &length), 0x1001) << size;
        }
        // The finals of the single modes can be called directly, so each must refuse the record by
        // itself, whatever mode is set.
        const auto finals = encrypts ? std::vector{AES_EncFinal}
                                     : std::vector{AES_DecFinal, ECB_DecFinal, CBC_DecFinal,
                                                   OFB_DecFinal, CFB_DecFinal};
        for (const auto final : finals) EXPECT_EQ(final(&info, output.data(), &length), 0x1001);
        // The refusal has to come before any write, to the record or to the output.
        EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0);
        EXPECT_EQ(output, Bytes(64, 0xab));
      }
    }
  }
}

TEST(AesStream, RefusesMalformedPadding) {
  for (const uint32_t mode : {ZEV_AES_ECB, ZEV_AES_CBC}) {
    // The last byte is the padding count, from 1 to 16, and that many bytes must equal it. 0x00,
    // 0x11 (17) and 0xff are out of range. The fourth block counts 3 but ends in 02 03 03; the
    // fifth counts 16 but begins with 0f, which a check of the last bytes alone would miss.
    for (const char* block :
         {"00000000000000000000000000000000", "11111111111111111111111111111111",
          "ffffffffffffffffffffffffffffffff", "03030303030303030303030303020303",
          "0f101010101010101010101010101010"}) {
      // Encrypting without padding makes the malformed block itself the last one that decryption
      // sees.
      const Bytes ciphertext = encryptedByLibcrypto({mode, ZEV_AES_PAD_NONE}, fromHex(block));
      EXPECT_EQ(runStream({mode, ZEV_AES_PAD_PKCS}, kDecrypt, ciphertext).code, 0x1003) << block;
    }
  }
}

TEST(AesStream, HoldsInputBackAndRefusesOutputItCannotWrite) {
  for (const Direction direction : {kEncrypt, kDecrypt}) {
    const auto update = direction == kEncrypt ? AES_EncUpdate : AES_DecUpdate;
    const uint32_t heldBack = direction == kEncrypt ? 15 : 16;
    AES_AlgInfo info = recordFor({ZEV_AES_CBC, ZEV_AES_PAD_PKCS}, direction);
    AES_EncInit(&info);
    Bytes input(16), output(16);
    uint32_t length = 99;
    // No output is due yet, so the input buffer is accepted as the output.
    EXPECT_EQ(update(&info, input.data(), heldBack, input.data(), &length), 0);
    EXPECT_EQ(length, 0u);

    const AES_AlgInfo before = info;
    // One more byte would release a block of 16 into the buffer being read, so the call is
    // refused.
    EXPECT_EQ(update(&info, input.data(), 1, input.data(), &length), 0x1001);
    // In 32 bits the sum with the pending count wraps: 15 + 4294967295 gives 14. The refusal must
    // come before any reading, as the input has just 16 bytes.
    EXPECT_EQ(update(&info, input.data(), UINT32_MAX, output.data(), &length), 0x1001);
    EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0);

    EXPECT_EQ(update(&info, input.data(), 1, output.data(), &length), 0);
    EXPECT_EQ(length, 16u);
    // Encrypting, 15 + 1 - 16 leaves 0; decrypting, 16 + 1 - 16 leaves 1.
    EXPECT_EQ(info.pendingCount, heldBack - 15);
  }
}

TEST(AesStream, AllocatesNothing) {
  const Fault fault(Resource::kMemory);
  for (uint32_t mode = ZEV_AES_ECB; mode <= ZEV_AES_CFB; ++mode) {
    // 1000 bytes do not fill whole blocks, so ECB and CBC pad them to 1008 and their final steps
    // have work to do.
    const Settings settings = {mode, ZEV_AES_PAD_PKCS};
    const Bytes ciphertext = runStream(settings, kEncrypt, Bytes(1000)).output;
    EXPECT_EQ(runStream(settings, kDecrypt, ciphertext).output, Bytes(1000));
  }
  EXPECT_EQ(fault.requests(), 0);
}

Bytes followedByZeros(Bytes bytes, size_t count) {
  bytes.resize(bytes.size() + count);
  return bytes;
}

TEST(AesOneShot, IsEcbWithPaddingAndEndsInZeros) {
  for (const std::string keyText :
       {"", "abcd", "sixteen letters.", "only the first 16 of 31 count.."}) {
    // AESEncode() gets 16 raw key bytes and AESDecode() gets text. Resizing gives the key on which
    // both agree: "abcd" and twelve zeros, or the first 16 characters of a longer text.
    Settings settings = {ZEV_AES_ECB, ZEV_AES_PAD_PKCS, Bytes(keyText.begin(), keyText.end())};
    settings.key.resize(16);
    for (const int length : {0, 1, 15, 16, 17, 100}) {
      SCOPED_TRACE(keyText + " " + std::to_string(length));
      const Bytes plaintext = randomBytes(length, 2);
      const Bytes expected = encryptedByLibcrypto(settings, plaintext);
      HandedBlock sealed, opened;
      ASSERT_EQ(
          AESEncode(plaintext.data(), length, &sealed.data, &sealed.length, settings.key.data()),
          0);
      EXPECT_TRUE(sameBytes(sealed.bytes(4), followedByZeros(expected, 4)));
      ASSERT_EQ(AESDecode(expected.data(), expected.size(), &opened.data, &opened.length,
                          keyText.c_str()),
                0);
      // The decoded block extends 2 bytes past the ciphertext length, and zeros must also replace
      // the padding. For 15 bytes that is 16 + 2 - 15 = 3 zeros, for 16 bytes 32 + 2 - 16 = 18.
      const int zeros = expected.size() + 2 - length;
      EXPECT_TRUE(sameBytes(opened.bytes(zeros), followedByZeros(plaintext, zeros)));
    }
  }
}

TEST(AesOneShot, DecodesAnEmptyCiphertextToNothing) {
  HandedBlock opened;
  EXPECT_EQ(AESDecode(nullptr, 0, &opened.data, &opened.length, "key"), 0);
  // HandedBlock::bytes() is empty for a null block, so two zeros also prove that a block was
  // handed out, with length 0.
  EXPECT_EQ(opened.bytes(2), Bytes(2));
}

TEST(AesOneShot, FailsWithoutTouchingItsOutputs) {
  const Bytes input(32), key(16);
  // The calls below share this block, so the one check at the end covers them together.
  HandedBlock block;
  const auto encode = [&](int length) {
    EXPECT_EQ(AESEncode(input.data(), length, &block.data, &block.length, key.data()), -1);
  };
  const auto decode = [&](int length, const char* keyText = "key") {
    EXPECT_EQ(AESDecode(input.data(), length, &block.data, &block.length, keyText), -1);
  };
  EXPECT_EQ(printedBy([&] { decode(20); }), "AES_DecFinal() returns.");
  EXPECT_EQ(printedBy([&] { decode(32); }), "AES_DecFinal() returns.");  // No valid padding.

  const auto silentFailures = [&] {
    // INT_MAX - 15 is a multiple of 16, and a further block of padding would take it to 2^31,
    // beyond int. In the next line INT_MAX - 1 plus the 2 extra bytes does the same. The input has
    // 32 bytes, so these lengths must be refused unread.
    for (const int length : {-1, -16, INT_MIN, INT_MAX - 15, INT_MAX}) encode(length);
    for (const int length : {-1, -16, INT_MIN, INT_MAX - 1, INT_MAX}) decode(length);
    // A key text of 31 characters is accepted in the test above; 32 is too long.
    decode(0, std::string(32, 'k').c_str());
    // Both calls succeed when there is memory, so -1 here comes from the failed allocation. The
    // fault comes last to spare the calls before it.
    const Fault fault(Resource::kMemory, 0, Fault::kFromThenOn);
    encode(16);
    decode(0);
  };
  EXPECT_EQ(printedBy(silentFailures), "");
  EXPECT_TRUE(block.untouched());
}

}  // namespace
}  // namespace zev::test
