/*
 * Checks the PDF encryption handler against a second computation of the same values. Reference
 * derives the file identifier, the owner and user entries and the file key from Md5 and TRc4
 * alone, and the main test compares them and the encrypted data with the handler's. The other
 * tests fix what the recomputation cannot show by itself: the permission numbers, the padding of
 * passwords, the influence of name and time, and encryption inside a stream.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/base/Exceptions.h"
#include "security/Md5.h"
#include "security/Rc4.h"
#include "security/kvPDFCrypt3.h"

namespace seitenwerk {

namespace {

using Level = TkvPDFEncryptionLevel;
using Perm = TkvUserPermissionsType;

// The length is given because the string contains zero bytes; without it the constructor would
// stop at the first one, after nine bytes.
const std::string kPadding(
    "\x28\xBF\x4E\x5E\x4E\x75\x8A\x41\x64\x00\x4E\x56\xFF\xFA\x01\x08"
    "\x2E\x2E\x00\xB6\xD0\x68\x3E\x80\x2F\x0C\xA9\xFE\x64\x53\x69\x7A",
    32);

// Returns the 16 raw bytes, not hex, so that a digest can be joined to other bytes, hashed again
// or used as a key.
std::string Digest(const std::string& bytes) {
  const TMd5Digest d = Md5(bytes);
  return std::string(d.begin(), d.end());
}

// Builds a new cipher for each call, so the key stream starts from its beginning, and calling it
// again with the same key restores the data.
std::string Rc4(const std::string& key, std::string data) {
  auto* p = reinterpret_cast<std::uint8_t*>(data.data());
  TRc4(reinterpret_cast<const std::uint8_t*>(key.data()), key.size()).Apply(p, p, data.size());
  return data;
}

// Twenty RC4 passes, pass i with every key byte XORed with i.
std::string Rc4TwentyRounds(const std::string& key, std::string data) {
  for (int i = 0; i < 20; ++i) {
    // Starts from the original key in each pass, so the XORs do not pile up. Pass 0 uses the key
    // unchanged; a key byte 0x41 becomes 0x40 in pass 1 and 0x43 in pass 2.
    std::string roundKey = key;
    for (char& c : roundKey) c = static_cast<char>(c ^ i);
    data = Rc4(roundKey, data);
  }
  return data;
}

// The handler's values recomputed step by step from the algorithm, with the permission value
// given explicitly.
struct Reference {
  // O and U come out 32 bytes long at both levels and Id 16 bytes; Key has 5 bytes at 40 bits and
  // 16 at 128.
  std::string O, U, Key, Id;

  Reference(Level level, const std::string& owner, const std::string& user, std::int32_t p,
            const std::string& name, const std::string& time) {
    // Appends the padding string and cuts at 32 bytes. "user" keeps its 4 bytes and takes the
    // first 28 of the padding, an empty password becomes the whole padding, and a longer one loses
    // its end.
    const auto pad = [](const std::string& pw) { return (pw + kPadding).substr(0, 32); };
    const std::string userPad = pad(user);
    const std::string ownerPad = owner.empty() ? userPad : pad(owner);
    const bool r3 = level == Level::el128bit;
    Id = Digest(name + time);

    // O has to be computed first, because the digest behind the file key includes it. The 128-bit
    // level hashes 50 more times and uses all 16 bytes as the key; the 40-bit level hashes once
    // and uses 5.
    std::string h = Digest(ownerPad);
    if (r3) {
      for (int i = 0; i < 50; ++i) h = Digest(h);
      O = Rc4TwentyRounds(h, userPad);
    } else {
      O = Rc4(h.substr(0, 5), userPad);
    }

    std::string pBytes;
    // Lowest byte first: -4 gives FC FF FF FF and -3904 gives C0 F0 FF FF.
    for (int i = 0; i < 4; ++i) pBytes += static_cast<char>(static_cast<std::uint32_t>(p) >> (8 * i));
    // The order of the four parts is fixed, as another order gives another key. Through them the
    // file key depends on both passwords, the permissions and the identifier.
    h = Digest(userPad + O + pBytes + Id);
    if (r3)
      for (int i = 0; i < 50; ++i) h = Digest(h);
    Key = h.substr(0, r3 ? 16 : 5);

    // At 128 bits the passes run over a 16-byte digest, so 16 zero bytes fill the entry up to 32.
    // At 40 bits the 32-byte padding is encrypted directly, and the identifier counts only through
    // Key.
    if (r3)
      U = Rc4TwentyRounds(Key, Digest(kPadding + Id)) + std::string(16, '\0');
    else
      U = Rc4(Key, kPadding);
  }

  std::string Encrypt(const std::string& data, int objNo, int genNo) const {
    // Three bytes of object number and two of generation, lowest first: 0x123456 gives 56 34 12.
    // The brace list keeps zero bytes, which a C string would end at.
    const std::string salt{static_cast<char>(objNo & 0xFF), static_cast<char>((objNo >> 8) & 0xFF),
                           static_cast<char>((objNo >> 16) & 0xFF), static_cast<char>(genNo & 0xFF),
                           static_cast<char>((genNo >> 8) & 0xFF)};
    // 10 bytes of object key for a 5-byte file key, 16 for a 16-byte one.
    return Rc4(Digest(Key + salt).substr(0, Key.size() == 5 ? 10 : 16), data);
  }
};

TkvPDFEncryptionSettings Settings(Level level, const std::string& owner, const std::string& user,
                                  TkvUserPermissions permissions = AllUserPermissions()) {
  TkvPDFEncryptionSettings s;
  s.SetEnabled(true);
  s.SetLevel(level);
  s.SetOwnerPassword(owner);
  s.SetUserPassword(user);
  s.SetUserPermissions(permissions);
  return s;
}

// Writes to a separate buffer of the same length, so the caller's data stays available for
// comparison.
std::string Encrypt(const TkvPDFEncryption& handler, const std::string& data, int objNo, int genNo) {
  std::string out(data.size(), '\0');
  handler.EncryptBuffer(data.data(), out.data(), data.size(), objNo, genNo);
  return out;
}

TEST(SecuritySettings, DefaultsAndAssign) {
  TkvPDFEncryptionSettings s;
  EXPECT_FALSE(s.Enabled());
  EXPECT_EQ(s.Level(), Level::el128bit);
  EXPECT_EQ(s.OwnerPassword(), "");
  EXPECT_EQ(s.UserPassword(), "");
  // One bit for each of the eight permissions, all granted by default.
  EXPECT_EQ(s.UserPermissions().Bits(), 0xFFu);

  // Every assigned value differs from its default, so a member that Assign left out would show.
  TkvPDFEncryptionSettings copy;
  copy.Assign(Settings(Level::el40bit, "o", "u", {Perm::AllowPrint}));
  EXPECT_TRUE(copy.Enabled());
  EXPECT_EQ(copy.Level(), Level::el40bit);
  EXPECT_EQ(copy.OwnerPassword(), "o");
  EXPECT_EQ(copy.UserPassword(), "u");
  EXPECT_EQ(copy.UserPermissions(), TkvUserPermissions{Perm::AllowPrint});
}

TEST(SecurityHandler, KeysAndObjectEncryptionMatchRecomputation) {
  const std::string longPassword = "0123456789abcdefghijklmnopqrstuvwxyz!";  // 37 bytes
  struct Case {
    Level L;
    std::string Owner, User;
    TkvUserPermissions Permissions;
  };
  // The long passwords differ only behind byte 32 and so count as equal. The last owner password
  // starts with a zero byte, hence its explicit length.
  const Case cases[] = {
      {Level::el128bit, "", "", AllUserPermissions()},
      {Level::el40bit, "", "", AllUserPermissions()},
      {Level::el128bit, "owner", "", {Perm::AllowPrint, Perm::AllowCopy}},
      {Level::el40bit, "owner", "user", {Perm::AllowModify}},
      {Level::el128bit, "", "user", {}},
      {Level::el128bit, longPassword, longPassword + "x", AllUserPermissions()},
      {Level::el40bit, std::string("\0\xFF\x80", 3), "\xE4\xF6", {Perm::AllowAnnotation}},
  };
  const std::string name = "/tmp/out/docpdf", time = "D:20261222041500+01'00'";
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "owner " << c.Owner.size() << " bytes, user " << c.User.size()
                                      << " bytes, level " << static_cast<int>(c.L));
    const TkvPDFEncryption handler(name, time, Settings(c.L, c.Owner, c.User, c.Permissions));
    // The permission value is taken from the handler, so a wrong one would pass here; the
    // PermissionValue test pins the numbers.
    const Reference ref(c.L, c.Owner, c.User, handler.PermissionValue(), name, time);
    EXPECT_EQ(handler.FileID(), ref.Id);
    EXPECT_EQ(handler.OwnerKey(), ref.O);
    EXPECT_EQ(handler.UserKey(), ref.U);
    // Compares only the 5 or 16 bytes the level uses, and so accepts a longer FileKey.
    EXPECT_EQ(handler.FileKey().substr(0, ref.Key.size()), ref.Key);
    EXPECT_EQ(handler.Level(), c.L);
    EXPECT_EQ(handler.UserPermissions(), c.Permissions);
    const std::string data = "BT /F1 12 Tf (Hello) Tj ET\r\n" + std::string(300, 'x');
    // The bytes within 0x123456 and within 0x0102 all differ, so a swapped or dropped byte in the
    // object key changes the result.
    for (const auto& [objNo, genNo] : {std::pair{7, 0}, std::pair{0x123456, 0}, std::pair{3, 0x0102}}) {
      const std::string encrypted = Encrypt(handler, data, objNo, genNo);
      EXPECT_EQ(encrypted, ref.Encrypt(data, objNo, genNo)) << objNo << " " << genNo;
      // RC4 is its own inverse, so encrypting a second time for the same object must return the
      // plain data.
      EXPECT_EQ(Encrypt(handler, encrypted, objNo, genNo), data);
    }
    EXPECT_NE(Encrypt(handler, data, 7, 0), Encrypt(handler, data, 8, 0));
  }
}

TEST(SecurityHandler, PasswordPaddingRules) {
  const std::string name = "docpdf", time = "D:20260101000000+00'00'";
  // Joins the three values into one string, so a single comparison covers them all.
  const auto keys = [&](Level level, const std::string& owner, const std::string& user) {
    const TkvPDFEncryption h(name, time, Settings(level, owner, user));
    return h.OwnerKey() + h.UserKey() + h.FileKey();
  };
  const std::string thirtyTwo = "abcdefghijklmnopqrstuvwxyz012345";
  for (const Level level : {Level::el40bit, Level::el128bit}) {
    // An empty owner password stands for the user password.
    EXPECT_EQ(keys(level, "", "secret"), keys(level, "secret", "secret"));
    // Guards against a handler that ignores the owner password, which would also satisfy the
    // equality above.
    EXPECT_NE(keys(level, "other", "secret"), keys(level, "secret", "secret"));
    // Only the first 32 bytes of a password count.
    EXPECT_EQ(keys(level, thirtyTwo + "tail", thirtyTwo + "more"), keys(level, thirtyTwo, thirtyTwo));
    // With 31 bytes the last place is filled from the padding instead of by "5", so the 32nd byte
    // is shown to count.
    EXPECT_NE(keys(level, thirtyTwo.substr(0, 31), thirtyTwo), keys(level, thirtyTwo, thirtyTwo));
    // An empty password is padded to exactly the padding string.
    EXPECT_EQ(keys(level, "", ""), keys(level, kPadding, kPadding));
  }
}

TEST(SecurityHandler, PermissionValue) {
  struct Case {
    TkvUserPermissions Permissions;
    std::int32_t At40, At128;
  };
  // Each granted permission adds its bit to the value for none. At 40 bits that is -64, and
  // printing adds 4, modifying 8, copying 16 and annotating 32, together -4; the other four add
  // nothing. At 128 bits it is -3904, with form filling adding 256, accessibility 512, assembly
  // 1024 and high-resolution printing 2048. Printing in both forms thus gives -3904 + 4 + 2048 =
  // -1852.
  const Case cases[] = {
      {AllUserPermissions(), -4, -4},
      {{}, -64, -3904},
      {{Perm::AllowPrint}, -60, -3900},
      {{Perm::AllowModify}, -56, -3896},
      {{Perm::AllowCopy}, -48, -3888},
      {{Perm::AllowAnnotation}, -32, -3872},
      {{Perm::AllowFormFill}, -64, -3648},
      {{Perm::AllowAccessibility}, -64, -3392},
      {{Perm::AllowDocAssembly}, -64, -2880},
      // High-resolution printing counts only together with printing.
      {{Perm::AllowHighResPrint}, -64, -3904},
      {{Perm::AllowHighResPrint, Perm::AllowPrint}, -60, -1852},
      {{Perm::AllowCopy, Perm::AllowPrint, Perm::AllowAccessibility}, -44, -3372},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TkvPDFEncryption("f", "t", Settings(Level::el40bit, "o", "", c.Permissions)).PermissionValue(), c.At40)
        << c.Permissions.Bits();
    EXPECT_EQ(TkvPDFEncryption("f", "t", Settings(Level::el128bit, "o", "", c.Permissions)).PermissionValue(),
              c.At128)
        << c.Permissions.Bits();
  }
}

TEST(SecurityHandler, IdentifierAndKeysDependOnNameAndTime) {
  const TkvPDFEncryptionSettings s = Settings(Level::el128bit, "owner", "user");
  // The second handler repeats the first one's input, the third is one second later, and the
  // fourth has one more letter in its name.
  const TkvPDFEncryption first("/out/docpdf", "D:20261222041500+01'00'", s);
  const TkvPDFEncryption again("/out/docpdf", "D:20261222041500+01'00'", s);
  const TkvPDFEncryption later("/out/docpdf", "D:20261222041501+01'00'", s);
  const TkvPDFEncryption elsewhere("/out/docxpdf", "D:20261222041500+01'00'", s);
  EXPECT_EQ(first.FileID(), again.FileID());
  EXPECT_EQ(first.FileKey(), again.FileKey());
  EXPECT_EQ(first.FileID().size(), 16u);
  EXPECT_EQ(first.OwnerKey().size(), 32u);
  EXPECT_EQ(first.UserKey().size(), 32u);
  for (const TkvPDFEncryption* other : {&later, &elsewhere}) {
    EXPECT_NE(other->FileID(), first.FileID());
    EXPECT_NE(other->FileKey(), first.FileKey());
    EXPECT_NE(other->UserKey(), first.UserKey());
    // O depends on the passwords only.
    EXPECT_EQ(other->OwnerKey(), first.OwnerKey());
  }
}

TEST(SecurityHandler, EncryptStreamInPlace) {
  const TkvPDFEncryption handler("docpdf", "D:20260101000000+00'00'", Settings(Level::el40bit, "o", "u"));
  const std::string data = "0123456789abcdef";
  TMemoryStream stream;
  stream.WriteString(data);
  // Encryption covers the start of the stream even though the text has just been written to it.
  handler.EncryptStream(stream, 10, 12, 0);
  // Only the first ten bytes are encrypted; the rest stays as it was.
  EXPECT_EQ(stream.AsString(), Encrypt(handler, data.substr(0, 10), 12, 0) + data.substr(10));
  EXPECT_EQ(stream.Size(), 16);

  TMemoryStream empty;
  EXPECT_NO_THROW(handler.EncryptStream(empty, 0, 12, 0));
  // A length beyond the 16 bytes present, or a negative one, must be refused, while zero on an
  // empty stream is accepted.
  EXPECT_THROW(handler.EncryptStream(stream, 17, 12, 0), EStreamError);
  EXPECT_THROW(handler.EncryptStream(stream, -1, 12, 0), EStreamError);
  EXPECT_EQ(stream.AsString().substr(10), data.substr(10));
}

}  // namespace

}  // namespace seitenwerk
