#pragma once
// Why a row failed, as the export keeps it (report/Export.h): the fields a
// script reads one by one and the whole reason in words, for a failed
// validation and for a wrong result on the benchmark strings.
#include "report/Export.h"
#include "validation/ValidationVerdict.h"

ExportFailure ExportFailureOf(const ValidationVerdict& verdict);
ExportFailure ExportFailureOf(const ProbeMismatch& mismatch);
