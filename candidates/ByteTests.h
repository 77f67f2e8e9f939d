#pragma once
// Unrolled single-byte tests for the block-loop candidates. Every test
// compares one byte with the local `chr` and returns the 1-based position of
// that byte on a match, so a block or a tail is a straight run of compares and
// branches: no loop counter, no index arithmetic beyond the constant offsets.

// The byte at q[k], at position qpos + k + 1 (qpos = q - p).
#define CHARPOS_TEST_AT(q, qpos, k) \
  if ((q)[k] == chr) return (qpos) + (k) + 1

// Sixteen consecutive bytes q[0] .. q[15], in ascending order.
#define CHARPOS_BLOCK16(q, qpos)                                                        \
  CHARPOS_TEST_AT(q, qpos, 0); CHARPOS_TEST_AT(q, qpos, 1); CHARPOS_TEST_AT(q, qpos, 2);    \
  CHARPOS_TEST_AT(q, qpos, 3); CHARPOS_TEST_AT(q, qpos, 4); CHARPOS_TEST_AT(q, qpos, 5);    \
  CHARPOS_TEST_AT(q, qpos, 6); CHARPOS_TEST_AT(q, qpos, 7); CHARPOS_TEST_AT(q, qpos, 8);    \
  CHARPOS_TEST_AT(q, qpos, 9); CHARPOS_TEST_AT(q, qpos, 10); CHARPOS_TEST_AT(q, qpos, 11);  \
  CHARPOS_TEST_AT(q, qpos, 12); CHARPOS_TEST_AT(q, qpos, 13); CHARPOS_TEST_AT(q, qpos, 14); \
  CHARPOS_TEST_AT(q, qpos, 15)

// One entry of a fall-through tail: with j characters left, test the byte at
// end - j (position len - j + 1) and go on with the next one.
#define CHARPOS_TAIL_CASE(j)                         \
  case j:                                            \
    if (end[-(j)] == chr) return len - (j) + 1;      \
    [[fallthrough]]

// The tail entered with more characters left than the switch has cases for:
// the same test, for the largest count j the tail can be left with.
#define CHARPOS_TAIL_DEFAULT(j)                      \
  default:                                           \
    if (end[-(j)] == chr) return len - (j) + 1;      \
    [[fallthrough]]

// Tail cases for 14 .. 1 characters left; the last one falls into `case 0`.
#define CHARPOS_TAIL_CASES_14_TO_1                                                                \
  CHARPOS_TAIL_CASE(14); CHARPOS_TAIL_CASE(13); CHARPOS_TAIL_CASE(12); CHARPOS_TAIL_CASE(11);    \
  CHARPOS_TAIL_CASE(10); CHARPOS_TAIL_CASE(9); CHARPOS_TAIL_CASE(8); CHARPOS_TAIL_CASE(7);       \
  CHARPOS_TAIL_CASE(6); CHARPOS_TAIL_CASE(5); CHARPOS_TAIL_CASE(4); CHARPOS_TAIL_CASE(3);        \
  CHARPOS_TAIL_CASE(2); CHARPOS_TAIL_CASE(1)

#define CHARPOS_TAIL_CASES_15_TO_1 \
  CHARPOS_TAIL_CASE(15);           \
  CHARPOS_TAIL_CASES_14_TO_1

#define CHARPOS_TAIL_CASES_30_TO_1                                                                \
  CHARPOS_TAIL_CASE(30); CHARPOS_TAIL_CASE(29); CHARPOS_TAIL_CASE(28); CHARPOS_TAIL_CASE(27);    \
  CHARPOS_TAIL_CASE(26); CHARPOS_TAIL_CASE(25); CHARPOS_TAIL_CASE(24); CHARPOS_TAIL_CASE(23);    \
  CHARPOS_TAIL_CASE(22); CHARPOS_TAIL_CASE(21); CHARPOS_TAIL_CASE(20); CHARPOS_TAIL_CASE(19);    \
  CHARPOS_TAIL_CASE(18); CHARPOS_TAIL_CASE(17); CHARPOS_TAIL_CASE(16);                           \
  CHARPOS_TAIL_CASES_15_TO_1
