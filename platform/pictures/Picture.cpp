/*
 * Loads, holds and saves one graphic whose class follows from the file's extension. Loading works
 * on a separate graphic that replaces the held one only once it has decoded, and the typed
 * accessors look at the held one through dynamic_cast.
 */
#include "platform/pictures/Picture.h"

#include <filesystem>

#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "platform/imaging/Bitmap.h"
#include "platform/imaging/JpegImage.h"
#include "platform/pictures/Metafile.h"

namespace seitenwerk {

namespace {

// Keeps the dot and lowers ASCII letters only, whatever the locale: "Photo.JPG" gives ".jpg". A
// name that is just ".bmp" has no extension and gives an empty string.
std::string LowerExtension(const std::string& fileName) {
  std::string ext = std::filesystem::path(fileName).extension().string();
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

std::unique_ptr<TGraphic> GraphicFor(const std::string& fileName) {
  const std::string ext = LowerExtension(fileName);
  if (ext == ".bmp") return std::make_unique<TBitmap>();
  if (ext == ".jpg" || ext == ".jpeg") return std::make_unique<TJPEGImage>();
  if (ext == ".emf" || ext == ".wmf") return std::make_unique<TMetafile>();
  throw EInvalidGraphic(fileName + ": unknown picture file extension (" +
                        (ext.empty() ? std::string("none") : std::filesystem::path(fileName).extension().string()) +
                        ")");
}

}  // namespace

void TPicture::LoadFromFile(const std::string& fileName) {
  std::unique_ptr<TGraphic> graphic = GraphicFor(fileName);
  try {
    graphic->LoadFromFile(fileName);
    // Forces the pixels to be decoded inside the try block, so that a damaged scan is reported
    // with the file name too.
    if (auto* jpeg = dynamic_cast<TJPEGImage*>(graphic.get())) jpeg->CheckPixels();
  } catch (const EInvalidGraphic& e) {
    throw EInvalidGraphic(fileName + ": " + e.Message());
  }
  FGraphic = std::move(graphic);
}

void TPicture::CheckFile(const std::string& fileName) {
  // Called for its exception alone; the graphic it creates is dropped.
  GraphicFor(fileName);
  const TFileStream probe(fileName, TFileMode::fmOpenRead);
}

void TPicture::SaveToFile(const std::string& fileName) const {
  if (!FGraphic) throw EInvalidGraphicOperation("An empty picture cannot be saved");
  FGraphic->SaveToFile(fileName);
}

void TPicture::SetGraphic(const TGraphic* graphic) {
  // Setting the held graphic again keeps it, so pointers already handed out stay valid.
  if (graphic == FGraphic.get()) return;
  FGraphic = graphic ? graphic->Clone() : nullptr;
}

TBitmap* TPicture::Bitmap() const { return dynamic_cast<TBitmap*>(FGraphic.get()); }
TJPEGImage* TPicture::JPEGImage() const { return dynamic_cast<TJPEGImage*>(FGraphic.get()); }
TMetafile* TPicture::Metafile() const { return dynamic_cast<TMetafile*>(FGraphic.get()); }

}  // namespace seitenwerk
