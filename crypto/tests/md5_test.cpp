/*
 * Checks the MD5 class against the RFC 1321 vectors and libcrypto, and its handling of long input
 * and file streams. Bytes enter through a constructor or update(), and digest() or toString() may
 * be asked at any point without ending the message; reset() starts a new one. The stream tests
 * also check the state in which the caller gets the stream back.
 */
#include "zev/md5.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <random>

#include "testing/build_kind.h"
#include "testing/bytes.h"
#include "testing/temp_dir.h"

namespace zev::test {
namespace {

constexpr char kDigestOfNothing[] = "d41d8cd98f00b204e9800998ecf8427e";

// Hashes the whole message afresh with libcrypto, so the message must hold everything that md5 has
// been given since its start or last reset.
testing::AssertionResult hasDigestOf(MD5& md5, std::span<const uint8_t> message) {
  Bytes expected(16);
  EVP_Digest(message.data(), message.size(), expected.data(), nullptr, EVP_md5(), nullptr);
  return sameBytes({md5.digest(), 16}, expected) << " for " << message.size() << " bytes";
}

TEST(Md5, GivesTheRfc1321Vectors) {
  const std::pair<std::string, const char*> vectors[] = {
      {"", kDigestOfNothing},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"}};
  MD5 reused;
  for (const auto& [message, digest] : vectors) {
    EXPECT_EQ(MD5(message).toString(), digest);
    EXPECT_EQ(MD5(message.data(), message.size()).toString(), digest);
    reused.update(message);
    EXPECT_EQ(reused.toString(), digest);
    reused.reset();
    EXPECT_EQ(reused.toString(), kDigestOfNothing);
  }
}

TEST(Md5, AgreesWithLibcryptoAfterEveryPiece) {
  std::mt19937 random(1);
  // MD5 works on blocks of 64 bytes: the limits give pieces within a block, just over one, and
  // across several.
  for (const size_t longestPiece : {1, 70, 300}) {
    const Bytes message = randomBytes(200 * longestPiece, 3);
    MD5 md5;
    for (size_t done = 0; done < message.size();) {
      const size_t size = std::min(random() % (longestPiece + 1), message.size() - done);
      md5.update(std::string(message.begin() + done, message.begin() + done + size));
      done += size;
      ASSERT_TRUE(hasDigestOf(md5, {message.data(), done}));
      // Asking again must give the same digest, and the next piece must still continue the
      // message.
      ASSERT_TRUE(hasDigestOf(md5, {message.data(), done}));
    }
  }
}

TEST(Md5, CarriesTheBitCountIntoItsHighWord) {
  if (kSlowBuild) GTEST_SKIP() << "too slow here";
  const Bytes zeros(1 << 20);
  MD5 md5;
  // 512 MiB are exactly 2^32 bits, so the 513th leaves 1 in the high word and 2^23 in the low word
  // of the count.
  for (int mebibyte = 0; mebibyte < 513; ++mebibyte) md5.update(zeros.data(), zeros.size());
  EXPECT_EQ(md5.toString(), "f3a8799d64129a6fd8a5aa56f199ac54");  // From Python's hashlib.
}

// Hashing 4 GiB is too slow for a test. A length cut to 32 bits would be 0 here and read nothing.
TEST(Md5, ReadsOnWhenTheLengthExceeds32Bits) {
  constexpr size_t kPage = 4096;
  void* unreadable = mmap(nullptr, kPage, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(unreadable, MAP_FAILED);
  // The body runs in the child process of the death test, so the limit on core files does not
  // reach the other tests. Reading the first byte of the page kills the child, which is the
  // expected result.
  const auto hash = [unreadable] {
    const rlimit noCoreFile = {};
    setrlimit(RLIMIT_CORE, &noCoreFile);
    MD5().update(unreadable, size_t{1} << 32);
  };
  EXPECT_DEATH(hash(), "");
  munmap(unreadable, kPage);
}

TEST(Md5, HashesTheRestOfAFileAndClosesIt) {
  const TempDir dir;
  for (const size_t size : {0, 1024, 1025, 5000}) {
    const Bytes content = randomBytes(3 + size, 4);
    std::ifstream stream(dir.write("file", content), std::ios::binary);
    // Hashing must begin at the current position, so these 3 bytes are left out of the expected
    // digest.
    stream.ignore(3);
    // Reaching the end of a file sets failbit, which would throw under this mask. The constructor
    // must get through that and leave the caller's mask in place.
    stream.exceptions(std::ios::failbit);
    MD5 md5(stream);
    EXPECT_TRUE(hasDigestOf(md5, std::span(content).subspan(3)));
    EXPECT_FALSE(stream.is_open());
    EXPECT_EQ(stream.exceptions(), std::ios::failbit);
  }
}

TEST(Md5, LeavesAFailedStreamAloneAndStopsAtAReadError) {
  const TempDir dir;
  std::ifstream failed(dir.write("file", "content"));
  failed.setstate(std::ios::failbit);
  // A stream that has already failed is neither read nor closed.
  EXPECT_EQ(MD5(failed).toString(), kDigestOfNothing);
  EXPECT_TRUE(failed.is_open());

  std::ifstream directory(dir.path("."));  // It opens, but cannot be read.
  ASSERT_TRUE(directory.good());
  // The digest looks like that of an empty file, so the stream's bad state is the caller's sign of
  // the read error.
  EXPECT_EQ(MD5(directory).toString(), kDigestOfNothing);
  EXPECT_TRUE(directory.bad());
  EXPECT_FALSE(directory.is_open());
}

TEST(Md5, ConvertsBytesToDigitsAndWords) {
  const uint8_t bytes[] = {0x00, 0x0a, 0xf0, 0x9b, 1, 2, 3, 4};
  MD5 md5;
  // Each byte gives two digits, so 0x0a keeps its leading zero.
  EXPECT_EQ(md5.bytesToHexString(bytes, 4), "000af09b");
  EXPECT_EQ(md5.bytesToHexString(nullptr, 0), "");
  uint32_t words[2];
  // The length is in bytes, so 8 fill two words. The first byte is the lowest: 00 0a f0 9b becomes
  // 0x9bf00a00.
  md5.decode(bytes, words, sizeof bytes);
  EXPECT_EQ(words[0], 0x9bf00a00u);
  EXPECT_EQ(words[1], 0x04030201u);
}

}  // namespace
}  // namespace zev::test
