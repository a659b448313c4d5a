#include "zev/rsa.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "crypto/src/key_file.h"

namespace zev {
namespace {

constexpr BN_ULONG kPublicExponent = 17;
constexpr mode_t kPrivateKeyMode = 0600;
constexpr mode_t kPublicKeyMode = 0666;
constexpr mode_t kAnyMode = 07777;

struct Chunking {
  int keySize;
  int chunkSize;
};

// A 2048-bit block has room for 245 bytes, but peers expect 145.
constexpr Chunking kChunkings[] = {{128, 117}, {256, 145}};

struct Release {
  void operator()(RSA* key) const { RSA_free(key); }
  void operator()(BIGNUM* number) const { BN_free(number); }
  void operator()(BIO* reader) const { BIO_free_all(reader); }
  void operator()(std::FILE* file) const { std::fclose(file); }
};

template <typename T>
using Owned = std::unique_ptr<T, Release>;

/// Puts `handle` into a field that owns it, and releases the one that was there.
template <typename T>
void replace(T*& field, T* handle) {
  const Owned<T> earlier(std::exchange(field, handle));
}

Owned<RSA> generateKey(int bits) {
  Owned<RSA> key(RSA_new());
  const Owned<BIGNUM> exponent(BN_new());
  const bool generated = key && exponent && BN_set_word(exponent.get(), kPublicExponent) == 1 &&
                         RSA_generate_key_ex(key.get(), bits, exponent.get(), nullptr) == 1;
  return generated ? std::move(key) : nullptr;
}

bool writePublicKey(std::FILE* file, RSA* key) { return PEM_write_RSAPublicKey(file, key) == 1; }

bool writePrivateKey(std::FILE* file, RSA* key) {
  return PEM_write_RSAPrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
}

/// Without a callback, libcrypto would ask on the terminal and block the host.
int refusePassPhrase(char*, int, int, void*) { return -1; }

RSA* readKeyFile(const char* path, decltype(&PEM_read_RSAPublicKey) read) {
  const Owned<std::FILE> file(std::fopen(path, "re"));
  return file ? read(file.get(), nullptr, refusePassPhrase, nullptr) : nullptr;
}

bool handOut(RSA* loaded, RSA*& key, int& size) {
  if (!loaded) return false;
  key = loaded;
  size = RSA_size(loaded);
  return true;
}

/// Cuts the input into pieces of `pieceSize` and joins in a new block what
/// `convert(piece, size, target, targetSize)` makes of each, which is at most `keySize` bytes.
/// A `pieceSize` of 0 stands for a key that cannot be used.
template <typename Convert>
bool convertPieces(const uint8_t* input, int inputLength, int pieceSize, int keySize,
                   uint8_t*& output, int& outputLength, const Convert& convert) {
  if (inputLength < 0 || pieceSize == 0) return false;
  const int64_t pieces = (int64_t{inputLength} + pieceSize - 1) / pieceSize;
  if (pieces * keySize > INT_MAX) return false;
  // An empty block may be null, which would look like a failure.
  output = static_cast<uint8_t*>(std::malloc(std::max<size_t>(pieces * keySize, 1)));
  if (!output) return false;

  outputLength = 0;
  for (int done = 0; done < inputLength;) {
    const int size = std::min(pieceSize, inputLength - done);
    int converted = 0;
    if (!convert(input + done, size, output + outputLength, converted)) return false;
    done += size;
    outputLength += converted;
  }
  return true;
}

bool decryptBlocks(CZEVRSA& rsa, const uint8_t* input, int inputLength, uint8_t*& output,
                   int& outputLength) {
  const auto decrypt = [&rsa](const uint8_t* block, int size, uint8_t* chunk, int& chunkSize) {
    return size == rsa.keySize && rsa.decryptOnce(rsa.privateKey, block, size, chunk, chunkSize);
  };
  return convertPieces(input, inputLength, rsa.keySize, rsa.keySize, output, outputLength,
                       decrypt) &&
         inputLength > 0;
}

}  // namespace
}  // namespace zev

using namespace zev;

CZEVRSA::CZEVRSA() = default;

CZEVRSA::~CZEVRSA() {
  RSA_free(publicKey);
  RSA_free(privateKey);
  BIO_free_all(keyReader);
}

void CZEVRSA::gen_rsa_key(const char* privateKeyPath, const char* publicKeyPath, int bits) {
  // Half a pair would be of no use, and would break the old one.
  if (!privateKeyPath || !*privateKeyPath || !publicKeyPath || !*publicKeyPath) return;
  const Owned<RSA> key = generateKey(bits);
  if (!key) return;
  KeyFile publicFile(publicKeyPath, kPublicKeyMode, kAnyMode);
  KeyFile privateFile(privateKeyPath, kPrivateKeyMode, kPrivateKeyMode);
  if (!publicFile.isOpen() || !privateFile.isOpen()) {
    publicFile.restore();
    privateFile.restore();
    return;
  }

  struct Task {
    KeyFile* file;
    bool (*put)(std::FILE*, RSA*);
  };
  Task tasks[] = {{&publicFile, writePublicKey}, {&privateFile, writePrivateKey}};
  // A file written in place changes at once, so it waits until the one beside is complete.
  if (!publicFile.isBeside() && privateFile.isBeside()) std::swap(tasks[0], tasks[1]);
  const auto write = [&key](const Task& task) {
    return task.file->write([&](std::FILE* file) { return task.put(file, key.get()); });
  };
  // Should the private file not take its place after the public one did, the old private key is
  // the one worth keeping, as all that was encrypted so far needs it.
  if (write(tasks[0]) && write(tasks[1]) && publicFile.commit() && privateFile.commit()) return;
  publicFile.restore();
  privateFile.restore();
}

bool CZEVRSA::loadEncrypt(const char* publicKeyPath, RSA*& key, int& size) {
  return handOut(readKeyFile(publicKeyPath, PEM_read_RSAPublicKey), key, size);
}

bool CZEVRSA::loadDecrypt(const char* privateKeyPath, RSA*& key, int& size) {
  return handOut(readKeyFile(privateKeyPath, PEM_read_RSAPrivateKey), key, size);
}

bool CZEVRSA::loadDecryptByKeyContent(const char* keyText, int keyTextLength, RSA*& key,
                                      BIO*& reader, int& size) {
  if (keyTextLength < 0) return false;  // libcrypto would search for a NUL.
  Owned<BIO> text(BIO_new_mem_buf(keyText, keyTextLength));
  if (!text) return false;
  RSA* loaded = PEM_read_bio_RSAPrivateKey(text.get(), nullptr, refusePassPhrase, nullptr);
  if (loaded) reader = text.release();
  return handOut(loaded, key, size);
}

int CZEVRSA::getCryptLen(int size) {
  for (const Chunking& chunking : kChunkings) {
    if (chunking.keySize == size) return chunking.chunkSize;
  }
  return 0;
}

bool CZEVRSA::encryptOnce(RSA* key, const uint8_t* input, int inputLength, uint8_t* output,
                          int& outputLength) {
  if (inputLength < 0) return false;
  const int length = RSA_public_encrypt(inputLength, input, output, key, RSA_PKCS1_PADDING);
  if (length > 0) outputLength = length;
  return length > 0;
}

bool CZEVRSA::decryptOnce(RSA* key, const uint8_t* input, int inputLength, uint8_t* output,
                          int& outputLength) {
  outputLength = inputLength < 0
                     ? -1
                     : RSA_private_decrypt(inputLength, input, output, key, RSA_PKCS1_PADDING);
  return outputLength > 0;
}

bool CZEVRSA::pub_encryptLongText(const char* publicKeyPath, const uint8_t* input, int inputLength,
                                  uint8_t*& output, int& outputLength) {
  RSA* key = nullptr;
  if (!loadEncrypt(publicKeyPath, key, keySize)) return false;
  replace(publicKey, key);
  chunkSize = getCryptLen(keySize);
  const auto encrypt = [this](const uint8_t* chunk, int size, uint8_t* block, int& blockSize) {
    return encryptOnce(publicKey, chunk, size, block, blockSize);
  };
  return convertPieces(input, inputLength, chunkSize, keySize, output, outputLength, encrypt);
}

bool CZEVRSA::pri_decryptLongText(const char* privateKeyPath, const uint8_t* input, int inputLength,
                                  uint8_t*& output, int& outputLength) {
  RSA* key = nullptr;
  if (!loadDecrypt(privateKeyPath, key, keySize)) return false;
  replace(privateKey, key);
  return decryptBlocks(*this, input, inputLength, output, outputLength);
}

bool CZEVRSA::pri_decryptLongTextByKeyContent(const char* keyText, int keyTextLength,
                                              const uint8_t* input, int inputLength,
                                              uint8_t*& output, int& outputLength) {
  RSA* key = nullptr;
  BIO* reader = nullptr;
  if (!loadDecryptByKeyContent(keyText, keyTextLength, key, reader, keySize)) return false;
  replace(privateKey, key);
  replace(keyReader, reader);
  return decryptBlocks(*this, input, inputLength, output, outputLength);
}

void gen_rsa_key(const char* privateKeyPath, const char* publicKeyPath, int bits) {
  CZEVRSA().gen_rsa_key(privateKeyPath, publicKeyPath, bits);
}

bool pub_encryptLongText(const char* publicKeyPath, const uint8_t* input, int inputLength,
                         uint8_t*& output, int& outputLength) {
  return CZEVRSA().pub_encryptLongText(publicKeyPath, input, inputLength, output, outputLength);
}

bool pri_decryptLongText(const char* privateKeyPath, const uint8_t* input, int inputLength,
                         uint8_t*& output, int& outputLength) {
  return CZEVRSA().pri_decryptLongText(privateKeyPath, input, inputLength, output, outputLength);
}

bool pri_decryptLongTextByKeyContent(const char* keyText, int keyTextLength, const uint8_t* input,
                                     int inputLength, uint8_t*& output, int& outputLength) {
  return CZEVRSA().pri_decryptLongTextByKeyContent(keyText, keyTextLength, input, inputLength,
                                                   output, outputLength);
}
