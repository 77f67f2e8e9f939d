#pragma once
// The standings as one self-contained HTML page: no script, style sheet,
// font or picture from elsewhere, so that it opens from a file anywhere.
// The content is static HTML and inline SVG; the one inline script only
// checks the page (one bar per candidate in every chart, no text wider than
// its cell or chart) and writes its finding into the element "page-check".
#include <string>

#include "standings/Standings.h"

std::string StandingsPage(const Standings& standings);
