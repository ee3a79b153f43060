#pragma once
// Exception classes shared by every layer. Messages are fixed texts that callers and users see;
// the engine-facing classes default to their standard message.

#include <exception>
#include <string>

namespace seitenwerk {

class Exception : public std::exception {
public:
  explicit Exception(std::string message) : FMessage(std::move(message)) {}
  const std::string& Message() const noexcept { return FMessage; }
  const char* what() const noexcept override { return FMessage.c_str(); }

private:
  std::string FMessage;
};

// Declares an exception class with a base and, optionally, a default message.
#define SW_DECLARE_EXCEPTION(Name, Base)                                 \
  class Name : public Base {                                             \
  public:                                                                \
    using Base::Base;                                                    \
  };
#define SW_DECLARE_EXCEPTION_WITH_MESSAGE(Name, Base, Text)              \
  class Name : public Base {                                             \
  public:                                                                \
    using Base::Base;                                                    \
    static constexpr const char* DefaultMessage = Text;                  \
    Name() : Base(DefaultMessage) {}                                     \
  };

// Streams and files.
SW_DECLARE_EXCEPTION(EStreamError, Exception)
SW_DECLARE_EXCEPTION(EReadError, EStreamError)
SW_DECLARE_EXCEPTION(EWriteError, EStreamError)
SW_DECLARE_EXCEPTION(EFOpenError, EStreamError)
SW_DECLARE_EXCEPTION(EFCreateError, EStreamError)
// Lists and conversions.
SW_DECLARE_EXCEPTION(EListError, Exception)
SW_DECLARE_EXCEPTION(EStringListError, Exception)
SW_DECLARE_EXCEPTION(EConvertError, Exception)
// Pictures and metafiles.
SW_DECLARE_EXCEPTION(EInvalidGraphic, Exception)
SW_DECLARE_EXCEPTION(EInvalidGraphicOperation, Exception)
SW_DECLARE_EXCEPTION(EMetafileError, EInvalidGraphic)

// The document engine's errors.
SW_DECLARE_EXCEPTION_WITH_MESSAGE(EFileCreateError, Exception,
  "File could not be created!\r\n\r\nPossible cause: It could be in use by some other application")
SW_DECLARE_EXCEPTION_WITH_MESSAGE(EInvalidPageNumber, Exception, "Invalid Page Number")
SW_DECLARE_EXCEPTION_WITH_MESSAGE(EInvalidEngineState, Exception, "Not a valid Engine State identifier")
SW_DECLARE_EXCEPTION_WITH_MESSAGE(EUnsupportedGraphics, Exception, "Unknown Graphics format")
SW_DECLARE_EXCEPTION(EImageExceptions, Exception)
SW_DECLARE_EXCEPTION_WITH_MESSAGE(ExInvalidImageFormat, EImageExceptions, "Invalid Image Format")
// zlib failures carry zlib's own message.
SW_DECLARE_EXCEPTION(EZCompressionError, Exception)

#undef SW_DECLARE_EXCEPTION
#undef SW_DECLARE_EXCEPTION_WITH_MESSAGE

}  // namespace seitenwerk
