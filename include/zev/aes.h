/// @file
/// AES (FIPS-197) on single blocks, on streams in the modes of SP 800-38A, and on whole buffers.
///
/// It is here for data and peers that use these forms already. Nothing is authenticated, so altered
/// ciphertext goes unnoticed, and a peer who learns whether CBC padding was valid can recover the
/// plaintext. ECB shows which blocks are equal. The cipher looks up tables by secret bytes, so it
/// is not constant-time: other code on the device may learn the key from the cache.
#pragma once

#include <stdint.h>

#include "zev/export.h"

ZEV_BEGIN_C

enum { ZEV_AES_BLOCK_SIZE = 16 };

/// Block modes. OFB and CFB never pad: their ciphertext is as long as the plaintext.
enum {
  ZEV_AES_ECB = 1,
  ZEV_AES_CBC = 2,
  ZEV_AES_OFB = 3,
  ZEV_AES_CFB = 4,  ///< With 128-bit feedback.
};

/// Paddings of ECB and CBC.
enum {
  ZEV_AES_PAD_NONE = 1,  ///< The plaintext must be whole blocks.
  ZEV_AES_PAD_PKCS = 2,  ///< PKCS #7, which adds 1 to 16 bytes.
};

/// Results of the schedule and stream functions. After a failure the output means nothing.
enum {
  ZEV_AES_OK = 0,
  ZEV_AES_BAD_ARGUMENT = 0x1001,        ///< An unknown mode or padding, or see AES_EncInit().
  ZEV_AES_BAD_KEY_LENGTH = 0x1002,      ///< The key is not 16, 24 or 32 bytes long.
  ZEV_AES_BAD_PADDING = 0x1003,         ///< The last block does not end in PKCS padding.
  ZEV_AES_PARTIAL_PLAINTEXT = 0x1004,   ///< Plaintext without padding is not whole blocks.
  ZEV_AES_PARTIAL_CIPHERTEXT = 0x1005,  ///< ECB or CBC ciphertext is not whole blocks.
};

/// One stream, owned by the caller. Fill it with AES_SetAlgInfo() and a key schedule, then call
/// Init, Update any number of times, and Final. None of these allocates.
typedef struct AES_AlgInfo {
  uint32_t mode;
  uint32_t padding;
  uint8_t iv[ZEV_AES_BLOCK_SIZE];
  uint8_t chain[ZEV_AES_BLOCK_SIZE];    ///< The last ciphertext block; in OFB, keystream block.
  uint8_t pending[ZEV_AES_BLOCK_SIZE];  ///< Input held back between calls.
  uint32_t pendingCount;
  uint32_t keySchedule[68];  ///< The key's length in words, then the little-endian round keys.
} AES_AlgInfo;

/// Fills `info->keySchedule` for encrypting, and for decrypting in OFB and CFB.
/// @return 0, or ZEV_AES_BAD_KEY_LENGTH with the record untouched.
ZEV_API int AES_EncKeySchedule(const uint8_t* key, uint32_t keyLength, AES_AlgInfo* info);

/// Likewise for AES_Decrypt(), and for decrypting in ECB and CBC.
ZEV_API int AES_DecKeySchedule(const uint8_t* key, uint32_t keyLength, AES_AlgInfo* info);

/// Transform 16 bytes in place. `keySchedule` is that field of a record, which the schedule
/// function of the same direction must have filled. The direction is not checked; a schedule whose
/// word 0 is not a key length of 4, 6 or 8 words leaves the block as it is.
ZEV_API void AES_Encrypt(const uint32_t* keySchedule, uint8_t* block);
ZEV_API void AES_Decrypt(const uint32_t* keySchedule, uint8_t* block);

/// Stores the settings unchecked. `iv` is 16 bytes, or null for zeros.
ZEV_API void AES_SetAlgInfo(uint32_t mode, uint32_t padding, const uint8_t* iv, AES_AlgInfo* info);

/// Start a stream, also on a record that has finished or failed one. @return 0.
///
/// Update and Final refuse, with ZEV_AES_BAD_ARGUMENT, a record that is in no state to run: word 0
/// of its key schedule is not 4, 6 or 8, as in one that no schedule function has filled, or its
/// `pendingCount` is above 15 while encrypting or above 16 while decrypting, as in one that no Init
/// has started.
ZEV_API int AES_EncInit(AES_AlgInfo* info);
ZEV_API int AES_DecInit(AES_AlgInfo* info);

/// Encrypts the blocks that are complete and holds back the other 0 to 15 bytes. `output` needs
/// room for `inputLength + info->pendingCount` bytes and must not overlap `input`.
/// @return 0, or ZEV_AES_BAD_ARGUMENT with the record untouched: the mode is unknown, the record is
///   in no state to run, or there is output to write and `output` equals `input` or its length does
///   not fit in 32 bits.
ZEV_API int AES_EncUpdate(AES_AlgInfo* info, const uint8_t* input, uint32_t inputLength,
                          uint8_t* output, uint32_t* outputLength);

/// Decrypts likewise, but holds back the last 1 to 16 bytes, which may be padding.
ZEV_API int AES_DecUpdate(AES_AlgInfo* info, const uint8_t* input, uint32_t inputLength,
                          uint8_t* output, uint32_t* outputLength);

/// Ends the stream. `output` needs room for 16 bytes.
/// @return 0, ZEV_AES_BAD_ARGUMENT or ZEV_AES_PARTIAL_PLAINTEXT.
ZEV_API int AES_EncFinal(AES_AlgInfo* info, uint8_t* output, uint32_t* outputLength);

/// Ends the stream. `output` needs room for 16 bytes, and the padding is left in it after the
/// plaintext. An empty ciphertext is valid, even with padding, and decrypts to nothing.
/// @return 0, ZEV_AES_BAD_ARGUMENT, ZEV_AES_BAD_PADDING or ZEV_AES_PARTIAL_CIPHERTEXT.
ZEV_API int AES_DecFinal(AES_AlgInfo* info, uint8_t* output, uint32_t* outputLength);

/// AES_DecFinal() in one mode, whatever `info->mode` says.
ZEV_API int ECB_DecFinal(AES_AlgInfo* info, uint8_t* output, uint32_t* outputLength);
ZEV_API int CBC_DecFinal(AES_AlgInfo* info, uint8_t* output, uint32_t* outputLength);
ZEV_API int OFB_DecFinal(AES_AlgInfo* info, uint8_t* output, uint32_t* outputLength);
ZEV_API int CFB_DecFinal(AES_AlgInfo* info, uint8_t* output, uint32_t* outputLength);

/// Encrypts a buffer with AES-128 in ECB with PKCS padding. `key` is 16 bytes. The caller releases
/// `*output` with free(); four zero bytes follow the ciphertext.
/// @return 0, or -1 with the outputs untouched: a negative or too large length, or no memory.
ZEV_API int AESEncode(const uint8_t* input, int inputLength, uint8_t** output, int* outputLength,
                      const uint8_t* key);

/// Reverses AESEncode(). The key is the first 16 characters of `keyText`, filled up with zeros: no
/// key is derived from it, so a password makes a weak one. The caller releases `*output` with
/// free(); at least two zero bytes follow the plaintext.
/// @return 0, or -1 with the outputs untouched: as above, for a text of more than 31 characters, or
///   for malformed ciphertext, which is also reported on standard output.
ZEV_API int AESDecode(const uint8_t* input, int inputLength, uint8_t** output, int* outputLength,
                      const char* keyText);

ZEV_END_C
