/* A shared object with a proper candidate whose load-time constructor goes
 * wrong the way FAULT says: 1 writes through a null pointer, 2 runs an
 * undefined instruction, 3 divides by zero, 4 calls abort. */
#include <stdint.h>
#include <stdlib.h>

__attribute__((constructor)) static void StartUp(void) {
#if FAULT == 1
  *(volatile int*)0 = 1;
#elif FAULT == 2
  __asm__ volatile("ud2");
#elif FAULT == 3
  __asm__ volatile("xorl %%ecx, %%ecx\n\tmovl $1, %%eax\n\tcltd\n\tidivl %%ecx" ::: "eax", "ecx", "edx");
#elif FAULT == 4
  abort();
#endif
}

__attribute__((visibility("default"), regparm(2))) int32_t CharPos_InitFault_1(uint32_t chr, const char* str) {
  (void)chr;
  (void)str;
  return 0;
}
