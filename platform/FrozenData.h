#pragma once
// Data the timing depends on that a runner process makes read-only before it
// serves the first request: the counter the timed loop calls, the selected
// routine, the drift reference. Each such variable starts a page of its own
// in one section; charpos links that section page-aligned and padded to
// whole pages (runner/FrozenPages.ld), so that freezing it freezes nothing
// else. In the tool's own process, and in programs linked without the
// script, the variables are ordinary data.
#define CHARPOS_FROZEN __attribute__((section("charpos_frozen"), aligned(4096)))
