// Linked into the checked (sanitizer) build only. SDL loads the GL, EGL and X
// libraries with dlopen and unloads them when video stops, before the process
// exits; LeakSanitizer then finds what those libraries never freed but can no
// longer say which library it was ("<unknown module>"), so the system-library
// suppressions in lsan.supp cannot match and every windowed run fails. Keeping
// every loaded library until exit names them again. Nothing in the game relies
// on a library going away.
extern "C" int dlclose(void*) { return 0; }
