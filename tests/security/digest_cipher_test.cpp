/*
 * Checks the MD5 digest and the RC4 cipher against known answers, compared as lowercase hex text.
 * Both TMd5 and TRc4 carry state from call to call, so the same input is also fed in pieces and
 * must give the same bytes as in one pass. The last test fixes the key lengths RC4 accepts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/Exceptions.h"
#include "security/Md5.h"
#include "security/Rc4.h"

namespace seitenwerk {

namespace {

// Writes the high half of a byte first and always two digits, so 0x0C becomes "0c" and leading
// zeros survive. The digits are lowercase because the expected values are compared as text.
std::string Hex(const std::uint8_t* bytes, std::size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

std::string Hex(const TMd5Digest& digest) { return Hex(digest.data(), digest.size()); }

// Reads two digits at a time, "0102" giving the bytes 1 and 2. A last digit without a partner is
// dropped.
std::vector<std::uint8_t> FromHex(const std::string& hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

TEST(Md5, TestSuiteOfRfc1321) {
  // The first five messages fit one 64-byte block with their padding. The 62-byte and the 80-byte
  // message each need two.
  const std::pair<std::string, std::string> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [message, digest] : cases) EXPECT_EQ(Hex(Md5(message)), digest) << '"' << message << '"';
}

// Lengths around the 56-byte padding limit and the 64-byte block size, hashed in one piece and
// byte by byte. The digests were computed with coreutils' md5sum.
TEST(Md5, BlockAndPaddingBoundaries) {
  // Padding adds one marker byte and an 8-byte length. So 55 bytes fill one block exactly (55 + 9
  // = 64) and 56 need a second; likewise 119 fill two blocks and 120 need a third.
  const std::pair<std::size_t, std::string> cases[] = {
      {55, "ef1772b6dff9a122358552954ad0df65"},  {56, "3b0c8ac703f828b04c6c197006d17218"},
      {57, "652b906d60af96844ebd21b674f35e93"},  {63, "b06521f39153d618550606be297466d5"},
      {64, "014842d480b571495a4a0363793f7367"},  {65, "c743a45e0d2e6a95cb859adae0248435"},
      {119, "8a7bd0732ed6a28ce75f6dabc90e1613"}, {120, "5f61c0ccad4cac44c75ff505e1f1e537"},
      {1000, "cabe45dcc9ae5b66ba86600cca6b8ba8"},
  };
  for (const auto& [length, digest] : cases) {
    const std::string message(length, 'a');
    EXPECT_EQ(Hex(Md5(message)), digest) << length;
    // One byte per call makes the object collect partial blocks itself, across every boundary in
    // the table.
    TMd5 pieces;
    for (const char c : message) pieces.Update(&c, 1);
    EXPECT_EQ(Hex(pieces.Final()), digest) << length << " byte by byte";
  }
}

// Key streams of RFC 6229 (offsets 0 and 16) and the classic ARCFOUR examples.
TEST(Rc4, PublishedVectors) {
  struct Case {
    std::string Key, Plain, Cipher;  // key and cipher in hex, plain as text (empty: 32 zero bytes)
  };
  const Case cases[] = {
      {"0102030405", "", "b2396305f03dc027ccc3524a0a1118a86982944f18fc82d589c403a47a0d0919"},
      {"0102030405060708090a0b0c0d0e0f10", "", "9ac7cc9a609d1ef7b2932899cde41b975248c4959014126a6e8a84f11d1a9e1c"},
      {"4b6579", "Plaintext", "bbf316e8d940af0ad3"},
      {"57696b69", "pedia", "1021bf0420"},
      {"536563726574", "Attack at dawn", "45a01f645fc35b383552544b9bf5"},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> key = FromHex(c.Key);
    // RC4 XORs the data with its key stream, so encrypting zero bytes yields the key stream
    // itself, which is what the RFC lists.
    std::vector<std::uint8_t> data = c.Plain.empty() ? std::vector<std::uint8_t>(32, 0)
                                                     : std::vector<std::uint8_t>(c.Plain.begin(), c.Plain.end());
    // Source and target are the same buffer. From here on data holds the cipher text, which the
    // run in pieces is compared with below.
    TRc4(key.data(), key.size()).Apply(data.data(), data.data(), data.size());
    EXPECT_EQ(Hex(data.data(), data.size()), c.Cipher) << c.Key;

    // The key stream continues across calls: three pieces give the same bytes as one pass.
    std::vector<std::uint8_t> plain = c.Plain.empty() ? std::vector<std::uint8_t>(32, 0)
                                                      : std::vector<std::uint8_t>(c.Plain.begin(), c.Plain.end());
    std::vector<std::uint8_t> pieces(plain.size());
    TRc4 cipher(key.data(), key.size());
    cipher.Apply(plain.data(), pieces.data(), 1);
    cipher.Apply(plain.data() + 1, pieces.data() + 1, 3);
    // The subtraction needs a text of at least four bytes, as the sizes are unsigned and would
    // wrap. The shortest here, "pedia", leaves one byte.
    cipher.Apply(plain.data() + 4, pieces.data() + 4, plain.size() - 4);
    EXPECT_EQ(pieces, data) << c.Key;
  }
}

TEST(Rc4, RejectsKeysOutsideOneTo256Bytes) {
  // The buffer has 257 bytes, so even the refused length points at memory that exists.
  const std::vector<std::uint8_t> key(257, 1);
  EXPECT_THROW(TRc4(key.data(), 0), EConvertError);
  EXPECT_THROW(TRc4(key.data(), 257), EConvertError);
  EXPECT_NO_THROW(TRc4(key.data(), 256));
}

}  // namespace

}  // namespace seitenwerk
