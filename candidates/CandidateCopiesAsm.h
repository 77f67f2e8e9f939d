/* Four copies of one assembly routine at fixed entry offsets modulo 16.
 * Include from a .S file (intel syntax). Usage:
 *   .macro BODY_mygroup ... .endm
 *   CHARPOS_ASM_COPY CharPos_X_IA32_1_a, 4, BODY_mygroup
 * Each copy starts on a 16-byte boundary followed by `offset` no-op bytes, so
 * its entry lies at `offset` modulo 16; the body macro is expanded once per
 * copy, so all four are the same machine code. */
#ifndef CHARPOS_CANDIDATE_COPIES_ASM_H
#define CHARPOS_CANDIDATE_COPIES_ASM_H

#include "platform/AsmMacros.h"

.macro CHARPOS_ASM_COPY name, offset, body
  ASM_ROUTINE_BEGIN \name, \offset
  \body
  ASM_ROUTINE_END \name
.endm

#endif
