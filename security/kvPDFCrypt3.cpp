/*
 * Derives the encryption values of one document from its passwords, permissions and identifier,
 * then encrypts strings and streams with them. The constructor does all the derivation, and its
 * order matters: the owner entry goes into the file key, and the file key produces the user entry.
 * After that the encrypting methods only read the file key, mixing in object and generation number
 * so that each object gets its own RC4 key.
 */
#include "security/kvPDFCrypt3.h"

#include <algorithm>

#include "platform/base/Exceptions.h"
#include "security/Md5.h"
#include "security/Rc4.h"

namespace seitenwerk {

namespace {

using Type = TkvUserPermissionsType;

// The password padding string of the standard security handler.
constexpr std::array<std::uint8_t, 32> kPadding = {
    0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
    0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// Passwords count only up to 32 bytes, so two that agree that far are equivalent. A 5-byte
// password is followed by the first 27 padding bytes, and an empty one yields the padding alone.
std::array<std::uint8_t, 32> PadPassword(const std::string& password) {
  std::array<std::uint8_t, 32> pad;
  const std::size_t used = std::min<std::size_t>(password.size(), 32);
  std::copy_n(password.begin(), used, pad.begin());
  std::copy_n(kPadding.begin(), 32 - used, pad.begin() + static_cast<std::ptrdiff_t>(used));
  return pad;
}

// Keys and passwords should not outlive the handler in freed memory.
template <typename Container>
void Wipe(Container& bytes) {
  // Writing through a volatile pointer keeps the compiler from dropping stores to memory that is
  // about to be released.
  volatile auto* p = reinterpret_cast<volatile unsigned char*>(bytes.data());
  for (std::size_t i = 0; i < bytes.size(); ++i) p[i] = 0;
}

// Revision 3 runs RC4 twenty times, each time with the key XORed with the round number.
void Rc4Rounds(const std::uint8_t* key, std::size_t keyLength, std::uint8_t* data, std::size_t size) {
  // Limits keyLength to 16. Round 0 uses the key unchanged.
  std::array<std::uint8_t, 16> roundKey;
  for (std::uint8_t round = 0; round < 20; ++round) {
    for (std::size_t j = 0; j < keyLength; ++j) roundKey[j] = key[j] ^ round;
    TRc4(roundKey.data(), keyLength).Apply(data, data, size);
  }
  Wipe(roundKey);
}

}  // namespace

int EncryptionKeyLength(TkvPDFEncryptionLevel level) { return level == TkvPDFEncryptionLevel::el40bit ? 5 : 16; }

TkvUserPermissions AllUserPermissions() {
  return {Type::AllowCopy,          Type::AllowModify,      Type::AllowPrint,       Type::AllowAnnotation,
          Type::AllowFormFill,      Type::AllowAccessibility, Type::AllowDocAssembly, Type::AllowHighResPrint};
}

TkvBasePDFCrypt::~TkvBasePDFCrypt() { Wipe(FFileKey); }

TkvPDFEncryption::TkvPDFEncryption(const std::string& AFileName, const std::string& ACreationTime,
                                   const TkvPDFEncryptionSettings& Settings)
    : FOwnerPassword(Settings.OwnerPassword()), FUserPassword(Settings.UserPassword()) {
  // Level and permissions must be in place before the Compute calls below, which read them.
  FLevel = Settings.Level();
  FUserPermissions = Settings.UserPermissions();
  FUserPad = PadPassword(FUserPassword);
  // Without an owner password the user password also guards the owner's rights.
  FOwnerPad = FOwnerPassword.empty() ? FUserPad : PadPassword(FOwnerPassword);
  TMd5 id;
  id.Update(AFileName);
  id.Update(ACreationTime);
  FFileID = id.Final();
  ComputeOwnerKey();
  ComputeFileKey();
  ComputeUserKey();
}

TkvPDFEncryption::~TkvPDFEncryption() {
  Wipe(FOwnerPassword);
  Wipe(FUserPassword);
  Wipe(FOwnerPad);
  Wipe(FUserPad);
}

// Encrypts the padded user password under a key hashed from the padded owner password, so whoever
// knows the owner password can recover the user's. The 128-bit level hashes 51 times in total and
// uses all 16 bytes; the 40-bit level hashes once and uses 5.
void TkvPDFEncryption::ComputeOwnerKey() {
  TMd5Digest h = Md5(FOwnerPad.data(), FOwnerPad.size());
  FOwnerKey = FUserPad;
  if (FLevel == TkvPDFEncryptionLevel::el40bit) {
    TRc4(h.data(), 5).Apply(FOwnerKey.data(), FOwnerKey.data(), FOwnerKey.size());
  } else {
    for (int i = 0; i < 50; ++i) h = Md5(h.data(), h.size());
    Rc4Rounds(h.data(), h.size(), FOwnerKey.data(), FOwnerKey.size());
  }
  Wipe(h);
}

// Needs FOwnerKey, so it runs after ComputeOwnerKey. The permission value is part of the hash, low
// byte first (-44 gives D4 FF FF FF), so a changed permission entry leads to a different key.
void TkvPDFEncryption::ComputeFileKey() {
  const std::uint32_t p = static_cast<std::uint32_t>(PermissionValue());
  const std::uint8_t pBytes[4] = {static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 8),
                                  static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 24)};
  TMd5 md5;
  md5.Update(FUserPad.data(), FUserPad.size());
  md5.Update(FOwnerKey.data(), FOwnerKey.size());
  md5.Update(pBytes, sizeof pBytes);
  md5.Update(FFileID.data(), FFileID.size());
  FFileKey = md5.Final();
  if (FLevel == TkvPDFEncryptionLevel::el128bit)
    for (int i = 0; i < 50; ++i) FFileKey = Md5(FFileKey.data(), FFileKey.size());
}

void TkvPDFEncryption::ComputeUserKey() {
  const auto n = static_cast<std::size_t>(EncryptionKeyLength(FLevel));
  if (FLevel == TkvPDFEncryptionLevel::el40bit) {
    TRc4(FFileKey.data(), n).Apply(kPadding.data(), FUserKey.data(), kPadding.size());
    return;
  }
  TMd5 md5;
  md5.Update(kPadding.data(), kPadding.size());
  md5.Update(FFileID.data(), FFileID.size());
  const TMd5Digest h = md5.Final();
  // Only the first 16 bytes carry the encrypted hash; the other half of the entry stays zero.
  FUserKey.fill(0);
  std::copy(h.begin(), h.end(), FUserKey.begin());
  Rc4Rounds(FFileKey.data(), n, FUserKey.data(), 16);
}

// Starts from a negative base with the permission bits clear and adds one power of two per right.
// Print and copy give -64 + 4 + 16 = -44 at 40 bits and -3884 at 128 bits; all eight rights at 128
// bits give -4. The 40-bit level ignores the last four rights, and high-resolution printing counts
// only together with printing.
std::int32_t TkvPDFEncryption::PermissionValue() const {
  const bool full = FLevel == TkvPDFEncryptionLevel::el128bit;
  std::int32_t value = full ? -3904 : -64;
  const auto has = [this](Type t) { return FUserPermissions.Contains(t); };
  if (has(Type::AllowPrint)) value += 4;
  if (has(Type::AllowModify)) value += 8;
  if (has(Type::AllowCopy)) value += 16;
  if (has(Type::AllowAnnotation)) value += 32;
  if (full) {
    if (has(Type::AllowFormFill)) value += 256;
    if (has(Type::AllowAccessibility)) value += 512;
    if (has(Type::AllowDocAssembly)) value += 1024;
    if (has(Type::AllowHighResPrint) && has(Type::AllowPrint)) value += 2048;
  }
  return value;
}

// The object's key is the MD5 of the file key plus three low bytes of the object number and two of
// the generation, cut to 10 bytes at 40 bits and 16 at 128 bits. Object 10, generation 0 appends
// 0A 00 00 00 00. Each call starts the key stream afresh, so an object's data must be passed
// whole, not in pieces.
void TkvPDFEncryption::EncryptBuffer(const void* ASrc, void* ADest, std::size_t ADataSize, int AObjNo,
                                     int AGenNo) const {
  const auto n = static_cast<std::size_t>(EncryptionKeyLength(FLevel));
  std::array<std::uint8_t, 21> material{};
  std::copy_n(FFileKey.begin(), n, material.begin());
  const auto o = static_cast<std::uint32_t>(AObjNo);
  const auto g = static_cast<std::uint32_t>(AGenNo);
  material[n] = static_cast<std::uint8_t>(o);
  material[n + 1] = static_cast<std::uint8_t>(o >> 8);
  material[n + 2] = static_cast<std::uint8_t>(o >> 16);
  material[n + 3] = static_cast<std::uint8_t>(g);
  material[n + 4] = static_cast<std::uint8_t>(g >> 8);
  TMd5Digest objectKey = Md5(material.data(), n + 5);
  TRc4(objectKey.data(), std::min<std::size_t>(n + 5, 16))
      .Apply(static_cast<const std::uint8_t*>(ASrc), static_cast<std::uint8_t*>(ADest), ADataSize);
  Wipe(material);
  Wipe(objectKey);
}

void TkvPDFEncryption::EncryptStream(TMemoryStream& AStream, std::int64_t ADataSize, int AObjNo,
                                     int AGenNo) const {
  // The negative check must come before the cast below, which would turn -1 into a huge size.
  if (ADataSize < 0 || ADataSize > AStream.Size())
    throw EStreamError("Stream to encrypt holds fewer bytes than requested");
  EncryptBuffer(AStream.Memory(), AStream.Memory(), static_cast<std::size_t>(ADataSize), AObjNo, AGenNo);
}

}  // namespace seitenwerk
