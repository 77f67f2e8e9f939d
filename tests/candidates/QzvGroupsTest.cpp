/*
 * Sweeps the first and last of one group's four copies for results, reads and registers.
 */
#include <gtest/gtest.h>

#include "tests/support/CandidateGroups.h"
#include "tests/support/CandidateHarness.h"

TEST(QzvHll1, AgreesWithReferenceAndKeepsItsReads) {
  const CandidateGroup& g = GroupNamed("CharPos_QZV_Hll_1");
  for (int copy : {0, 3}) {
    ExpectAgreesWithReference(g.Copies[copy], g.Name);
    // The read limit comes from the group's row, not from here.
    ExpectReadsStayInside(g.Copies[copy], g.Name, g.ReadAllowance);
    ExpectKeepsRegisterContract(g.Copies[copy], g.Name);
  }
}
