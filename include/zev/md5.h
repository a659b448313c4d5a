/// @file
/// The MD5 digest of RFC 1321.
///
/// It tells files apart and finds accidental damage. It is no security hash: collisions are easy to
/// make, so never use it for signatures or passwords, or against tampering.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "zev/export.h"

/// Hashes a message that arrives in pieces. Asking for the digest does not end the message.
///
/// <openssl/md5.h> declares a function of this name; next to it, write `class MD5`.
class MD5 {
 public:
  ZEV_API static const uint8_t PADDING[64];  ///< 0x80, then zeros.
  ZEV_API static const char HEX[16];         ///< The lowercase digits, without a NUL.

  /// Start a message, and pass any arguments to update().
  ZEV_API MD5();
  ZEV_API MD5(const void* input, size_t length);
  ZEV_API explicit MD5(const std::string& text);
  ZEV_API explicit MD5(std::ifstream& stream);

  /// Starts a new message.
  ZEV_API void reset();

  /// Append to the message.
  ZEV_API void update(const uint8_t* input, size_t length);
  ZEV_API void update(const void* input, size_t length);
  ZEV_API void update(const std::string& text);

  /// Appends the rest of `stream` and closes it. A read error ends the input early and shows in
  /// `stream.bad()`; it is never thrown. A stream that has failed already is left alone.
  ZEV_API void update(std::ifstream& stream);

  /// @return The 16 bytes of the digest so far, valid until the object computes another.
  ZEV_API const uint8_t* digest();

  /// @return The digest so far as 32 lowercase hexadecimal digits; empty when memory runs out.
  ZEV_API std::string toString();

  /// @return Two lowercase hexadecimal digits for each byte; empty when memory runs out.
  ZEV_API std::string bytesToHexString(const uint8_t* input, size_t length);

  // The steps behind the methods above. Hashing a message takes no call of them.

  /// Compresses 64 bytes into `state`.
  ZEV_API void transform(const uint8_t* block);

  /// Convert between words and `length` little-endian bytes.
  ZEV_API void encode(const uint32_t* words, uint8_t* bytes, size_t length);
  ZEV_API void decode(const uint8_t* bytes, uint32_t* words, size_t length);

  /// Computes `digestBytes`.
  ZEV_API void final();

  uint32_t state[4];
  uint32_t count[2];        ///< The message's length in bits, low word first.
  uint8_t buffer[64];       ///< The incomplete block.
  uint8_t digestBytes[16];  ///< The digest last computed.
  bool finished;            ///< Whether `digestBytes` covers the whole message.
};
