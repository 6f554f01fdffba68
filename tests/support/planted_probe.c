// A DLL that the tests plant in a folder, to see whether a search finds it.
int tovak_planted_probe(void) { return 7; }
