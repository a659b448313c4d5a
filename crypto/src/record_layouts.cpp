// The records and classes of the crypto utilities as hosts lay them out (LP64): hosts allocate
// them and read their fields, so a size or an offset that moves breaks the build here.

#include <cstddef>

#include "zev/aes.h"
#include "zev/md5.h"
#include "zev/rsa.h"

static_assert(sizeof(AES_AlgInfo) == 332);
static_assert(offsetof(AES_AlgInfo, mode) == 0);
static_assert(offsetof(AES_AlgInfo, padding) == 4);
static_assert(offsetof(AES_AlgInfo, iv) == 8);
static_assert(offsetof(AES_AlgInfo, chain) == 24);
static_assert(offsetof(AES_AlgInfo, pending) == 40);
static_assert(offsetof(AES_AlgInfo, pendingCount) == 56);
static_assert(offsetof(AES_AlgInfo, keySchedule) == 60);

static_assert(sizeof(MD5) == 108);
static_assert(offsetof(MD5, state) == 0);
static_assert(offsetof(MD5, count) == 16);
static_assert(offsetof(MD5, buffer) == 24);
static_assert(offsetof(MD5, digestBytes) == 88);
static_assert(offsetof(MD5, finished) == 104);

static_assert(sizeof(CZEVRSA) == 32);
static_assert(offsetof(CZEVRSA, keySize) == 0);
static_assert(offsetof(CZEVRSA, chunkSize) == 4);
static_assert(offsetof(CZEVRSA, publicKey) == 8);
static_assert(offsetof(CZEVRSA, privateKey) == 16);
static_assert(offsetof(CZEVRSA, keyReader) == 24);
