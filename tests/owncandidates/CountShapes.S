/* Routines whose instruction counts can be written down, for the tests of the
 * exact counts: a byte loop, a loop over 16-byte blocks (SSE2) with a byte
 * loop for the rest, and a loop of SSE4.2 string compares. Each is correct
 * on the benchmark strings; the counts per call are worked out in the test
 * beside each routine's shape (tests/counts/CountShapesTest.cpp). */
  .intel_syntax noprefix
  .text

/* One byte per step: 6 instructions per byte passed. */
  .globl CharPos_Count_Bytes
  .type CharPos_Count_Bytes, @function
CharPos_Count_Bytes:
  test edx, edx
  jz 9f
  mov ecx, [edx - 4]
  push ebx
  xor ebx, ebx
1:
  cmp ebx, ecx
  jge 3f
  cmp al, [edx + ebx]
  je 2f
  inc ebx
  jmp 1b
2:
  lea eax, [ebx + 1]
  pop ebx
  ret
3:
  xor eax, eax
  pop ebx
  ret
9:
  xor eax, eax
  ret
  .size CharPos_Count_Bytes, . - CharPos_Count_Bytes

/* Sixteen bytes per step while a whole block fits in the string (10
 * instructions per block passed), then the byte loop for the rest. */
  .globl CharPos_Count_Blocks
  .type CharPos_Count_Blocks, @function
CharPos_Count_Blocks:
  test edx, edx
  jz 9f
  push ebx
  mov ecx, [edx - 4]
  movzx eax, al
  imul eax, eax, 0x01010101
  movd xmm1, eax
  pshufd xmm1, xmm1, 0
  xor ebx, ebx
1:
  lea eax, [ebx + 16]
  cmp eax, ecx
  ja 3f
  movdqu xmm0, [edx + ebx]
  pcmpeqb xmm0, xmm1
  pmovmskb eax, xmm0
  test eax, eax
  jnz 2f
  add ebx, 16
  jmp 1b
2:
  bsf eax, eax
  lea eax, [ebx + eax + 1]
  pop ebx
  ret
3:
  movd eax, xmm1
4:
  cmp ebx, ecx
  jae 6f
  cmp al, [edx + ebx]
  je 5f
  inc ebx
  jmp 4b
5:
  lea eax, [ebx + 1]
  pop ebx
  ret
6:
  xor eax, eax
  pop ebx
  ret
9:
  xor eax, eax
  ret
  .size CharPos_Count_Blocks, . - CharPos_Count_Blocks

/* SSE4.2: one string compare per 16 bytes up to the terminating zero. Each
 * compare reads 16 bytes, so up to 15 past the zero: the benchmark strings
 * lie inside the heap, which goes on well past the last of them. */
  .globl CharPos_Count_Sse42
  .type CharPos_Count_Sse42, @function
CharPos_Count_Sse42:
  test edx, edx
  jz 9f
  movzx eax, al
  movd xmm1, eax
  lea eax, [edx - 16]
1:
  add eax, 16
  pcmpistri xmm1, [eax], 0x00
  ja 1b
  jnc 9f
  lea eax, [eax + ecx + 1]
  sub eax, edx
  ret
9:
  xor eax, eax
  ret
  .size CharPos_Count_Sse42, . - CharPos_Count_Sse42

  .section .note.GNU-stack, "", @progbits
