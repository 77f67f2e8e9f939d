/*
 * Writes the standings as a single HTML page with its style sheet, charts and script inline, so it
 * needs no other file. The page is one string built from top to bottom: the overall table, then a
 * section per target with a bar chart, a table and, where points exist, a curve chart. Both charts
 * are plain SVG text whose positions are computed here from the rows and curves. The class names,
 * ids and attributes written into the markup are also what the style sheet and the closing script
 * select by, so they must change together.
 */
#include "report/StandingsPage.h"

#include <algorithm>
#include <cmath>

namespace {

// Escapes both kinds of quotes, so the result fits in attribute values such as aria-label as well
// as in text. Each character is looked at once, so the ampersands it inserts are not escaped
// again; UTF-8 bytes pass through unchanged.
std::string Html(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// For SVG coordinates. The '.' that FixedText guarantees matters here: in a points list a decimal
// comma would be read as a separator.
std::string N(double value) { return FixedText(value, 1); }

// Monospaced labels: their width is known without measuring them.
constexpr double CharWidth = 7.3;
// Used for both the width attribute and the viewBox, so one chart unit is one CSS pixel.
constexpr int ChartWidth = 960;

// As many colours as CurveChart's index c % 5 can reach; change both together.
const char* const CurveColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd"};

// Goes over the rows twice: first for the longest name and the largest figure, which fix the
// scale, then to draw one bar per row in rank order.
std::string BarChart(const TargetStandings& target) {
  size_t longest = 4;
  double largest = 0;
  for (const StandingsRow& row : target.Rows) {
    // size() counts bytes, so a name with multibyte characters reserves more room than it needs.
    longest = std::max(longest, row.Candidate.size());
    largest = std::max(largest, row.Figure);
  }
  // A longest name of 10 characters puts the bars at 10 * 7.3 + 12 = 85.
  const double left = longest * CharWidth + 12;
  // "1234567.89 (12.345×)" after the longest bar.
  const double valueRoom = 22 * CharWidth;
  // For bars starting at 85 this is 960 - 85 - 160.6 = 714.4. The floor of 100 keeps the bars
  // distinguishable when names are very long.
  const double barRoom = std::max(100.0, ChartWidth - left - valueRoom);
  const int rowHeight = 18;
  const int height = static_cast<int>(target.Rows.size()) * rowHeight + 8;
  std::string out = "<svg class=\"bars\" role=\"img\" width=\"" + std::to_string(ChartWidth) + "\" height=\"" +
                    std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(ChartWidth) + " " +
                    std::to_string(height) + "\" aria-label=\"figures of " + Html(target.Target) + ", best first\">\n";
  for (size_t r = 0; r < target.Rows.size(); ++r) {
    const StandingsRow& row = target.Rows[r];
    const double y = 4 + r * rowHeight;
    // Scaled to the slowest candidate, so the best has the shortest bar: 50 against a largest
    // figure of 200 gives a quarter of barRoom. The test avoids dividing by zero, and the minimum
    // of 1 keeps a tiny bar visible.
    const double width = largest > 0 ? std::max(1.0, row.Figure / largest * barRoom) : 1;
    out += "<text x=\"" + N(left - 8) + "\" y=\"" + N(y + 13) + "\" text-anchor=\"end\">" + Html(row.Candidate) +
           "</text>";
    // Rows are sorted by rank, so the first is the best. The best bar keeps the class "bar" too,
    // because the page's script counts rect.bar and expects one per candidate.
    out += "<rect class=\"bar" + std::string(r == 0 ? " best" : "") + "\" x=\"" + N(left) + "\" y=\"" + N(y + 2) +
           "\" width=\"" + N(width) + "\" height=\"" + std::to_string(rowHeight - 4) + "\"><title>" +
           Html(row.Candidate) + ": " + FixedText(row.Figure, 2) + "</title></rect>";
    out += "<text x=\"" + N(left + width + 6) + "\" y=\"" + N(y + 13) + "\">" + FixedText(row.Figure, 2) + " (" +
           FixedText(row.TimesBest, 3) + "&#215;)</text>\n";
  }
  return out + "</svg>\n";
}

// Returns an empty string when there is nothing to draw, which the caller takes as a sign to leave
// out the heading as well.
std::string CurveChart(const TargetStandings& target) {
  if (target.Curves.empty()) return {};
  size_t strings = 0;
  double largest = 0;
  for (const StandingsCurve& c : target.Curves) {
    strings = std::max(strings, c.Points.size());
    // Infinite and NaN points are passed over here, and again when drawing, so that one of them
    // cannot ruin the scale.
    for (double p : c.Points)
      if (std::isfinite(p)) largest = std::max(largest, p);
  }
  // Guards the divisions in x and y below, by strings - 1 and by largest.
  if (strings < 2 || largest <= 0) return {};
  const double left = 70, right = 20, top = 16, bottom = 40;
  // Room for one legend line of 18 per curve: five curves need 98, which makes the chart 16 + 260
  // + 40 + 98 = 414 high.
  const int legendHeight = static_cast<int>(target.Curves.size()) * 18 + 8;
  const double plotHeight = 260;
  const int height = static_cast<int>(top + plotHeight + bottom) + legendHeight;
  const double plotWidth = ChartWidth - left - right;
  // k counts from 0. With 255 strings, string 1 lies at 70 and string 255 at 70 + 870 = 940.
  const auto x = [&](size_t k) { return left + plotWidth * k / (strings - 1); };
  // SVG's y grows downwards, so 0 lies at the bottom, 276, and the largest figure at the top, 16.
  const auto y = [&](double v) { return top + plotHeight - plotHeight * v / largest; };
  std::string out = "<svg class=\"curves\" role=\"img\" width=\"" + std::to_string(ChartWidth) + "\" height=\"" +
                    std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(ChartWidth) + " " +
                    std::to_string(height) + "\" aria-label=\"per-string figures of the best five on " +
                    Html(target.Target) + "\">\n";
  // Axes, with the benchmark string (1 to 255) below and the figure on the left.
  out += "<line class=\"axis\" x1=\"" + N(left) + "\" y1=\"" + N(top + plotHeight) + "\" x2=\"" + N(left + plotWidth) +
         "\" y2=\"" + N(top + plotHeight) + "\"/>";
  out += "<line class=\"axis\" x1=\"" + N(left) + "\" y1=\"" + N(top) + "\" x2=\"" + N(left) + "\" y2=\"" +
         N(top + plotHeight) + "\"/>\n";
  for (size_t mark : {size_t(1), size_t(64), size_t(128), size_t(192), strings}) {
    // With 100 strings only 1, 64 and 100 are labelled; the last string closes the list.
    if (mark > strings) continue;
    out += "<text x=\"" + N(x(mark - 1)) + "\" y=\"" + N(top + plotHeight + 16) + "\" text-anchor=\"middle\">" +
           std::to_string(mark) + "</text>";
  }
  out += "<text x=\"" + N(left + plotWidth / 2) + "\" y=\"" + N(top + plotHeight + 32) +
         "\" text-anchor=\"middle\">benchmark string</text>\n";
  // A largest figure of 180 gives the labels 0, 90 and 180; one of 42 gives 0.0, 21.0 and 42.0.
  for (double fraction : {0.0, 0.5, 1.0})
    out += "<text x=\"" + N(left - 6) + "\" y=\"" + N(y(largest * fraction) + 4) + "\" text-anchor=\"end\">" +
           FixedText(largest * fraction, largest >= 100 ? 0 : 1) + "</text>";
  out += "\n";
  for (size_t c = 0; c < target.Curves.size(); ++c) {
    const StandingsCurve& curve = target.Curves[c];
    std::string points;
    // A point left out does not shift the others, since x is taken from k; the line runs straight
    // from its neighbour before to the one after.
    for (size_t k = 0; k < curve.Points.size(); ++k)
      if (std::isfinite(curve.Points[k])) {
        if (!points.empty()) points += ' ';
        points += N(x(k)) + "," + N(y(curve.Points[k]));
      }
    out += "<polyline class=\"curve\" fill=\"none\" stroke=\"" + std::string(CurveColours[c % 5]) +
           "\" stroke-width=\"1.5\" points=\"" + points + "\"><title>" + Html(curve.Candidate) + "</title></polyline>\n";
    // Legend lines start below the axis labels, at 16 + 260 + 40 + 4 = 320, and follow 18 apart.
    const double ly = top + plotHeight + bottom + 4 + c * 18;
    out += "<rect x=\"" + N(left) + "\" y=\"" + N(ly) + "\" width=\"14\" height=\"10\" fill=\"" + CurveColours[c % 5] +
           "\"/><text x=\"" + N(left + 20) + "\" y=\"" + N(ly + 10) + "\">" + Html(curve.Candidate) + "</text>\n";
  }
  return out + "</svg>\n";
}

// CharWidth depends on the 12px monospace set for the chart text here. The rule for rect.best must
// stay after the one for rect.bar: both match the best bar with equal specificity, so the later
// one wins.
const char* const Style = R"(
body { font: 14px/1.4 sans-serif; margin: 24px; color: #222; background: #fff; max-width: 1000px; }
h1 { font-size: 22px; margin: 0 0 8px; }
h2 { font-size: 18px; margin: 28px 0 6px; border-bottom: 1px solid #ccc; }
table { border-collapse: collapse; margin: 8px 0 16px; }
th, td { border: 1px solid #ccc; padding: 2px 8px; text-align: left; white-space: nowrap; }
td.n { text-align: right; font-variant-numeric: tabular-nums; }
tr:nth-child(even) td { background: #f5f7fa; }
svg { display: block; margin: 8px 0; }
svg text { font: 12px monospace; fill: #222; }
rect.bar { fill: #6b9bd1; }
rect.best { fill: #2a7a3b; }
line.axis { stroke: #555; }
ul.machines { margin: 4px 0; padding-left: 20px; font-size: 12px; overflow-wrap: anywhere; }
p.note { color: #555; }
#page-check { color: #888; font-size: 11px; }
summary { cursor: pointer; color: #245; margin: 4px 0 12px; }
)";

// Counts the bars of every chart against its candidates and looks for text
// that does not fit; the finding goes into #page-check for whoever looks.
const char* const Check = R"(
(function () {
  var problems = [];
  document.querySelectorAll('section.target').forEach(function (section) {
    var expected = Number(section.getAttribute('data-candidates'));
    var bars = section.querySelectorAll('svg.bars rect.bar').length;
    var rows = section.querySelectorAll('table tbody tr').length;
    if (bars !== expected) problems.push(section.id + ': ' + bars + ' bars for ' + expected + ' candidates');
    if (rows !== expected) problems.push(section.id + ': ' + rows + ' table rows for ' + expected + ' candidates');
  });
  // Closed parts are laid out only when open.
  var closed = Array.prototype.filter.call(document.querySelectorAll('details'), function (d) { return !d.open; });
  closed.forEach(function (d) { d.open = true; });
  document.querySelectorAll('td, th').forEach(function (cell) {
    if (cell.scrollWidth > cell.clientWidth) problems.push('cell "' + cell.textContent + '" overflows');
  });
  document.querySelectorAll('svg').forEach(function (svg) {
    var width = svg.viewBox.baseVal.width;
    svg.querySelectorAll('text').forEach(function (text) {
      var box = text.getBBox();
      if (box.x < 0 || box.x + box.width > width) problems.push('chart text "' + text.textContent + '" leaves its chart');
    });
  });
  if (document.body.scrollWidth > document.documentElement.clientWidth)
    problems.push('the page is wider than the window');
  closed.forEach(function (d) { d.open = false; });
  var check = document.getElementById('page-check');
  check.setAttribute('data-result', problems.length ? 'fail' : 'ok');
  check.textContent = problems.length ? 'page check: ' + problems.join('; ')
      : 'page check: ok, ' + document.querySelectorAll('section.target').length + ' targets';
})();
)";

}  // namespace

// Names and machine descriptions go through Html at every place they are written. Style and Check
// are added as they are, since entities are not decoded inside style and script elements; neither
// may therefore contain its own closing tag.
std::string StandingsPage(const Standings& s) {
  std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  out += "<meta name=\"viewport\" content=\"width=device-width\">\n<title>CharPos standings</title>\n<style>";
  out += Style;
  out += "</style>\n</head>\n<body>\n<h1>CharPos standings</h1>\n";
  size_t machines = 0;
  for (const TargetStandings& t : s.Targets) machines += t.Machines.size();
  out += "<p class=\"note\">" + std::to_string(s.Targets.size()) + " targets, " + std::to_string(machines) +
         " machines. Figures are times: lower is better. Per target, a candidate's figure is the median over the "
         "machines of each machine's figure (the steadier figure's median where a --bench export has it, else the "
         "median of its benchmark values); &#215; best is that figure over the target's best. The overall score is "
         "the geometric mean of &#215; best over the targets; candidates missing on a target come after those "
         "present on every target.</p>\n";

  // The best twenty in view; the rest one click away (<details> needs no
  // script).
  const auto overallRow = [&](const OverallRow& r) {
    return "<tr><td class=\"n\">" + std::to_string(r.Rank) + "</td><td>" + Html(r.Candidate) + "</td><td class=\"n\">" +
           FixedText(r.Score, 3) + "</td><td class=\"n\">" + std::to_string(r.Targets) + " of " +
           std::to_string(s.Targets.size()) + "</td></tr>\n";
  };
  const std::string overallHead =
      "<thead><tr><th>rank</th><th>candidate</th><th>score</th><th>targets</th></tr></thead>\n<tbody>\n";
  out += "<h2>Overall</h2>\n<table class=\"overall\">\n" + overallHead;
  for (size_t r = 0; r < s.Overall.size() && r < 20; ++r) out += overallRow(s.Overall[r]);
  out += "</tbody>\n</table>\n";
  // Ranks are positions counted from 1, so index 20 is rank 21: with 25 candidates the summary
  // reads "ranks 21 to 25".
  if (s.Overall.size() > 20) {
    out += "<details><summary>ranks 21 to " + std::to_string(s.Overall.size()) +
           "</summary>\n<table class=\"overall\">\n" + overallHead;
    for (size_t r = 20; r < s.Overall.size(); ++r) out += overallRow(s.Overall[r]);
    out += "</tbody>\n</table>\n</details>\n";
  }

  const bool counts = s.HasCounts();
  for (size_t t = 0; t < s.Targets.size(); ++t) {
    const TargetStandings& target = s.Targets[t];
    // The id is numbered because target names may hold spaces. data-candidates is the number the
    // script compares with the bars and table rows it finds in this section.
    out += "<section class=\"target\" id=\"target-" + std::to_string(t + 1) + "\" data-candidates=\"" +
           std::to_string(target.Rows.size()) + "\">\n<h2>" + Html(target.Target) + "</h2>\n<ul class=\"machines\">\n";
    for (const std::string& machine : target.Machines) out += "<li>" + Html(machine) + "</li>\n";
    out += "</ul>\n" + BarChart(target);
    // The heading row sits in thead so that the script, which counts the rows of tbody, does not
    // take it for a candidate.
    out += "<details><summary>table of " + std::to_string(target.Rows.size()) +
           " candidates</summary>\n<table>\n<thead><tr><th>rank</th><th>candidate</th><th>figure</th><th>&#215; best</th><th>machines</th>"
           "<th>kind</th>" + std::string(counts ? "<th>instructions per call</th>" : "") + "</tr></thead>\n<tbody>\n";
    for (const StandingsRow& r : target.Rows)
      out += "<tr><td class=\"n\">" + std::to_string(r.Rank) + "</td><td>" + Html(r.Candidate) +
             "</td><td class=\"n\">" + FixedText(r.Figure, 2) + "</td><td class=\"n\">" + FixedText(r.TimesBest, 3) +
             "</td><td class=\"n\">" + std::to_string(r.Machines) + "</td><td>" + Html(r.Kind) + "</td>" +
             (counts ? "<td class=\"n\">" + Html(InstrPerCallText(r)) + "</td>" : std::string()) + "</tr>\n";
    out += "</tbody>\n</table>\n</details>\n";
    const std::string curves = CurveChart(target);
    if (!curves.empty()) out += "<h3>Per benchmark string: the five best with per-string points</h3>\n" + curves;
    out += "</section>\n";
  }
  // This element must come before the script, which runs as soon as it is parsed and looks it up
  // by id. Its text is what remains when scripts are off; otherwise the script replaces both text
  // and data-result.
  out += "<pre id=\"page-check\" data-result=\"unchecked\">page check: not run (scripts are off)</pre>\n<script>";
  out += Check;
  out += "</script>\n</body>\n</html>\n";
  return out;
}
