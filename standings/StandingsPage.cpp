/*
 * Builds one self-contained HTML page from ranked standings: style, SVG charts and script are
 * written into the text itself. StandingsPage puts out the head, the overall table and then a
 * RankingSection per target and per group; that one splits the rows between the chart in view and
 * the one behind the click and adds curves and table. The functions share nothing but constants
 * and hand back finished strings, so the order of the calls is the order on the page. Names from
 * the standings pass through Html on their way into the markup. The Check script recounts bars and
 * rows by class names and data attributes, so markup and script have to change together.
 */
#include "standings/StandingsPage.h"

#include <algorithm>
#include <cmath>

#include "report/NumberText.h"

namespace {

// Escapes for element text and for quoted attribute values alike. One pass over the input means
// the entities just written are not escaped again: "a<b" gives "a&lt;b". Calling it on text
// already escaped would show the entity itself, so callers hand on raw names. Bytes of a
// multi-byte UTF-8 character match no case and pass unchanged.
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

// Coordinates to a tenth of a pixel, which keeps the markup short.
std::string N(double value) { return FixedText(value, 1); }

// Monospaced labels: their width is known without measuring them.
constexpr double CharWidth = 7.3;
// BarsWidth is the least width, which BarChart exceeds for long names; CurvesWidth is fixed. Side
// by side they take 560 + 16 (the gap) + 400 = 976, inside the 1000 of the body; a wider bar chart
// makes the curves wrap below it.
constexpr int BarsWidth = 560, CurvesWidth = 400;
// In view per target; the rest behind a click.
constexpr size_t BarsInView = 20;

// CurveChart picks from these modulo 3 and modulo 4, written there as numbers: a colour added or
// removed here needs the divisor changed too.
const char* const BestColours[] = {"#1f77b4", "#2ca02c", "#9467bd"};
const char* const MineColours[] = {"#e07b00", "#d62728", "#8c564b", "#e377c2"};

// Any kind other than "stable" reads as the benchmark value.
std::string FigureName(const std::string& kind) { return kind == "stable" ? "steadier figure" : "benchmark value"; }

// The viewBox repeats width and height, so one unit in the drawing is one pixel. `label` is
// escaped here and must come in raw; `cls` goes in as it is, so it has to be a plain class name.
// The caller closes the element.
std::string SvgOpen(const char* cls, int width, int height, const std::string& label) {
  return std::string("<svg class=\"") + cls + "\" role=\"img\" width=\"" + std::to_string(width) + "\" height=\"" +
         std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) +
         "\" aria-label=\"" + Html(label) + "\">\n";
}

// Bars of `rows` (a target's rows by rank, or some of them), scaled to the
// target's largest figure so that the charts in view and behind the click
// read alike; an x axis with its label below.
std::string BarChart(const TargetStandings& target, const std::vector<const StandingsRow*>& rows,
                     const std::string& label) {
  // Both maxima run over the target's whole ranking, not over `rows`; that gives the two charts of
  // a section the same left edge and scale. Lengths are taken before escaping, since an entity
  // shows as one character, and they count bytes, so a name outside ASCII gets extra room.
  size_t longest = 4;
  double largest = 0;
  for (const StandingsRow& row : target.Rows) {
    longest = std::max(longest, row.Candidate.size());
    largest = std::max(largest, row.Figure);
  }
  // The 12 beyond the text are 8 between name and bar and 4 at the chart's edge. A longest name of
  // 20 bytes gives 20 * 7.3 + 12 = 158.
  const double left = longest * CharWidth + 12;
  // "12345.6 12.34x (rank 123)" after the longest bar.
  const double valueRoom = 25 * CharWidth;
  // Leaves the bars about 120 pixels however long the names are. With left = 158 the sum is 158 +
  // 182.5 + 120 = 460.5, so the width stays 560 and barRoom is 219.5; a name of 50 bytes (left =
  // 377) widens the chart to 679.
  const int width = static_cast<int>(std::max<double>(BarsWidth, left + valueRoom + 120));
  const double barRoom = width - left - valueRoom;
  const int rowHeight = 15;
  const int axis = 34;
  // Two pixels above the first row and two below the last, then the axis part, which holds the
  // tick numbers and the label: 20 rows give 20 * 15 + 4 + 34 = 338.
  const int height = static_cast<int>(rows.size()) * rowHeight + 4 + axis;
  std::string out = SvgOpen("bars", width, height, label);
  for (size_t r = 0; r < rows.size(); ++r) {
    const StandingsRow& row = *rows[r];
    const double y = 2 + r * rowHeight;
    // Bars start at zero, so their lengths compare as the figures do: 50 of a largest 200 takes a
    // quarter of barRoom. The least width of 1 keeps a very small figure visible, and the test
    // keeps a largest of 0 from dividing.
    const double barWidth = largest > 0 ? std::max(1.0, row.Figure / largest * barRoom) : 1;
    // The script counts "bar" and "bar mine", the style colours by "best" and "mine"; a row can
    // carry all three.
    const std::string cls = std::string("bar") + (row.Rank == 1 ? " best" : "") + (row.Mine ? " mine" : "");
    out += "<text x=\"" + N(left - 8) + "\" y=\"" + N(y + 11) + "\" text-anchor=\"end\"" +
           (row.Mine ? " class=\"mine\"" : "") + ">" + Html(row.Candidate) + "</text>";
    out += "<rect class=\"" + cls + "\" x=\"" + N(left) + "\" y=\"" + N(y + 2) + "\" width=\"" + N(barWidth) +
           "\" height=\"" + std::to_string(rowHeight - 4) + "\"><title>" + std::to_string(row.Rank) + ". " +
           Html(row.Candidate) + ": " + FixedText(row.Figure, 2) + "</title></rect>";
    // The rank is written only where it does not follow from the bar above, as with a marked row
    // from further down: for ranks 1 to 20, 35 and 36, just 35 gets "(rank 35)". The first bar has
    // none above it, hence the test of r before rows[r - 1].
    out += "<text x=\"" + N(left + barWidth + 5) + "\" y=\"" + N(y + 11) + "\">" + FixedText(row.Figure, 1) + " " +
           FixedText(row.TimesBest, 2) + "&#215;" +
           (r > 0 && rows[r - 1]->Rank + 1 != row.Rank ? " (rank " + std::to_string(row.Rank) + ")" : "") + "</text>\n";
  }
  const double axisY = 4 + rows.size() * rowHeight;
  out += "<line class=\"axis\" x1=\"" + N(left) + "\" y1=\"" + N(axisY) + "\" x2=\"" + N(left + barRoom) + "\" y2=\"" +
         N(axisY) + "\"/>";
  // Ticks at zero, half and the largest figure; comparing the fractions exactly is sound because
  // 0, 0.5 and 1 have exact binary values. A largest of 250 is labelled 0, 125, 250, while below
  // 100 one decimal is kept.
  for (double fraction : {0.0, 0.5, 1.0})
    out += "<text x=\"" + N(left + barRoom * fraction) + "\" y=\"" + N(axisY + 13) + "\" text-anchor=\"" +
           (fraction == 0 ? "start" : fraction == 1 ? "end" : "middle") + "\">" +
           FixedText(largest * fraction, largest >= 100 ? 0 : 1) + "</text>";
  out += "<text x=\"" + N(left + barRoom / 2) + "\" y=\"" + N(axisY + 28) + "\" text-anchor=\"middle\">" +
         FigureName(target.Kind) + " (lower is better)</text>\n";
  return out + "</svg>\n";
}

// Empty text when there is nothing to draw, which the caller can append as it is. The curves come
// from StandingsReader::FillCurves; without that call a target has no chart here.
std::string CurveChart(const TargetStandings& target) {
  if (target.Curves.empty()) return {};
  size_t strings = 0;
  double largest = 0;
  for (const StandingsCurve& c : target.Curves) {
    strings = std::max(strings, c.Points.size());
    // An infinite point would make `largest` infinite and press the finite curves flat onto the
    // axis, so only finite ones set the scale.
    for (double p : c.Points)
      if (std::isfinite(p)) largest = std::max(largest, p);
  }
  // Guards the two divisions below: x divides by strings - 1, y by largest.
  if (strings < 2 || largest <= 0) return {};
  const double left = 62, right = 12, top = 10, bottom = 36;
  // A legend line of 15 pixels per curve under the plot: with four curves the chart is 10 + 190 +
  // 36 + 64 = 300 high.
  const int legendHeight = static_cast<int>(target.Curves.size()) * 15 + 4;
  const double plotHeight = 190;
  const int height = static_cast<int>(top + plotHeight + bottom) + legendHeight;
  const double plotWidth = CurvesWidth - left - right;
  // Takes an index from 0, not the string's number from 1. With 255 strings the plot is 326 wide:
  // index 0 lies at 62, index 127 at 225 and index 254 at 388.
  const auto x = [&](size_t k) { return left + plotWidth * k / (strings - 1); };
  // SVG counts y downwards, so the value is subtracted from the bottom line: 0 lands at 200, the
  // largest at 10.
  const auto y = [&](double v) { return top + plotHeight - plotHeight * v / largest; };
  std::string out = SvgOpen("curves", CurvesWidth, height, "per-string figures of the best three and yours on " + target.Target);
  out += "<line class=\"axis\" x1=\"" + N(left) + "\" y1=\"" + N(top + plotHeight) + "\" x2=\"" + N(left + plotWidth) +
         "\" y2=\"" + N(top + plotHeight) + "\"/>";
  out += "<line class=\"axis\" x1=\"" + N(left) + "\" y1=\"" + N(top) + "\" x2=\"" + N(left) + "\" y2=\"" +
         N(top + plotHeight) + "\"/>\n";
  // Marks are string numbers from 1, hence mark - 1 for x. Those beyond the last string are passed
  // over, and the last one is anchored at its end so that its text does not run out of the chart.
  // The casts give the list the single type it needs.
  for (size_t mark : {size_t(1), size_t(64), size_t(128), size_t(192), strings}) {
    if (mark > strings) continue;
    out += "<text x=\"" + N(x(mark - 1)) + "\" y=\"" + N(top + plotHeight + 14) + "\" text-anchor=\"" +
           (mark == strings ? "end" : "middle") + "\">" + std::to_string(mark) + "</text>";
  }
  out += "<text x=\"" + N(left + plotWidth / 2) + "\" y=\"" + N(top + plotHeight + 29) +
         "\" text-anchor=\"middle\">benchmark string (1 to " + std::to_string(strings) + ")</text>\n";
  for (double fraction : {0.0, 0.5, 1.0})
    out += "<text x=\"" + N(left - 5) + "\" y=\"" + N(y(largest * fraction) + 4) + "\" text-anchor=\"end\">" +
           FixedText(largest * fraction, largest >= 10 ? 1 : 2) + "</text>";
  // The unit of the y axis, written upwards beside it.
  out += "<text x=\"12\" y=\"" + N(top + plotHeight / 2) + "\" text-anchor=\"middle\" transform=\"rotate(-90 12 " +
         N(top + plotHeight / 2) + ")\">" + FigureName(target.Kind) + " per string</text>\n";
  // Two counters, so that a marked curve between two others does not use up one of their colours:
  // best, marked, best are drawn with BestColours[0], MineColours[0], BestColours[1].
  size_t best = 0, mine = 0;
  for (size_t c = 0; c < target.Curves.size(); ++c) {
    const StandingsCurve& curve = target.Curves[c];
    // A curve carries only its candidate's name; whether it is the user's own comes from the
    // ranked row of that name. A candidate both marked and among the best three is drawn as
    // marked.
    bool marked = false;
    for (const StandingsRow& row : target.Rows)
      if (row.Candidate == curve.Candidate) marked = row.Mine;
    const char* colour = marked ? MineColours[mine++ % 4] : BestColours[best++ % 3];
    std::string points;
    // A point that is not finite is left out but keeps its index, so the line runs straight from
    // the neighbour before it to the one after and the rest stays in place.
    for (size_t k = 0; k < curve.Points.size(); ++k)
      if (std::isfinite(curve.Points[k])) {
        if (!points.empty()) points += ' ';
        points += N(x(k)) + "," + N(y(curve.Points[k]));
      }
    out += std::string("<polyline class=\"curve") + (marked ? " mine" : "") + "\" fill=\"none\" stroke=\"" + colour +
           "\" stroke-width=\"" + (marked ? "2.2" : "1.3") + "\" points=\"" + points + "\"><title>" +
           Html(curve.Candidate) + "</title></polyline>\n";
    // Starts below the axis label, at the height that legendHeight reserved.
    const double ly = top + plotHeight + bottom + 2 + c * 15;
    out += "<rect x=\"" + N(left) + "\" y=\"" + N(ly) + "\" width=\"14\" height=\"9\" fill=\"" + colour +
           "\"/><text x=\"" + N(left + 20) + "\" y=\"" + N(ly + 9) + "\">" + Html(curve.Candidate) +
           (marked ? " (yours)" : "") + "</text>\n";
  }
  return out + "</svg>\n";
}

// Among rules of equal weight the later one wins: rect.mine after rect.best shows a marked winner
// as marked. The three bar colours are repeated in the key that StandingsPage writes into its
// opening paragraph, and have to be changed in both places.
const char* const Style = R"(
body { font: 14px/1.35 sans-serif; margin: 20px; color: #222; background: #fff; max-width: 1000px; }
h1 { font-size: 22px; margin: 0 0 6px; }
h2 { font-size: 18px; margin: 18px 0 4px; border-bottom: 1px solid #ccc; }
table { border-collapse: collapse; margin: 6px 0 10px; font-size: 13px; }
th, td { border: 1px solid #ccc; padding: 1px 7px; text-align: left; white-space: nowrap; }
td.n { text-align: right; font-variant-numeric: tabular-nums; }
tr:nth-child(even) td { background: #f5f7fa; }
tr.mine td { background: #fde9cf; font-weight: bold; }
tr.gap td { text-align: center; color: #777; background: #fff; }
svg { display: block; margin: 4px 0; }
svg text { font: 12px monospace; fill: #222; }
svg text.mine { font-weight: bold; fill: #a04d00; }
rect.bar { fill: #6b9bd1; }
rect.best { fill: #2a7a3b; }
rect.mine { fill: #e07b00; }
line.axis { stroke: #555; }
.charts { display: flex; flex-wrap: wrap; gap: 16px; align-items: flex-start; }
p.note, p.kind { color: #555; margin: 4px 0; }
p.kind { font-size: 13px; }
details.machines { font-size: 12px; margin: 2px 0; overflow-wrap: anywhere; }
details.machines ul { margin: 2px 0; padding-left: 20px; }
span.key { display: inline-block; width: 12px; height: 10px; margin: 0 4px 0 10px; }
summary { cursor: pointer; color: #245; margin: 2px 0 6px; }
)";

// Counts the bars of every chart against its candidates, the marked bars
// against the marked rows, and looks for text that does not fit; the
// finding and the page's height go into the hidden #page-check, for
// whoever looks (a browser test reads it).
const char* const Check = R"(
(function () {
  var problems = [];
  document.querySelectorAll('section.ranking').forEach(function (section) {
    var expected = Number(section.getAttribute('data-candidates'));
    var mine = Number(section.getAttribute('data-mine'));
    var bars = section.querySelectorAll('svg.bars rect.bar').length;
    var marked = section.querySelectorAll('svg.bars rect.bar.mine').length;
    var inView = section.querySelectorAll('.charts svg.bars rect.bar').length;
    var rows = section.querySelectorAll('table.rows tbody tr').length;
    if (bars !== expected) problems.push(section.id + ': ' + bars + ' bars for ' + expected + ' candidates');
    if (marked !== mine) problems.push(section.id + ': ' + marked + ' marked bars for ' + mine + ' marked rows');
    var markedInView = section.querySelectorAll('.charts svg.bars rect.bar.mine').length;
    if (markedInView !== mine) problems.push(section.id + ': ' + markedInView + ' marked bars in view for ' + mine);
    if (inView < Math.min(expected, 20)) problems.push(section.id + ': only ' + inView + ' bars in view');
    if (rows !== expected) problems.push(section.id + ': ' + rows + ' table rows for ' + expected + ' candidates');
  });
  var height = document.documentElement.scrollHeight;
  // Closed parts are laid out only when open.
  var closed = Array.prototype.filter.call(document.querySelectorAll('details'), function (d) { return !d.open; });
  closed.forEach(function (d) { d.open = true; });
  document.querySelectorAll('td, th').forEach(function (cell) {
    if (cell.scrollWidth > cell.clientWidth) problems.push('cell "' + cell.textContent + '" overflows');
  });
  document.querySelectorAll('svg').forEach(function (svg) {
    var width = svg.viewBox.baseVal.width, tall = svg.viewBox.baseVal.height;
    svg.querySelectorAll('text').forEach(function (text) {
      var box = text.getBBox();
      if (text.transform.baseVal.numberOfItems) return;  // the upright axis label: its box is before the turn
      if (box.x < 0 || box.x + box.width > width || box.y < 0 || box.y + box.height > tall + 1)
        problems.push('chart text "' + text.textContent + '" leaves its chart');
    });
  });
  if (document.body.scrollWidth > document.documentElement.clientWidth)
    problems.push('the page is wider than the window');
  closed.forEach(function (d) { d.open = false; });
  var check = document.getElementById('page-check');
  check.setAttribute('data-height', String(height));
  check.setAttribute('data-result', problems.length ? 'fail' : 'ok');
  check.textContent = problems.length ? 'page check: ' + problems.join('; ')
      : 'page check: ok, ' + document.querySelectorAll('section.target').length + ' targets';
})();
)";

// Where a row has counts, one more column: the exact instructions per call.
std::string RowsTable(const TargetStandings& target) {
  // Decided once for the whole table, since head and rows must have the same number of cells; a
  // row without a count then gets an empty cell.
  const bool counts = std::any_of(target.Rows.begin(), target.Rows.end(), [](const StandingsRow& r) { return r.InstrPerCall.has_value(); });
  std::string out = "<table class=\"rows\">\n<thead><tr><th>rank</th><th>candidate</th><th>" + FigureName(target.Kind) +
                    "</th><th>&#215; best</th><th>machines</th>" + (counts ? "<th>instructions per call</th>" : "") +
                    "</tr></thead>\n<tbody>\n";
  // One table row per candidate: the script compares their number with data-candidates.
  for (const StandingsRow& r : target.Rows)
    out += std::string("<tr") + (r.Mine ? " class=\"mine\"" : "") + "><td class=\"n\">" + std::to_string(r.Rank) +
           "</td><td>" + Html(r.Candidate) + "</td><td class=\"n\">" + FixedText(r.Figure, 2) + "</td><td class=\"n\">" +
           FixedText(r.TimesBest, 3) + "</td><td class=\"n\">" + std::to_string(r.Machines) + "</td>" +
           (counts ? "<td class=\"n\">" + Html(InstrPerCallText(r)) + "</td>" : "") + "</tr>\n";
  return out + "</tbody>\n</table>\n";
}

// One ranking (a target's or a group's): what it ranks on, its machines by
// processor name and tool version (the header lines and files behind a
// click), the best twenty bars and the marked rows, the curves, then the
// rest of the bars and the table behind a click.
std::string RankingSection(const TargetStandings& target, const std::string& id, bool isTarget) {
  // Goes into data-mine, against which the script holds the marked bars, in total and in view.
  // Rows listed apart are in neither number, as they get no bar.
  size_t marked = 0;
  for (const StandingsRow& r : target.Rows) marked += r.Mine;
  std::string out = "<section class=\"ranking" + std::string(isTarget ? " target" : " group") + "\" id=\"" + id +
                    "\" data-candidates=\"" + std::to_string(target.Rows.size()) + "\" data-mine=\"" +
                    std::to_string(marked) + "\">\n<h2>" + Html(target.Target) + "</h2>\n";
  out += "<p class=\"kind\">Ranked on the " + FigureName(target.Kind) + " of " + std::to_string(target.Rows.size()) +
         " candidates";
  if (isTarget)
    out += target.Counted ? "; counts in the overall score."
                          : ". <b>Not in the overall score</b>: " + Html(target.NotCounted) + ".";
  out += "</p>\n";
  // Gathered first because the names stand in the summary, visible while the part is closed;
  // header lines and files follow inside it.
  std::string names;
  for (size_t m = 0; m < target.Machines.size(); ++m) {
    const StandingsMachine& machine = target.Machines[m];
    names += (m ? "; " : "") + Html(machine.Processor) + " (tool " + Html(machine.Version) + ")";
  }
  out += "<details class=\"machines\"><summary>" + std::to_string(target.Machines.size()) +
         (target.Machines.size() == 1 ? " machine: " : " machines: ") + names + "</summary>\n<ul>\n";
  for (const StandingsMachine& machine : target.Machines) {
    out += "<li>" + Html(machine.Header) + "<br>from ";
    for (size_t f = 0; f < machine.Files.size(); ++f) out += (f ? ", " : "") + Html(machine.Files[f]);
    out += "</li>\n";
  }
  out += "</ul>\n</details>\n";
  std::vector<const StandingsRow*> inView, rest;
  // Splits the rows without losing or doubling one, so the bars of both charts add up to
  // data-candidates. Of 50 candidates with ranks 3 and 35 marked, 21 go in view and 29 to the
  // rest, both still by rank. The pointers refer into target.Rows, which does not change
  // meanwhile. The script has its own 20 for the least number in view: change it along with
  // BarsInView.
  for (const StandingsRow& r : target.Rows) (r.Rank <= static_cast<int>(BarsInView) || r.Mine ? inView : rest).push_back(&r);
  out += "<div class=\"charts\">\n" + BarChart(target, inView, "the best " + std::to_string(BarsInView) +
                                                                  " and yours on " + target.Target);
  // Groups get no curves; FillCurves fills those of the targets.
  if (isTarget) out += CurveChart(target);
  out += "</div>\n";
  if (!target.Apart.empty()) {
    // The first row's kind speaks for the whole list: rows apart share the one kind that the
    // ranking does not use.
    out += "<p class=\"kind\">Listed apart, with only a " + FigureName(target.Apart.front().Kind) + ": ";
    for (size_t a = 0; a < target.Apart.size(); ++a) {
      const StandingsRow& r = target.Apart[a];
      out += (a ? ", " : "") + std::string(r.Mine ? "<b>" : "") + Html(r.Candidate) + " " + FixedText(r.Figure, 2) +
             (r.Mine ? "</b>" : "");
    }
    out += "</p>\n";
  }
  // Decided by whether any bars are left over, not by the number of candidates: with 21 rows and
  // the last one marked, all are in view and only the table is behind the click.
  out += "<details><summary>" + (rest.empty() ? std::string("the table of all ") + std::to_string(target.Rows.size())
                                              : "ranks " + std::to_string(BarsInView + 1) + " to " +
                                                    std::to_string(target.Rows.size()) + ", and the table") +
         "</summary>\n";
  if (!rest.empty()) out += BarChart(target, rest, "the others on " + target.Target);
  out += RowsTable(target) + "</details>\n</section>\n";
  return out;
}

}  // namespace

// Expects standings already ranked and, for the curves, passed through FillCurves; it computes no
// rank or score itself and writes the rows in the order given.
std::string StandingsPage(const Standings& s) {
  std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  out += "<meta name=\"viewport\" content=\"width=device-width\">\n<title>CharPos standings</title>\n<style>";
  out += Style;
  out += "</style>\n</head>\n<body>\n<h1>CharPos standings</h1>\n";
  size_t machines = 0;
  // Groups are not added, since they list the same machines again under another heading.
  for (const TargetStandings& t : s.Targets) machines += t.Machines.size();
  out += "<p class=\"note\">" + std::to_string(s.Targets.size()) + " targets (" + std::to_string(s.CountedTargets) +
         " in the overall score), " + std::to_string(machines) +
         " machines. Figures are times: lower is better. Each target is ranked on one kind of figure: the steadier "
         "figure of --bench where every candidate on it has one, else the benchmark value; a candidate with only the "
         "other kind is listed apart. A candidate's figure is the median over the target's machines; &#215; best is "
         "that over the target's best. The overall score is the geometric mean of &#215; best over the targets on "
         "which at least " + std::to_string(s.CompleteEnough) +
         " candidates stand; those missing on such a target come after.<span class=\"key\" "
         "style=\"background:#2a7a3b\"></span>best<span class=\"key\" style=\"background:#e07b00\"></span>yours"
         "<span class=\"key\" style=\"background:#6b9bd1\"></span>others</p>\n";

  // The best twenty and the marked rows in view; the rest one click away
  // (<details> needs no script).
  const auto overallRow = [&](const OverallRow& r) {
    return std::string("<tr") + (r.Mine ? " class=\"mine\"" : "") + "><td class=\"n\">" + std::to_string(r.Rank) +
           "</td><td>" + Html(r.Candidate) + "</td><td class=\"n\">" + FixedText(r.Score, 3) + "</td><td class=\"n\">" +
           std::to_string(r.Targets) + " of " + std::to_string(s.CountedTargets) + "</td></tr>\n";
  };
  // Shared by the short and the full table; its four columns are also the colspan of the gap row.
  const std::string overallHead =
      "<thead><tr><th>rank</th><th>candidate</th><th>score</th><th>targets</th></tr></thead>\n<tbody>\n";
  out += "<h2>Overall</h2>\n<table class=\"overall\">\n" + overallHead;
  // Remembers that rows were passed over, and the "…" is written only once a later row is shown.
  // With 30 candidates and the 25th marked, the table has rows 1 to 20, one gap, row 25 and no gap
  // after it, however many follow.
  bool gap = false;
  for (size_t r = 0; r < s.Overall.size(); ++r) {
    if (r < BarsInView || s.Overall[r].Mine) {
      if (gap) out += "<tr class=\"gap\"><td colspan=\"4\">&#8230;</td></tr>\n";
      gap = false;
      out += overallRow(s.Overall[r]);
    } else {
      gap = true;
    }
  }
  out += "</tbody>\n</table>\n";
  // The full table repeats the rows in view, so it can be read without the short one.
  if (s.Overall.size() > BarsInView) {
    out += "<details><summary>every rank, 1 to " + std::to_string(s.Overall.size()) +
           "</summary>\n<table class=\"overall\">\n" + overallHead;
    for (const OverallRow& r : s.Overall) out += overallRow(r);
    out += "</tbody>\n</table>\n</details>\n";
  }
  // Numbered ids are unique and need no escaping, unlike target names; the script names a section
  // by its id when something is wrong.
  for (size_t t = 0; t < s.Targets.size(); ++t)
    out += RankingSection(s.Targets[t], "target-" + std::to_string(t + 1), true);
  // With `false` a section is classed "group", says nothing of the overall score and stays out of
  // the script's count of targets.
  if (!s.Grouping.empty()) {
    out += "<h2>By " + Html(s.Grouping) + "</h2>\n<p class=\"note\">The same figures ranked per processor " +
           Html(s.Grouping) + " instead of per target: machines of several targets side by side.</p>\n";
    for (size_t g = 0; g < s.Groups.size(); ++g)
      out += RankingSection(s.Groups[g], "group-" + std::to_string(g + 1), false);
  }
  // The element comes before the script because the script runs as soon as it is parsed and looks
  // it up by id. "unchecked" stays when scripts are off; otherwise it becomes "ok" or "fail".
  out += "<pre id=\"page-check\" hidden data-result=\"unchecked\">page check: not run (scripts are off)</pre>\n<script>";
  out += Check;
  out += "</script>\n</body>\n</html>\n";
  return out;
}
