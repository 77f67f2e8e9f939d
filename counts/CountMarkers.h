/* The three instructions that tell the counting plugin what the counted
 * program is doing: a long no-op, `nop dword ptr [eax + eax + TAG]` (0F 1F 84
 * 00, then the 32-bit TAG), whose tag says which. No compiler emits such a
 * displacement in a no-op, so the plugin can tell them from the routine's
 * own instructions by their bytes alone; the processor and the emulator run
 * them as no-ops. Plain defines: read by C, C++ and the assembler. */
#ifndef CHARPOS_COUNT_MARKERS_H
#define CHARPOS_COUNT_MARKERS_H

/* Right before the call of the routine: counting starts from zero. */
#define COUNT_MARK_START_TAG 0x53435043 /* "CPCS" */
/* Right after it returns: the counts since the start are one call's. */
#define COUNT_MARK_STOP_TAG 0x45435043 /* "CPCE" */
/* After each row, whether its calls all returned or not. */
#define COUNT_MARK_ROW_TAG 0x52435043 /* "CPCR" */

/* The marker's bytes before its tag. */
#define COUNT_MARK_OPCODE_0 0x0f
#define COUNT_MARK_OPCODE_1 0x1f
#define COUNT_MARK_OPCODE_2 0x84
#define COUNT_MARK_OPCODE_3 0x00
#define COUNT_MARK_SIZE 8

#endif
