/*
 * Checks Base64 encoding and decoding against the RFC 4648 vectors and libcrypto, then with loose
 * input and extreme lengths. The helpers encoded() and decoded() size their buffers with the
 * matching length function and check the terminator, so the tests that use them also check those
 * sizes.
 */
#include "zev/base64.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cctype>
#include <climits>
#include <string>
#include <vector>

#include "testing/bytes.h"

namespace zev::test {
namespace {

std::string encoded(const std::string& bytes) {
  const Bytes input(bytes.begin(), bytes.end());
  std::vector<char> text(Base64encode_len(input.size()), '?');
  // The returned count includes the terminator, unlike that of Base64decode().
  EXPECT_EQ(Base64encode(text.data(), input.data(), input.size()), int(text.size()));
  EXPECT_EQ(text.back(), '\0');
  return {text.begin(), text.end() - 1};
}

std::string decoded(const char* text) {
  std::vector<char> bytes(Base64decode_len(text), '?');
  const int length = Base64decode(bytes.data(), text);
  // The terminator must follow the result directly and the rest must stay unwritten: "Zm8" has
  // room for 4, so "fo" and the zero leave one '?'.
  EXPECT_EQ(std::string(bytes.begin() + length, bytes.end()),
            '\0' + std::string(bytes.size() - length - 1, '?'));
  return {bytes.begin(), bytes.begin() + length};
}

TEST(Base64, GivesTheRfc4648Vectors) {
  const char* const texts[] = {"", "Zg==", "Zm8=", "Zm9v", "Zm9vYg==", "Zm9vYmE=", "Zm9vYmFy"};
  for (size_t length = 0; length < std::size(texts); ++length) {
    const std::string bytes("foobar", length);
    EXPECT_EQ(encoded(bytes), texts[length]);
    EXPECT_EQ(decoded(texts[length]), bytes);
  }
}

TEST(Base64, AgreesWithLibcrypto) {
  for (const int length : {1, 2, 3, 22, 23, 24, 25, 100, 100000}) {
    const Bytes input = randomBytes(length, length);
    // Enough for the text and its terminator even at length 1, which needs 5 of the 6 bytes.
    Bytes buffer(2 * length + 4);
    const std::string text(buffer.begin(),
                           buffer.begin() + EVP_EncodeBlock(buffer.data(), input.data(), length));
    const std::string bytes(input.begin(), input.end());
    EXPECT_TRUE(encoded(bytes) == text) << length;
    EXPECT_TRUE(decoded(text.c_str()) == bytes) << length;
  }
}

TEST(Base64, DecodesLeniently) {
  const struct {
    const char *what, *text, *bytes;
    int room;
  } cases[] = {{"nothing", "", "", 1},
               {"no padding", "Zm8", "fo", 4},
               {"a lone last character", "Zm9vY", "foo", 7},
               {"spare bits that are set", "Zv==", "f", 4},
               {"text after the padding", "Zg==Zm9v", "f", 4},
               {"leading space", " Zm9v", "", 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(decoded(c.text), c.bytes) << c.what;
    EXPECT_EQ(Base64decode_len(c.text), c.room) << c.what;
  }
}

TEST(Base64, ReadsNothingPastAnyCharacterOutsideTheAlphabet) {
  for (int value = 0; value < 256; ++value) {
    if (std::isalnum(value) || value == '+' || value == '/') continue;
    // There is no terminator after the tested character, so reading on would leave the buffer.
    // Values from 128 up are negative where char is signed.
    const std::vector<char> text = {'Z', 'm', '9', 'v', 'Y', 'g', char(value)};
    EXPECT_EQ(decoded(text.data()), "foob") << value;
  }
}

TEST(Base64, HandlesLengthsOutOfRange) {
  for (const int length : {-1, -5, INT_MIN}) {
    char text = '?';
    // A negative length counts as empty and needs room for the terminator alone.
    EXPECT_EQ(Base64encode_len(length), 1);
    EXPECT_EQ(Base64encode(&text, nullptr, length), 1);
    EXPECT_EQ(text, '\0');
  }
  // This is 536870911 groups of 3 bytes, giving 2147483644 characters and a terminator. One more
  // byte adds 4 characters and no longer fits in an int.
  constexpr int kLongest = INT_MAX / 4 * 3;
  EXPECT_EQ(Base64encode_len(kLongest), INT_MAX - 2);
  for (const int length : {kLongest + 1, INT_MAX}) {
    EXPECT_EQ(Base64encode_len(length), -1);
    EXPECT_EQ(Base64encode(nullptr, nullptr, length), -1);
  }
}

}  // namespace
}  // namespace zev::test
