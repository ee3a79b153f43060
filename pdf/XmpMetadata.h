#pragma once
// Custom document metadata: entries of the standard XMP schemas, written as one XMP packet.

#include <memory>
#include <string>
#include <vector>

#include "platform/base/Unicode.h"

namespace seitenwerk {

enum class TkvCustomDocInfoSchema {
  schAdobePDF,
  schBasic,
  schDublinCore,
  schJobTicket,
  schRightsManagement,
  schPagedText
};

// One property of a schema: <prefix:Name>Value</prefix:Name>.
class TkvPDFCustomDocInfo {
public:
  TkvCustomDocInfoSchema Schema() const { return FSchema; }
  void SetSchema(TkvCustomDocInfoSchema value) { FSchema = value; }
  const WideString& Name() const { return FName; }
  void SetName(const WideString& value) { FName = value; }
  const WideString& Value() const { return FValue; }
  void SetValue(const WideString& value) { FValue = value; }

private:
  TkvCustomDocInfoSchema FSchema = TkvCustomDocInfoSchema::schAdobePDF;
  WideString FName;
  WideString FValue;
};

// The namespace prefix and URI of a schema.
const char* XmpSchemaPrefix(TkvCustomDocInfoSchema schema);
const char* XmpSchemaNamespace(TkvCustomDocInfoSchema schema);

// The XMP packet (UTF-8) with one rdf:Description per entry, in the given order. Values are
// escaped as XML character data.
std::string XmpPacket(const std::vector<std::unique_ptr<TkvPDFCustomDocInfo>>& entries);

}  // namespace seitenwerk
