/* A 32-bit shared object that exports functions, none of them a candidate. */
__attribute__((visibility("default"))) int Helper(int x) { return x + 1; }
__attribute__((visibility("default"))) int charpos_lowercase(int x) { return x - 1; }
