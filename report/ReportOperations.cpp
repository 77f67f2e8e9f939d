#include "report/ReportOperations.h"

#include "report/NumberText.h"

void SortReport(TReportPane& pane) {
  bool exchanged;
  do {
    exchanged = false;
    for (int k = 0; k + 1 < pane.Count(); ++k) {
      // Read back from the pane each time: an exchange just made moved the
      // line that is now compared again.
      const double upper = StrToFloat(LineValueText(pane[k]));
      const double lower = StrToFloat(LineValueText(pane[k + 1]));
      if (!(lower >= upper)) {
        pane.Exchange(k, k + 1);
        exchanged = true;
      }
    }
  } while (exchanged);
}

void RemoveRepeatedNames(TReportPane& pane) {
  for (int i = 0; i < pane.Count(); ++i) {
    const std::string name = LineName(pane[i]);
    int j = i + 1;
    while (j < pane.Count()) {
      if (LineName(pane[j]) == name)
        pane.Delete(j);  // the next line moves into place j
      else
        ++j;
    }
  }
}
