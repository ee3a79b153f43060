#pragma once
// The holder of one picture: loads a file into the graphic class its extension names and hands
// the graphic out.

#include <memory>
#include <string>

#include "platform/imaging/Graphic.h"

namespace seitenwerk {

class TBitmap;
class TJPEGImage;
class TMetafile;

class TPicture {
public:
  TPicture() = default;
  TPicture(const TPicture& other) { Assign(other); }
  TPicture& operator=(const TPicture& other) {
    Assign(other);
    return *this;
  }

  // Chooses the class by the extension, in any case: .bmp a bitmap, .jpg and .jpeg a JPEG image,
  // .emf and .wmf a metafile. Raises EInvalidGraphic for other extensions and for content that
  // does not decode (every scan of a JPEG picture is read here, so a damaged scan fails now); the message
  // names the file. On failure the picture keeps what it held.
  void LoadFromFile(const std::string& fileName);
  // Raises what LoadFromFile raises for a name it cannot load at all, without decoding: an unknown
  // extension (EInvalidGraphic) or a name that is not a readable regular file (EFOpenError).
  static void CheckFile(const std::string& fileName);
  // Raises EInvalidGraphicOperation when the picture is empty.
  void SaveToFile(const std::string& fileName) const;

  // The graphic, or null when the picture is empty.
  TGraphic* Graphic() const { return FGraphic.get(); }
  // Holds a copy of the graphic; null empties the picture.
  void SetGraphic(const TGraphic* graphic);
  // The graphic as its class, or null when it is of another class.
  TBitmap* Bitmap() const;
  TJPEGImage* JPEGImage() const;
  TMetafile* Metafile() const;

  // Size of the graphic in pixels; 0 when empty.
  int Width() const { return FGraphic ? FGraphic->Width() : 0; }
  int Height() const { return FGraphic ? FGraphic->Height() : 0; }

  void Assign(const TPicture& source) { SetGraphic(source.Graphic()); }

private:
  std::unique_ptr<TGraphic> FGraphic;
};

}  // namespace seitenwerk
