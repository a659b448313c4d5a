/// @file
/// RSA key files, and RSA encryption of data of any length, done by libcrypto.
///
/// The ciphertext is a bare row of key-sized blocks, each one chunk of the plaintext under PKCS #1
/// v1.5 padding. It is here for data and peers that use this form already. Nothing is
/// authenticated: blocks can be dropped, reordered or forged, and a peer who learns whether
/// decryption succeeded can recover the plaintext. From OpenSSL 3.2 on, a damaged block or a wrong
/// key gives arbitrary bytes instead of a failure. Keys of 1024 bits are too short for new data.
#pragma once

#include <cstdint>

#include "zev/export.h"

struct bio_st;  ///< libcrypto's BIO.
struct rsa_st;  ///< libcrypto's RSA.

/// Writes a new key pair with exponent 17 as PKCS #1 PEM files. The private key is not encrypted.
/// A replaced file keeps its owner and mode, except that the private one never lets in more than
/// its owner (0600); a new private file has mode 0600 from the start, a new public one 0666, less
/// the umask. A null or empty path, like any failure, writes neither file.
///
/// Each key goes to a new file in the folder of its path, and the two take the places of the old
/// files only once both are complete on the disk. So a failure, which is not reported, leaves the
/// old pair as it was: an unusable size, a file that cannot be opened, a full disk or a file-size
/// limit. A descriptor opened on an old file before the call goes on reading the old key. A link is
/// followed and stays; a path that names a device or a pipe is written in place. Only when the
/// private file cannot be renamed after the public one was do the two files hold different pairs;
/// the old private key is kept then, as what was encrypted for it needs it.
///
/// Where no new file can be made beside an old one, as in a folder the caller may not write, or
/// where the new file cannot be given the old one's owner, the old file is written in place, once
/// the other key, if it goes to a new file, is complete there. A private file to be written in
/// place that lets in others and cannot be narrowed to 0600 stops the call before anything is
/// written. Should a file not open or a key not reach its file whole, each old file opened in place
/// gets back its mode and the bytes that could be read from it first (up to 1 MiB), and one created
/// in place is removed.
ZEV_API void gen_rsa_key(const char* privateKeyPath, const char* publicKeyPath, int bits);

/// Encrypts under a PKCS #1 public key ("BEGIN RSA PUBLIC KEY") of 1024 or 2048 bits. Each chunk of
/// 117 or 145 bytes becomes a block of 128 or 256.
///
/// Set `output` to null beforehand, and release it with free() whatever the result. It is left
/// untouched when the key is unusable or the length is negative or too large, and is null when
/// memory runs out. When a block fails, `output` and `outputLength` hold the blocks before it.
/// @return Whether all the input, which may be empty, was encrypted.
ZEV_API bool pub_encryptLongText(const char* publicKeyPath, const uint8_t* input, int inputLength,
                                 uint8_t*& output, int& outputLength);

/// Decrypts under a PEM private key of any size. An encrypted key is refused, without a prompt.
/// The outputs are as for pub_encryptLongText(); an incomplete last block is one that fails.
/// @return Whether there was at least one block and all were decrypted.
ZEV_API bool pri_decryptLongText(const char* privateKeyPath, const uint8_t* input, int inputLength,
                                 uint8_t*& output, int& outputLength);

/// Likewise with the PEM text in memory, which needs no NUL.
ZEV_API bool pri_decryptLongTextByKeyContent(const char* keyText, int keyTextLength,
                                             const uint8_t* input, int inputLength,
                                             uint8_t*& output, int& outputLength);

/// The functions above as methods, and their steps.
class CZEVRSA {
 public:
  ZEV_API CZEVRSA();
  ZEV_API ~CZEVRSA();
  CZEVRSA(const CZEVRSA&) = delete;
  CZEVRSA& operator=(const CZEVRSA&) = delete;

  /// As the free functions. A key that is loaded replaces the object's earlier one of its kind.
  ZEV_API void gen_rsa_key(const char* privateKeyPath, const char* publicKeyPath, int bits);
  ZEV_API bool pub_encryptLongText(const char* publicKeyPath, const uint8_t* input, int inputLength,
                                   uint8_t*& output, int& outputLength);
  ZEV_API bool pri_decryptLongText(const char* privateKeyPath, const uint8_t* input,
                                   int inputLength, uint8_t*& output, int& outputLength);
  ZEV_API bool pri_decryptLongTextByKeyContent(const char* keyText, int keyTextLength,
                                               const uint8_t* input, int inputLength,
                                               uint8_t*& output, int& outputLength);

  /// Read a key and its size in bytes. The caller releases `key` with RSA_free(), and `reader`,
  /// which refers to `keyText`, with BIO_free_all().
  /// @return Whether there was a key. If not, the outputs are untouched.
  ZEV_API bool loadEncrypt(const char* publicKeyPath, rsa_st*& key, int& size);
  ZEV_API bool loadDecrypt(const char* privateKeyPath, rsa_st*& key, int& size);
  ZEV_API bool loadDecryptByKeyContent(const char* keyText, int keyTextLength, rsa_st*& key,
                                       bio_st*& reader, int& size);

  /// @return The chunk size for a key of `size` bytes: 117 for 128, 145 for 256, else 0.
  ZEV_API int getCryptLen(int size);

  /// Process one block. `output` needs room for the key's size. On failure, encryptOnce() leaves
  /// `outputLength` alone and decryptOnce() makes it negative, or 0 for a block that holds nothing.
  /// @return Whether there is output.
  ZEV_API bool encryptOnce(rsa_st* key, const uint8_t* input, int inputLength, uint8_t* output,
                           int& outputLength);
  ZEV_API bool decryptOnce(rsa_st* key, const uint8_t* input, int inputLength, uint8_t* output,
                           int& outputLength);

  int32_t keySize = 0;           ///< Of the key loaded last, in bytes.
  int32_t chunkSize = 0;         ///< Set by pub_encryptLongText().
  rsa_st* publicKey = nullptr;   ///< Owned.
  rsa_st* privateKey = nullptr;  ///< Owned.
  bio_st* keyReader = nullptr;   ///< Owned.
};
