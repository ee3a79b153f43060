// fontconfig keeps the configuration it parses and the patterns of cairo's font-face cache until
// the process ends; neither library frees them at exit. LeakSanitizer asks the program (and every
// test binary, which links this file too) for these suppressions itself, so a sanitizer build
// reports only our own leaks, however it is started.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
