// The converter window as a program of its own, so that the command line never loads Qt.
// seitenwerk without arguments starts it.
#include <QApplication>

#include "app/OutputFiles.h"
#include "app/window/Unit1.h"

using namespace seitenwerk;

int main(int argc, char** argv) {
  InstallOutputCleanupOnSignals();
  QApplication application(argc, argv);
  TForm1 form1;
  form1.show();
  return application.exec();
}
