#pragma once
// The candidate table lives with the candidates now; this name is kept only
// until the last include of it (the registry's own test) moves over.
#include "candidates/CandidateRegistry.h"
