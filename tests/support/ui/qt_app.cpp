// Font lookups of the widgets keep fontconfig's caches for the life of the process; the leak
// checker is told that these are not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
