// fontconfig keeps what it looked up for the life of the process (a face name or a character asked
// for the first time adds to its caches): not a leak of ours. Linked into every fuzz target, so
// that a campaign that reaches text anywhere runs its whole time.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
