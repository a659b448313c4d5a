// The names of the interface as hosts declare it: without const, with MD5's strings by value, and
// in the other spellings that hosts were compiled with: RSA's outputs through pointers and MD5's
// bytes as unsigned char.
// Android binds every name that a host references when the library loads, so each of these must
// exist even if it is never called. Each one forwards to the function of the headers, which keeps
// its own name too.
//
// Free functions are overloads that the headers do not show, so that a call with a null pointer
// stays unambiguous. Methods cannot be added that way: their forms are functions that take the
// object first, as a method does, under the method's name. A constructor's form builds the object
// in the storage that it is given.

#include <new>
#include <string>
#include <type_traits>
#include <utility>

#include "zev/md5.h"
#include "zev/rsa.h"

// How the standard library's string appears in a name after `MD5::`, and the tag of a method that
// returns one.
#if defined(__GLIBCXX__)
static_assert(std::is_same_v<std::string, std::__cxx11::basic_string<char>>,
              "the string of the C++11 ABI");
#define ZEV_STRING_ARGUMENT "NSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"
#define ZEV_STRING_RESULT_TAG "B5cxx11"
#elif defined(_LIBCPP_VERSION)
static_assert(std::is_same_v<std::string, std::__ndk1::basic_string<char>>, "the NDK's libc++");
#define ZEV_STRING_ARGUMENT "NSt6__ndk112basic_stringIcNS0_11char_traitsIcEENS0_9allocatorIcEEEE"
#define ZEV_STRING_RESULT_TAG ""
#else
#error "Spell std::string as this standard library mangles it."
#endif

namespace {

template <class T>
const T* readOnly(T* pointer) {
  return pointer;
}

// Some hosts read RSA's "out" parameters as pointers. Those forms forward to the ones with
// references once every output has a place; a null output gives false, and nothing is loaded,
// allocated or written.
template <class... Outputs>
bool given(Outputs*... outputs) {
  return ((outputs != nullptr) && ...);
}

}  // namespace

// RSA.

ZEV_API void gen_rsa_key(char* privateKeyPath, char* publicKeyPath, int bits) {
  gen_rsa_key(readOnly(privateKeyPath), readOnly(publicKeyPath), bits);
}

ZEV_API bool pub_encryptLongText(char* publicKeyPath, uint8_t* input, int inputLength,
                                 uint8_t*& output, int& outputLength) {
  return pub_encryptLongText(readOnly(publicKeyPath), readOnly(input), inputLength, output,
                             outputLength);
}

ZEV_API bool pri_decryptLongText(char* privateKeyPath, uint8_t* input, int inputLength,
                                 uint8_t*& output, int& outputLength) {
  return pri_decryptLongText(readOnly(privateKeyPath), readOnly(input), inputLength, output,
                             outputLength);
}

ZEV_API bool pri_decryptLongTextByKeyContent(char* keyText, int keyTextLength, uint8_t* input,
                                             int inputLength, uint8_t*& output, int& outputLength) {
  return pri_decryptLongTextByKeyContent(readOnly(keyText), keyTextLength, readOnly(input),
                                         inputLength, output, outputLength);
}

ZEV_API bool pub_encryptLongText(char* publicKeyPath, uint8_t* input, int inputLength,
                                 uint8_t** output, int* outputLength) {
  return given(output, outputLength) &&
         pub_encryptLongText(readOnly(publicKeyPath), readOnly(input), inputLength, *output,
                             *outputLength);
}

ZEV_API bool pri_decryptLongText(char* privateKeyPath, uint8_t* input, int inputLength,
                                 uint8_t** output, int* outputLength) {
  return given(output, outputLength) &&
         pri_decryptLongText(readOnly(privateKeyPath), readOnly(input), inputLength, *output,
                             *outputLength);
}

ZEV_API bool pri_decryptLongTextByKeyContent(char* keyText, int keyTextLength, uint8_t* input,
                                             int inputLength, uint8_t** output, int* outputLength) {
  return given(output, outputLength) &&
         pri_decryptLongTextByKeyContent(readOnly(keyText), keyTextLength, readOnly(input),
                                         inputLength, *output, *outputLength);
}

ZEV_API void rsaGenKey(CZEVRSA& rsa, char* privateKeyPath, char* publicKeyPath,
                       int bits) __asm__("_ZN7CZEVRSA11gen_rsa_keyEPcS0_i");
ZEV_API void rsaGenKey(CZEVRSA& rsa, char* privateKeyPath, char* publicKeyPath, int bits) {
  rsa.gen_rsa_key(privateKeyPath, publicKeyPath, bits);
}

ZEV_API bool rsaPubEncryptLongText(
    CZEVRSA& rsa, char* publicKeyPath, uint8_t* input, int inputLength, uint8_t*& output,
    int& outputLength) __asm__("_ZN7CZEVRSA19pub_encryptLongTextEPcPhiRS1_Ri");
ZEV_API bool rsaPubEncryptLongText(CZEVRSA& rsa, char* publicKeyPath, uint8_t* input,
                                   int inputLength, uint8_t*& output, int& outputLength) {
  return rsa.pub_encryptLongText(publicKeyPath, input, inputLength, output, outputLength);
}

ZEV_API bool rsaPriDecryptLongText(
    CZEVRSA& rsa, char* privateKeyPath, uint8_t* input, int inputLength, uint8_t*& output,
    int& outputLength) __asm__("_ZN7CZEVRSA19pri_decryptLongTextEPcPhiRS1_Ri");
ZEV_API bool rsaPriDecryptLongText(CZEVRSA& rsa, char* privateKeyPath, uint8_t* input,
                                   int inputLength, uint8_t*& output, int& outputLength) {
  return rsa.pri_decryptLongText(privateKeyPath, input, inputLength, output, outputLength);
}

ZEV_API bool rsaPriDecryptLongTextByKeyContent(
    CZEVRSA& rsa, char* keyText, int keyTextLength, uint8_t* input, int inputLength,
    uint8_t*& output,
    int& outputLength) __asm__("_ZN7CZEVRSA31pri_decryptLongTextByKeyContentEPciPhiRS1_Ri");
ZEV_API bool rsaPriDecryptLongTextByKeyContent(CZEVRSA& rsa, char* keyText, int keyTextLength,
                                               uint8_t* input, int inputLength, uint8_t*& output,
                                               int& outputLength) {
  return rsa.pri_decryptLongTextByKeyContent(keyText, keyTextLength, input, inputLength, output,
                                             outputLength);
}

ZEV_API bool rsaLoadEncrypt(CZEVRSA& rsa, char* publicKeyPath, rsa_st*& key,
                            int& size) __asm__("_ZN7CZEVRSA11loadEncryptEPcRP6rsa_stRi");
ZEV_API bool rsaLoadEncrypt(CZEVRSA& rsa, char* publicKeyPath, rsa_st*& key, int& size) {
  return rsa.loadEncrypt(publicKeyPath, key, size);
}

ZEV_API bool rsaLoadDecrypt(CZEVRSA& rsa, char* privateKeyPath, rsa_st*& key,
                            int& size) __asm__("_ZN7CZEVRSA11loadDecryptEPcRP6rsa_stRi");
ZEV_API bool rsaLoadDecrypt(CZEVRSA& rsa, char* privateKeyPath, rsa_st*& key, int& size) {
  return rsa.loadDecrypt(privateKeyPath, key, size);
}

ZEV_API bool rsaLoadDecryptByKeyContent(
    CZEVRSA& rsa, char* keyText, int keyTextLength, rsa_st*& key, bio_st*& reader,
    int& size) __asm__("_ZN7CZEVRSA23loadDecryptByKeyContentEPciRP6rsa_stRP6bio_stRi");
ZEV_API bool rsaLoadDecryptByKeyContent(CZEVRSA& rsa, char* keyText, int keyTextLength,
                                        rsa_st*& key, bio_st*& reader, int& size) {
  return rsa.loadDecryptByKeyContent(keyText, keyTextLength, key, reader, size);
}

ZEV_API bool rsaEncryptOnce(CZEVRSA& rsa, rsa_st* key, uint8_t* input, int inputLength,
                            uint8_t* output,
                            int& outputLength) __asm__("_ZN7CZEVRSA11encryptOnceEP6rsa_stPhiS2_Ri");
ZEV_API bool rsaEncryptOnce(CZEVRSA& rsa, rsa_st* key, uint8_t* input, int inputLength,
                            uint8_t* output, int& outputLength) {
  return rsa.encryptOnce(key, input, inputLength, output, outputLength);
}

ZEV_API bool rsaDecryptOnce(CZEVRSA& rsa, rsa_st* key, uint8_t* input, int inputLength,
                            uint8_t* output,
                            int& outputLength) __asm__("_ZN7CZEVRSA11decryptOnceEP6rsa_stPhiS2_Ri");
ZEV_API bool rsaDecryptOnce(CZEVRSA& rsa, rsa_st* key, uint8_t* input, int inputLength,
                            uint8_t* output, int& outputLength) {
  return rsa.decryptOnce(key, input, inputLength, output, outputLength);
}

// CZEVRSA's methods with their outputs through pointers.

ZEV_API bool rsaPubEncryptLongTextTo(
    CZEVRSA& rsa, char* publicKeyPath, uint8_t* input, int inputLength, uint8_t** output,
    int* outputLength) __asm__("_ZN7CZEVRSA19pub_encryptLongTextEPcPhiPS1_Pi");
ZEV_API bool rsaPubEncryptLongTextTo(CZEVRSA& rsa, char* publicKeyPath, uint8_t* input,
                                     int inputLength, uint8_t** output, int* outputLength) {
  return given(output, outputLength) &&
         rsa.pub_encryptLongText(publicKeyPath, input, inputLength, *output, *outputLength);
}

ZEV_API bool rsaPriDecryptLongTextTo(
    CZEVRSA& rsa, char* privateKeyPath, uint8_t* input, int inputLength, uint8_t** output,
    int* outputLength) __asm__("_ZN7CZEVRSA19pri_decryptLongTextEPcPhiPS1_Pi");
ZEV_API bool rsaPriDecryptLongTextTo(CZEVRSA& rsa, char* privateKeyPath, uint8_t* input,
                                     int inputLength, uint8_t** output, int* outputLength) {
  return given(output, outputLength) &&
         rsa.pri_decryptLongText(privateKeyPath, input, inputLength, *output, *outputLength);
}

ZEV_API bool rsaPriDecryptLongTextByKeyContentTo(
    CZEVRSA& rsa, char* keyText, int keyTextLength, uint8_t* input, int inputLength,
    uint8_t** output,
    int* outputLength) __asm__("_ZN7CZEVRSA31pri_decryptLongTextByKeyContentEPciPhiPS1_Pi");
ZEV_API bool rsaPriDecryptLongTextByKeyContentTo(CZEVRSA& rsa, char* keyText, int keyTextLength,
                                                 uint8_t* input, int inputLength, uint8_t** output,
                                                 int* outputLength) {
  return given(output, outputLength) &&
         rsa.pri_decryptLongTextByKeyContent(keyText, keyTextLength, input, inputLength, *output,
                                             *outputLength);
}

ZEV_API bool rsaLoadEncryptTo(CZEVRSA& rsa, char* publicKeyPath, rsa_st** key,
                              int* size) __asm__("_ZN7CZEVRSA11loadEncryptEPcPP6rsa_stPi");
ZEV_API bool rsaLoadEncryptTo(CZEVRSA& rsa, char* publicKeyPath, rsa_st** key, int* size) {
  return given(key, size) && rsa.loadEncrypt(publicKeyPath, *key, *size);
}

ZEV_API bool rsaLoadDecryptTo(CZEVRSA& rsa, char* privateKeyPath, rsa_st** key,
                              int* size) __asm__("_ZN7CZEVRSA11loadDecryptEPcPP6rsa_stPi");
ZEV_API bool rsaLoadDecryptTo(CZEVRSA& rsa, char* privateKeyPath, rsa_st** key, int* size) {
  return given(key, size) && rsa.loadDecrypt(privateKeyPath, *key, *size);
}

ZEV_API bool rsaLoadDecryptByKeyContentTo(
    CZEVRSA& rsa, char* keyText, int keyTextLength, rsa_st** key, bio_st** reader,
    int* size) __asm__("_ZN7CZEVRSA23loadDecryptByKeyContentEPciPP6rsa_stPP6bio_stPi");
ZEV_API bool rsaLoadDecryptByKeyContentTo(CZEVRSA& rsa, char* keyText, int keyTextLength,
                                          rsa_st** key, bio_st** reader, int* size) {
  return given(key, reader, size) &&
         rsa.loadDecryptByKeyContent(keyText, keyTextLength, *key, *reader, *size);
}

ZEV_API bool rsaEncryptOnceTo(
    CZEVRSA& rsa, rsa_st* key, uint8_t* input, int inputLength, uint8_t* output,
    int* outputLength) __asm__("_ZN7CZEVRSA11encryptOnceEP6rsa_stPhiS2_Pi");
ZEV_API bool rsaEncryptOnceTo(CZEVRSA& rsa, rsa_st* key, uint8_t* input, int inputLength,
                              uint8_t* output, int* outputLength) {
  return given(outputLength) && rsa.encryptOnce(key, input, inputLength, output, *outputLength);
}

ZEV_API bool rsaDecryptOnceTo(
    CZEVRSA& rsa, rsa_st* key, uint8_t* input, int inputLength, uint8_t* output,
    int* outputLength) __asm__("_ZN7CZEVRSA11decryptOnceEP6rsa_stPhiS2_Pi");
ZEV_API bool rsaDecryptOnceTo(CZEVRSA& rsa, rsa_st* key, uint8_t* input, int inputLength,
                              uint8_t* output, int* outputLength) {
  return given(outputLength) && rsa.decryptOnce(key, input, inputLength, output, *outputLength);
}

// MD5. Its complete and base constructors are the same function, as the compiler makes them.

ZEV_API void md5FromBytes(MD5* digest, void* input, size_t length) __asm__("_ZN3MD5C1EPvm");
ZEV_API void md5FromBytesBase(MD5* digest, void* input, size_t length) __asm__("_ZN3MD5C2EPvm")
    __attribute__((alias("_ZN3MD5C1EPvm")));
ZEV_API void md5FromBytes(MD5* digest, void* input, size_t length) {
  new (digest) MD5(readOnly(input), length);
}

// The bytes as unsigned char, as some hosts read the constructor's pointer to bytes.
ZEV_API void md5FromUnsignedBytes(MD5* digest, uint8_t* input,
                                  size_t length) __asm__("_ZN3MD5C1EPhm");
ZEV_API void md5FromUnsignedBytesBase(MD5* digest, uint8_t* input,
                                      size_t length) __asm__("_ZN3MD5C2EPhm")
    __attribute__((alias("_ZN3MD5C1EPhm")));
ZEV_API void md5FromUnsignedBytes(MD5* digest, uint8_t* input, size_t length) {
  new (digest) MD5(readOnly(input), length);
}

#define ZEV_MD5_FROM_TEXT(kind) "_ZN3MD5" kind "E" ZEV_STRING_ARGUMENT
ZEV_API void md5FromText(MD5* digest, std::string text) __asm__(ZEV_MD5_FROM_TEXT("C1"));
ZEV_API void md5FromTextBase(MD5* digest, std::string text) __asm__(ZEV_MD5_FROM_TEXT("C2"))
    __attribute__((alias(ZEV_MD5_FROM_TEXT("C1"))));
// NOLINTNEXTLINE(performance-unnecessary-value-param): hosts pass the string by value.
ZEV_API void md5FromText(MD5* digest, std::string text) { new (digest) MD5(text); }

ZEV_API void md5UpdateBytes(MD5& digest, uint8_t* input,
                            size_t length) __asm__("_ZN3MD56updateEPhm");
ZEV_API void md5UpdateBytes(MD5& digest, uint8_t* input, size_t length) {
  digest.update(readOnly(input), length);
}

ZEV_API void md5Update(MD5& digest, void* input, size_t length) __asm__("_ZN3MD56updateEPvm");
ZEV_API void md5Update(MD5& digest, void* input, size_t length) {
  digest.update(readOnly(input), length);
}

ZEV_API void md5UpdateText(MD5& digest,
                           std::string text) __asm__("_ZN3MD56updateE" ZEV_STRING_ARGUMENT);
// NOLINTNEXTLINE(performance-unnecessary-value-param): hosts pass the string by value.
ZEV_API void md5UpdateText(MD5& digest, std::string text) { digest.update(text); }

ZEV_API std::string md5BytesToHexString(MD5& digest, uint8_t* input, size_t length) __asm__(
    "_ZN3MD516bytesToHexString" ZEV_STRING_RESULT_TAG "EPhm");
ZEV_API std::string md5BytesToHexString(MD5& digest, uint8_t* input, size_t length) {
  return digest.bytesToHexString(input, length);
}

ZEV_API void md5Transform(MD5& digest, uint8_t* block) __asm__("_ZN3MD59transformEPh");
ZEV_API void md5Transform(MD5& digest, uint8_t* block) { digest.transform(block); }

ZEV_API void md5Encode(MD5& digest, uint32_t* words, uint8_t* bytes,
                       size_t length) __asm__("_ZN3MD56encodeEPjPhm");
ZEV_API void md5Encode(MD5& digest, uint32_t* words, uint8_t* bytes, size_t length) {
  digest.encode(words, bytes, length);
}

ZEV_API void md5Decode(MD5& digest, uint8_t* bytes, uint32_t* words,
                       size_t length) __asm__("_ZN3MD56decodeEPhPjm");
ZEV_API void md5Decode(MD5& digest, uint8_t* bytes, uint32_t* words, size_t length) {
  digest.decode(bytes, words, length);
}
