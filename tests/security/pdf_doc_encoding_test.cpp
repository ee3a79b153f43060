/*
 * Checks the conversion of UTF-16 text to PDFDocEncoding, one byte per character. Characters that
 * have a byte are compared with it, and those without must raise EConvertError with a message
 * naming the code point. The last test reaches the same conversion through the password setters of
 * the encryption settings.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/base/Exceptions.h"
#include "security/PdfDocEncoding.h"
#include "security/kvPDFCrypt3.h"

namespace seitenwerk {

namespace {

TEST(PdfDocEncodingTest, LatinTextKeepsItsBytesAndTheSignsTakeTheirOwnCodes) {
  // The literal is split after \xDF because a hex escape takes every hex digit that follows, and
  // the "e" of "Straße" would become part of it.
  const struct {
    WideString Text;
    std::string Bytes;
  } cases[] = {
      {u"", ""},
      {u"geheim 42", "geheim 42"},
      {u"grün Straße ÿ", "gr\xFCn Stra\xDF" "e \xFF"},
      {u"\t\n\r", "\t\n\r"},
      {u"€", "\xA0"},
      {u"˘ˇˆ˙˝˛˚˜", "\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F"},
      {u"•†‡…—–ƒ⁄‹›−‰„“”‘’‚™ﬁﬂŁŒŠŸŽıłœšž", "\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F"
                                          "\x90\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9D\x9E"},
      {u"¡¬®", "\xA1\xAC\xAE"},
  };
  for (const auto& c : cases) EXPECT_EQ(WideToPdfDocEncoding(c.Text), c.Bytes);
}

TEST(PdfDocEncodingTest, CharactersWithoutAByteAreNamed) {
  // The last character is a surrogate pair in UTF-16; the message must name the joined code point
  // U+1F600 and not one of its halves.
  const struct {
    WideString Text;
    std::string Message;
  } cases[] = {
      {u"ab\u4E00", "The character U+4E00 has no byte in PDFDocEncoding"},
      // Codes the encoding leaves undefined, although Latin-1 or ASCII has them.
      {u"\u00AD", "The character U+00AD has no byte in PDFDocEncoding"},
      {u"\u0080", "The character U+0080 has no byte in PDFDocEncoding"},
      {u"\u007F", "The character U+007F has no byte in PDFDocEncoding"},
      {u"\u0001", "The character U+0001 has no byte in PDFDocEncoding"},
      {u"x\U0001F600", "The character U+1F600 has no byte in PDFDocEncoding"},
  };
  for (const auto& c : cases) {
    try {
      WideToPdfDocEncoding(c.Text);
      // Reached only if the conversion did not throw.
      ADD_FAILURE() << c.Message;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
  }
}

TEST(PdfDocEncodingTest, PasswordTextSettersStoreTheEncodedBytesOrKeepTheOldOnes) {
  TkvPDFEncryptionSettings settings;
  settings.SetUserPasswordText(u"grün");
  settings.SetOwnerPasswordText(u"Schlüssel€");
  EXPECT_EQ(settings.UserPassword(), "gr\xFCn");
  EXPECT_EQ(settings.OwnerPassword(), "Schl\xFCssel\xA0");
  // A refused text must leave the stored password as it was, so the conversion has to succeed
  // before anything is replaced.
  EXPECT_THROW(settings.SetUserPasswordText(u"密码"), EConvertError);
  EXPECT_EQ(settings.UserPassword(), "gr\xFCn");
}

}  // namespace

}  // namespace seitenwerk
