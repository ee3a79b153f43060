#pragma once
// The common base of pictures that can be loaded, saved, copied and measured: bitmaps, JPEG
// images and metafiles.

#include <memory>
#include <string>

class TStream;

class TGraphic {
public:
  virtual ~TGraphic() = default;
  // Size in pixels.
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual bool Empty() const = 0;
  // Raise EInvalidGraphic (or a subclass) when the data does not decode.
  virtual void LoadFromStream(TStream& stream) = 0;
  virtual void SaveToStream(TStream& stream) const = 0;
  // A deep copy of the same class.
  virtual std::unique_ptr<TGraphic> Clone() const = 0;

  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;

  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool value) { FTransparent = value; }

protected:
  TGraphic() = default;
  TGraphic(const TGraphic&) = default;
  TGraphic& operator=(const TGraphic&) = default;

private:
  bool FTransparent = false;
};
