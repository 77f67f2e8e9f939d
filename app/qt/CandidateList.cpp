/*
 * Keeps a scrollable, column-wise list of radio buttons in step with a radio group of the model.
 * The constructor creates the group box and the button group, then calls Mirror to fill them.
 * Mirror rebuilds the buttons and picks their font only when the number of items differs; on each
 * call it brings the texts and the checked button up to the model. Data flows one way here, from
 * the model to the widgets.
 */
#include "app/qt/CandidateList.h"

#include <QButtonGroup>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>

#include "app/qt/ModelValues.h"
#include "app/qt/RepaintQueue.h"
#include "app/qt/ToolkitScope.h"
#include "app/qt/WindowLook.h"
#include "candidates/CandidateRegistry.h"

namespace {

constexpr int SmallestListFontPixels = 6;

// The top of row `row` when `rows` rows share `height` pixels evenly.
int RowTop(int row, int rows, int height) { return row * height / rows; }

}  // namespace

// Tries the preferred font first, then the fallback one pixel smaller at a time. With a fallback
// of 9 pixels it measures 9, 8 and 7; 6 is returned unmeasured, so a very long text may still be
// too wide. An empty list fits at once and gives the preferred font.
QFont FontThatFits(const QStringList& texts, int width, const QFont& preferred, const QFont& fallback) {
  auto fits = [&texts, width](const QFont& font) {
    const QFontMetrics metrics(font);
    return std::all_of(texts.begin(), texts.end(),
                       [&metrics, width](const QString& t) { return metrics.horizontalAdvance(t) <= width; });
  };
  if (fits(preferred)) return preferred;
  QFont font = fallback;
  // A font sized in points reports a pixel size of -1; QFontInfo then supplies the size really
  // used.
  const int pixels = fallback.pixelSize() > 0 ? fallback.pixelSize() : QFontInfo(fallback).pixelSize();
  for (int size = pixels; size > SmallestListFontPixels; --size) {
    font.setPixelSize(size);
    if (fits(font)) return font;
  }
  font.setPixelSize(SmallestListFontPixels);
  return font;
}

CandidateList::CandidateList(const TRadioGroup& group, QWidget& window, RepaintQueue& repaint)
    : group_(group), repaint_(repaint) {
  // The radio group lays its items out column by column, like the window
  // library: rows = items / columns rounded up, equal column widths.
  radioGroup_ = new QGroupBox(FromModelText(group_.Caption()), &window);
  PlaceAsControl(radioGroup_, group_);
  radioButtons_ = new QButtonGroup(radioGroup_);
  radioButtons_->setExclusive(true);
  Mirror();
}

void CandidateList::Mirror() {
  ToolkitScope scope;
  const TRadioGroup& group = group_;
  const auto& items = group.Items();
  radioGroup_->setTitle(FromModelText(group.Caption()));
  bool rebuilt = false;
  if (items.size() != radioItems_.size()) {
    // The buttons go before the scroll area: its content widget may be their parent, and deleting
    // it first would delete them too and leave dangling pointers in radioItems_.
    for (QRadioButton* b : radioItems_) delete b;
    radioItems_.clear();
    delete radioScroll_;
    radioScroll_ = nullptr;
    const int count = static_cast<int>(items.size());
    const int columns = std::max(1, group.Columns);
    // The group is laid out for the eighty built-in rows; rows a user loaded
    // continue below them, column by column again, and the list scrolls.
    const int fitted = std::min(count, CandidateCount);
    // Rounds up, so 80 items in 2 columns give 40 rows and in 3 columns 27. At least one row keeps
    // the divisions below valid for an empty list.
    const int rows = std::max(1, (fitted + columns - 1) / columns);
    const int extra = count - fitted;
    const int extraRows = (extra + columns - 1) / columns;
    const int top = QFontMetrics(radioGroup_->font()).height() + 2;
    const int rowHeight = std::max(1, (group.Bounds.Height - top - 5) / rows);
    QWidget* parent = radioGroup_;
    int left = 8;
    int firstTop = top;
    int columnWidth = (group.Bounds.Width - 10) / columns;
    int visibleHeight = 0;  // of the scrolling area, when there is one
    if (extra > 0) {
      radioScroll_ = new QScrollArea(radioGroup_);
      radioScroll_->setObjectName(QString::fromStdString(group.Name) + QStringLiteral("Scroll"));
      radioScroll_->setFrameShape(QFrame::NoFrame);
      radioScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      radioScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      radioScroll_->setGeometry(2, top, group.Bounds.Width - 4, group.Bounds.Height - top - 3);
      radioScroll_->setFocusPolicy(Qt::NoFocus);
      auto* content = new QWidget;
      // The scroll bar is permanently on, so its width is taken off first and no column ends up
      // beneath it.
      const int width = radioScroll_->width() - radioScroll_->verticalScrollBar()->sizeHint().width();
      // The forty rows fill the visible part exactly, so the rows after them
      // start right below it.
      visibleHeight = radioScroll_->height();
      // With 40 rows in 400 pixels and 2 extra rows, the content is 42 * 400 / 40 = 420 pixels
      // high.
      content->resize(width, RowTop(rows + extraRows, rows, visibleHeight));
      radioScroll_->setWidget(content);
      radioScroll_->viewport()->setAutoFillBackground(false);
      content->setAutoFillBackground(false);
      radioScroll_->verticalScrollBar()->setSingleStep(rowHeight);
      parent = content;
      left = 6;
      firstTop = 0;
      columnWidth = (width - 8) / columns;
    }
    for (int i = 0; i < count; ++i) {
      auto* b = new QRadioButton(parent);
      b->setObjectName(QString::fromStdString(group.Name) + QStringLiteral("Item%1").arg(i));
      // With 83 items in 2 columns there are 40 fitted and 2 extra rows: item 45 lands in column
      // 1, row 5, and item 82 in column 1, row 40. Without extra items extraRows is 0, but then
      // the dividing branch is not reached.
      const int column = i < fitted ? i / rows : (i - fitted) / extraRows;
      const int row = i < fitted ? i % rows : rows + (i - fitted) % extraRows;
      if (visibleHeight > 0) {
        const int y = RowTop(row, rows, visibleHeight);
        // The height is the distance to the next row's top, so rounding leaves no gaps: 405 pixels
        // over 40 rows give rows of 10 or 11 pixels.
        b->setGeometry(left + column * columnWidth, y, columnWidth, RowTop(row + 1, rows, visibleHeight) - y);
      } else {
        b->setGeometry(left + column * columnWidth, firstTop + row * rowHeight, columnWidth, rowHeight);
      }
      radioButtons_->addButton(b, i);
      radioItems_.push_back(b);
      // A child added to a parent that is already visible stays hidden until it is shown.
      b->show();
    }
    if (radioScroll_) radioScroll_->show();
    rebuilt = true;
  }
  if (rebuilt && !radioItems_.empty()) {
    QStringList texts;
    for (const auto& item : items) texts << FromModelText(item);
    // The room beside the radio circle, as the style lays the item out.
    QStyleOptionButton option;
    // All items are equally wide, so the first one's room holds for the whole list.
    option.initFrom(radioItems_.front());
    const int room = radioItems_.front()->style()->subElementRect(QStyle::SE_RadioButtonContents, &option,
                                                                  radioItems_.front()).width();
    const QFont listFont = FontThatFits(texts, room, WindowLook::ListFont(), radioGroup_->font());
    for (QRadioButton* b : radioItems_) b->setFont(listFont);
  }
  for (size_t i = 0; i < items.size(); ++i) {
    const QString text = FromModelText(items[i]);
    if (rebuilt || radioItems_[i]->text() != text) radioItems_[i]->setText(text);
  }
  const int index = group.ItemIndex();
  if (index >= 0 && index < static_cast<int>(radioItems_.size())) {
    radioItems_[index]->setChecked(true);
    // A row selected by a run (Validate All, say) is brought into view.
    if (radioScroll_) radioScroll_->ensureWidgetVisible(radioItems_[index], 0, 0);
  } else if (QAbstractButton* checked = radioButtons_->checkedButton()) {
    // An exclusive button group does not let its checked button be unchecked, so exclusivity is
    // lifted for the moment it takes to show that nothing is selected.
    radioButtons_->setExclusive(false);
    checked->setChecked(false);
    radioButtons_->setExclusive(true);
  }
  repaint_.Mark(radioGroup_);
}
