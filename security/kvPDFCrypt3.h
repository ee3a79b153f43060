#pragma once
// The standard PDF security handler, revisions 2 (40-bit RC4) and 3 (128-bit RC4): owner and user
// entries, permission value, file key, and per-object encryption of strings and streams.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/base/Set.h"
#include "platform/base/Streams.h"
#include "security/PdfDocEncoding.h"

namespace seitenwerk {

enum class TkvPDFEncryptionLevel { el40bit, el128bit };

// Key length in bytes: 5 for 40 bits, 16 for 128 bits.
int EncryptionKeyLength(TkvPDFEncryptionLevel level);

// In this order, so that the set's bits are 1, 2, 4, ..., 128.
enum class TkvUserPermissionsType {
  AllowCopy,
  AllowModify,
  AllowPrint,
  AllowAnnotation,
  AllowFormFill,
  AllowAccessibility,
  AllowDocAssembly,
  AllowHighResPrint
};
using TkvUserPermissions = TSet<TkvUserPermissionsType>;

// Every permission: the default.
TkvUserPermissions AllUserPermissions();

// What the user sets: whether and how documents are encrypted. Passwords are byte strings; the
// text setters encode a Unicode password as PDFDocEncoding, the bytes readers derive from what
// their users type, and raise EConvertError for a character without such a byte.
class TkvPDFEncryptionSettings {
public:
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value) { FEnabled = value; }
  TkvPDFEncryptionLevel Level() const { return FLevel; }
  void SetLevel(TkvPDFEncryptionLevel value) { FLevel = value; }
  const std::string& OwnerPassword() const { return FOwnerPassword; }
  void SetOwnerPassword(const std::string& value) { FOwnerPassword = value; }
  void SetOwnerPasswordText(const WideString& value) { FOwnerPassword = WideToPdfDocEncoding(value); }
  const std::string& UserPassword() const { return FUserPassword; }
  void SetUserPassword(const std::string& value) { FUserPassword = value; }
  void SetUserPasswordText(const WideString& value) { FUserPassword = WideToPdfDocEncoding(value); }
  TkvUserPermissions UserPermissions() const { return FUserPermissions; }
  void SetUserPermissions(TkvUserPermissions value) { FUserPermissions = value; }
  void Assign(const TkvPDFEncryptionSettings& source) { *this = source; }

private:
  bool FEnabled = false;
  TkvPDFEncryptionLevel FLevel = TkvPDFEncryptionLevel::el128bit;
  std::string FOwnerPassword;
  std::string FUserPassword;
  TkvUserPermissions FUserPermissions = AllUserPermissions();
};

// The values a handler has computed for one document.
class TkvBasePDFCrypt {
public:
  virtual ~TkvBasePDFCrypt();

  TkvPDFEncryptionLevel Level() const { return FLevel; }
  // The file identifier (16 bytes), the O and U entries (32 bytes each).
  std::string FileID() const { return Bytes(FFileID); }
  std::string OwnerKey() const { return Bytes(FOwnerKey); }
  std::string UserKey() const { return Bytes(FUserKey); }
  // 16 bytes, of which the first EncryptionKeyLength(Level()) are the file encryption key.
  std::string FileKey() const { return Bytes(FFileKey); }
  TkvUserPermissions UserPermissions() const { return FUserPermissions; }

protected:
  template <std::size_t N>
  static std::string Bytes(const std::array<std::uint8_t, N>& bytes) {
    return std::string(bytes.begin(), bytes.end());
  }

  TkvPDFEncryptionLevel FLevel = TkvPDFEncryptionLevel::el128bit;
  std::array<std::uint8_t, 16> FFileID{};
  std::array<std::uint8_t, 32> FOwnerKey{};
  std::array<std::uint8_t, 32> FUserKey{};
  std::array<std::uint8_t, 16> FFileKey{};
  TkvUserPermissions FUserPermissions = AllUserPermissions();
};

class TkvPDFEncryption : public TkvBasePDFCrypt {
public:
  // All keys are fixed here. AFileName and ACreationTime are the bytes the file identifier is
  // computed from.
  TkvPDFEncryption(const std::string& AFileName, const std::string& ACreationTime,
                   const TkvPDFEncryptionSettings& Settings);
  ~TkvPDFEncryption() override;
  TkvPDFEncryption(const TkvPDFEncryption&) = delete;
  TkvPDFEncryption& operator=(const TkvPDFEncryption&) = delete;

  // Encrypts the first ADataSize bytes of AStream in place with the key of object AObjNo,
  // generation AGenNo. Raises EStreamError when the stream holds fewer bytes.
  void EncryptStream(TMemoryStream& AStream, std::int64_t ADataSize, int AObjNo, int AGenNo) const;
  // The same from ASrc into ADest (which may be ASrc).
  void EncryptBuffer(const void* ASrc, void* ADest, std::size_t ADataSize, int AObjNo, int AGenNo) const;
  // The P entry of the encryption dictionary.
  std::int32_t PermissionValue() const;

private:
  void ComputeOwnerKey();
  void ComputeFileKey();
  void ComputeUserKey();

  std::string FOwnerPassword;
  std::string FUserPassword;
  std::array<std::uint8_t, 32> FOwnerPad{};
  std::array<std::uint8_t, 32> FUserPad{};
};

}  // namespace seitenwerk
