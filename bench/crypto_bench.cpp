// AES_encrypt() and AES_cbc_encrypt(), the peers without AES instructions, belong to the 1.1.1
// interface of libcrypto.
#define OPENSSL_API_COMPAT 10101

#include <openssl/aes.h>
#include <openssl/evp.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "bench/race.h"
#include "zev/aes.h"
#include "zev/base64.h"
#include "zev/md5.h"

namespace zev::bench {
namespace {

using Bytes = std::vector<uint8_t>;

// A whole number of 16-byte AES blocks, 65536 of them, so the AES races can run without padding.
// It isn't a multiple of 3 (1048576 = 3 * 349525 + 1), so its Base64 text ends in padding.
constexpr int kSize = 1 << 20;
constexpr uint8_t kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// The generator has a fixed seed, so every call returns the same bytes and all the races here work
// on equal input. Each 32-bit number is cut to its low 8 bits.
Bytes randomMebibyte() {
  Bytes bytes(kSize);
  std::generate(bytes.begin(), bytes.end(), std::mt19937(1));
  return bytes;
}

void md5(benchmark::State& state) {
  const Bytes input = randomMebibyte();
  uint8_t digest[16];
  run(state,
      {.job = "MD5, 1 MiB",
       .peerName = "libcrypto EVP_md5",
       .goal = 1.1,
       .ours = [&] { MD5(input.data(), kSize).digest(); },
       .peer = [&] { EVP_Digest(input.data(), kSize, digest, nullptr, EVP_md5(), nullptr); }});
}
ZEV_RACE(md5);

void base64Encode(benchmark::State& state) {
  const Bytes input = randomMebibyte();
  // EVP_EncodeBlock() writes 4 characters for each group of 3 bytes begun, then a NUL: 349526
  // groups give 1398104 characters and one byte more. Both sides write here.
  Bytes text(Base64encode_len(kSize));
  run(state,
      {.job = "Base64 encode, 1 MiB",
       .peerName = "libcrypto EVP_EncodeBlock",
       .goal = 1.0,
       .ours = [&] { Base64encode(reinterpret_cast<char*>(text.data()), input.data(), kSize); },
       .peer = [&] { EVP_EncodeBlock(text.data(), input.data(), kSize); }});
}
ZEV_RACE(base64Encode);

void base64Decode(benchmark::State& state) {
  // EVP_DecodeBlock() writes 3 bytes for every 4 characters and counts the padding as data: 349526
  // * 3 = 1048578 bytes, two more than the input had. Hence the spare room.
  Bytes text(Base64encode_len(kSize)), output(kSize + 4);
  // The length leaves out the final NUL. The peer needs it as an argument, while our decoder is
  // given the text alone.
  const int length = EVP_EncodeBlock(text.data(), randomMebibyte().data(), kSize);
  run(state,
      {.job = "Base64 decode, 1 MiB",
       .peerName = "libcrypto EVP_DecodeBlock",
       .goal = 1.0,
       .ours = [&] { Base64decode(output.data(), reinterpret_cast<const char*>(text.data())); },
       .peer = [&] { EVP_DecodeBlock(output.data(), text.data(), length); }});
}
ZEV_RACE(base64Decode);

/// AES-128 on a mebibyte, in ECB or CBC, in three ways.
struct AesJob {
  // Key setup is part of the timed work, as it is in portable() and hardware(). `body` receives
  // the count from the update, and the final step writes after that many bytes.
  void ours() {
    AES_AlgInfo info;
    uint32_t body = 0, tail = 0;
    AES_SetAlgInfo(mode, ZEV_AES_PAD_NONE, nullptr, &info);
    (encrypts ? AES_EncKeySchedule : AES_DecKeySchedule)(kKey, sizeof kKey, &info);
    (encrypts ? AES_EncInit : AES_DecInit)(&info);
    (encrypts ? AES_EncUpdate : AES_DecUpdate)(&info, input.data(), kSize, output.data(), &body);
    (encrypts ? AES_EncFinal : AES_DecFinal)(&info, output.data() + body, &tail);
  }

  void portable() {
    // libcrypto counts the key in bits, ours in bytes. Decryption needs a schedule of its own, so
    // the setup must match the cipher chosen next.
    AES_KEY key;
    (encrypts ? AES_set_encrypt_key : AES_set_decrypt_key)(kKey, 128, &key);
    const auto cipher = encrypts ? AES_encrypt : AES_decrypt;
    if (mode == ZEV_AES_ECB) {
      for (int i = 0; i < kSize; i += AES_BLOCK_SIZE) cipher(&input[i], &output[i], &key);
      return;
    }
    // On a long input libcrypto's CBC runs table-driven rounds, as ours are. Its single-block
    // functions, and so ECB, run compact rounds that are hardened against cache timing instead.
    uint8_t iv[AES_BLOCK_SIZE] = {};
    // The call overwrites `iv` with the chaining value for a following call. A fresh local array
    // makes each round start from the same zeros.
    AES_cbc_encrypt(input.data(), output.data(), kSize, &key, iv,
                    encrypts ? AES_ENCRYPT : AES_DECRYPT);
  }

  std::string portableName() const {
    if (mode == ZEV_AES_CBC) return "libcrypto AES_cbc_encrypt";
    return encrypts ? "libcrypto AES_encrypt" : "libcrypto AES_decrypt";
  }

  void hardware() {
    // ECB has no use for an IV, so one call serves both modes.
    const uint8_t iv[AES_BLOCK_SIZE] = {};
    int length = 0;
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_CipherInit(context, mode == ZEV_AES_ECB ? EVP_aes_128_ecb() : EVP_aes_128_cbc(), kKey, iv,
                   encrypts);
    // This comes after EVP_CipherInit(), which resets the context. Without padding the update
    // handles all 65536 blocks at once and holds none back, so no final call is needed to complete
    // the output.
    EVP_CIPHER_CTX_set_padding(context, 0);
    EVP_CipherUpdate(context, output.data(), &length, input.data(), kSize);
    EVP_CIPHER_CTX_free(context);
  }

  std::string name() const {
    return std::string("AES-128 ") + (mode == ZEV_AES_ECB ? "ECB " : "CBC ") +
           (encrypts ? "encrypt" : "decrypt") + ", 1 MiB";
  }

  // The mode and the direction come first so that aes() can set just these two in braces and leave
  // the buffers to their initialisers.
  uint32_t mode;
  bool encrypts;
  // Decryption gets these random bytes too, not real ciphertext. That works because no padding is
  // checked.
  Bytes input = randomMebibyte();
  Bytes output = Bytes(kSize);
};

void aes(benchmark::State& state) {
  AesJob job = {uint32_t(state.range(2)), state.range(1) == 0};
  const auto ours = [&job] { job.ours(); };
  if (state.range(0) == 0) {
    run(state, {.job = job.name(),
                .peerName = job.portableName(),
                .goal = 1.0,
                .ours = ours,
                .peer = [&job] { job.portable(); }});
  } else {
    // No goal is set here, so report() leaves that column blank and can't call the race missed.
    run(state,
        {.job = job.name(), .peerName = "libcrypto EVP, in hardware", .ours = ours, .peer = [&job] {
           job.hardware();
         }});
  }
}
// The product gives 2 * 2 * 2 = 8 rows. The order of the names is the order of the indices that
// aes() passes to state.range().
ZEV_RACE(aes)
    ->ArgNames({"hardware", "decrypt", "mode"})
    ->ArgsProduct({{0, 1}, {0, 1}, {ZEV_AES_ECB, ZEV_AES_CBC}});

}  // namespace
}  // namespace zev::bench
