/* A DLL that takes refcheck.dll's name but exports none of its functions
 * (its one export has ordinal 100), so that the tests can show what
 * refcheck.exe does with a wrong or outdated library next to it. */
int NotRefcheck(void) { return 0; }
