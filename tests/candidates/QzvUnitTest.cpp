/*
 * Runs the shared sweeps directly on two entry points, without the group table.
 */
#include <gtest/gtest.h>

#include "candidates/CharPosQZVUnit.h"
#include "tests/support/CandidateHarness.h"

TEST(QzvHll1, AgreesWithReferenceAndKeepsItsReads) {
  for (CharPosFunction f : {CharPos_QZV_Hll_1_a, CharPos_QZV_Hll_1_d}) {
    ExpectAgreesWithReference(f, "CharPos_QZV_Hll_1");
    // With no group row here, the allowance is a literal.
    ExpectReadsStayInside(f, "CharPos_QZV_Hll_1", -1);
    ExpectKeepsRegisterContract(f, "CharPos_QZV_Hll_1");
  }
}
