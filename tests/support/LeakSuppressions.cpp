// fontconfig keeps the configuration it parses and the patterns of cairo's font-face cache until
// the process ends; neither library frees them at exit. LeakSanitizer asks every test binary for
// these suppressions itself, so a suite run by hand reports the same as the test script.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
