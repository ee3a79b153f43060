// An encrypted one-page document (128-bit RC4) that opens with the user password "grün" and the
// owner password "Schlüssel"; printing is allowed, copying is not.
//   encrypted OUTPUT.pdf
#include <cstdio>
#include <exception>

#include <seitenwerk/seitenwerk.h>

using namespace seitenwerk;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.pdf\n", argv[0]);
    return 2;
  }
  try {
    TkvPDFEngine engine;
    engine.Preferences().SetShowSetupDialog(false);
    engine.Preferences().SetOpenAfterCreate(false);
    engine.SetMeasurementUnit(TkvUnitType::muMM);

    TkvPDFEncryptionSettings& encryption = engine.Encryption();
    encryption.SetEnabled(true);
    encryption.SetLevel(TkvPDFEncryptionLevel::el128bit);
    // Unicode passwords become the bytes readers derive from what their users type.
    encryption.SetUserPasswordText(u"grün");
    encryption.SetOwnerPasswordText(u"Schlüssel");
    encryption.SetUserPermissions({TkvUserPermissionsType::AllowPrint, TkvUserPermissionsType::AllowHighResPrint});

    engine.SetFileName(argv[1]);
    engine.BeginDoc();
    engine.Brush().SetColor(clSilver);
    engine.Rectangle(20, 20, 120, 80, true);
    engine.EndDoc();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
