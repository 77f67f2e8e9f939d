#pragma once
// The candidate list: the radio group's items as radio buttons, column by
// column like the window library lays them out, the selection mirrored from
// the model, a scrolling area when a user's own rows follow the eighty, and a
// font in which every name fits its column.
#include <QFont>
#include <QStringList>
#include <vector>

#include "controls/FormControls.h"

class QButtonGroup;
class QGroupBox;
class QRadioButton;
class QScrollArea;
class QWidget;
class RepaintQueue;

// The largest font, preferring `preferred` at `pixels`, then `fallback` at
// `pixels` and smaller sizes, in which every text is at most `width` pixels wide.
QFont FontThatFits(const QStringList& texts, int width, const QFont& preferred, const QFont& fallback);

class CandidateList {
 public:
  // Builds the group on `window` at the model's place and shows the model.
  CandidateList(const TRadioGroup& group, QWidget& window, RepaintQueue& repaint);
  CandidateList(const CandidateList&) = delete;
  CandidateList& operator=(const CandidateList&) = delete;

  // Its buttons, with the item index as id: a click gives idClicked.
  QButtonGroup* Buttons() const { return radioButtons_; }

  // Shows the model's caption, items and selection; the buttons are made anew
  // when the number of items changed.
  void Mirror();

 private:
  const TRadioGroup& group_;
  RepaintQueue& repaint_;
  QGroupBox* radioGroup_ = nullptr;
  QButtonGroup* radioButtons_ = nullptr;
  std::vector<QRadioButton*> radioItems_;
  // Holds the items when there are more than the group's rows fit (a user's
  // own candidates after the eighty); null otherwise.
  QScrollArea* radioScroll_ = nullptr;
};
