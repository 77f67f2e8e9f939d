/*
 * The InRunner flag alone picks both places, so a row's timing and validation go to the same side.
 */
#include "app/RowPlace.h"

#include "runner/RunnerRows.h"

RowPlace PlaceOf(const RowUnderTest& row) {
  if (row.InRunner) return {RunnerRowPlace(), RunnerRowPlace()};
  return {InProcessTiming(), InProcessValidation()};
}
