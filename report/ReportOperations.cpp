#include "report/ReportOperations.h"

#include "report/PaneText.h"

void SortReport(TReportPane& pane) {
  bool exchanged;
  do {
    exchanged = false;
    for (int k = 0; k + 1 < pane.Count(); ++k) {
      // Read back from the pane each time: an exchange just made moved the
      // line that is now compared again.
      const double upper = OrderingValue(pane[k]);
      const double lower = OrderingValue(pane[k + 1]);
      if (!(lower >= upper)) {
        pane.Exchange(k, k + 1);
        exchanged = true;
      }
    }
  } while (exchanged);
}

void RemoveRepeatedNames(TReportPane& pane) {
  for (int i = 0; i < pane.Count(); ++i) {
    const std::string earlier = pane[i];
    int j = i + 1;
    while (j < pane.Count()) {
      if (SameLineName(earlier, pane[j]))
        pane.Delete(j);  // the next line moves into place j
      else
        ++j;
    }
  }
}
