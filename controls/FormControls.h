#pragma once
// Toolkit-free models of the window's controls: exactly the state the tool's
// behaviour reads and writes. The subsystems (validation, benchmark, report)
// are handed these controls and work on them; the Qt view mirrors every change
// into its widgets through the OnChange hook, and tests read them directly.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Colours as the window library encodes them: 0x00BBGGRR, and system colours
// with the top byte set.
using TColor = uint32_t;
constexpr TColor RGBColor(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<TColor>(r) | (static_cast<TColor>(g) << 8) | (static_cast<TColor>(b) << 16);
}
constexpr TColor clInfoBk = 0xFF000018;   // tooltip / info background (system colour)
constexpr TColor clBtnFace = 0xFF00000F;  // button face (system colour)
constexpr TColor clGreen = RGBColor(0, 128, 0);
constexpr TColor clRed = RGBColor(255, 0, 0);
constexpr TColor clYellow = RGBColor(255, 255, 0);
constexpr TColor clBlue = RGBColor(0, 0, 255);  // 0xFF0000 in this encoding
constexpr TColor clSkyBlue = RGBColor(166, 202, 240);

struct TBounds {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};

// Common part: a name, a place on the form and a change hook for the view.
class TControl {
 public:
  TControl(std::string name, TBounds bounds) : Name(std::move(name)), Bounds(bounds) {}
  virtual ~TControl() = default;
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  const std::string Name;
  const TBounds Bounds;
  // Called after every change of the control's state.
  std::function<void()> OnChange;

 protected:
  void Changed() const {
    if (OnChange) OnChange();
  }
};

// Single-line edit: text and background colour.
class TEdit : public TControl {
 public:
  TEdit(std::string name, TBounds bounds) : TControl(std::move(name), bounds) {}
  const std::string& Text() const { return text_; }
  void SetText(std::string text) {
    text_ = std::move(text);
    Changed();
  }
  TColor Color() const { return color_; }
  void SetColor(TColor color) {
    color_ = color;
    Changed();
  }

 private:
  std::string text_;
  TColor color_ = clInfoBk;
};

// Label, button and glyph button: a caption; buttons have a click handler.
class TLabel : public TControl {
 public:
  TLabel(std::string name, TBounds bounds, std::string caption)
      : TControl(std::move(name), bounds), caption_(std::move(caption)) {}
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption) {
    caption_ = std::move(caption);
    Changed();
  }

 private:
  std::string caption_;
};

class TButton : public TLabel {
 public:
  using TLabel::TLabel;
  std::function<void()> OnClick;
  // Runs the click handler as a user's click would.
  void Click() {
    if (OnClick) OnClick();
  }
};

// Radio group: items, the selected index and a click handler that runs when a
// change of index selects an item.
class TRadioGroup : public TLabel {
 public:
  TRadioGroup(std::string name, TBounds bounds, std::string caption, int columns)
      : TLabel(std::move(name), bounds, std::move(caption)), Columns(columns) {}
  const int Columns;
  std::function<void()> OnClick;

  const std::vector<std::string>& Items() const { return items_; }
  void SetItems(std::vector<std::string> items) {
    items_ = std::move(items);
    if (itemIndex_ >= static_cast<int>(items_.size())) itemIndex_ = -1;
    Changed();
  }
  int ItemIndex() const { return itemIndex_; }
  // Like the window library: an index beyond the last item is clamped to it,
  // below 0 clears the selection without running the handler, and the handler
  // runs only when an item becomes selected that was not selected before.
  void SetItemIndex(int index) {
    if (index >= static_cast<int>(items_.size())) index = static_cast<int>(items_.size()) - 1;
    if (index < -1) index = -1;
    if (index == itemIndex_) return;
    itemIndex_ = index;
    Changed();
    if (itemIndex_ >= 0 && OnClick) OnClick();
  }
  // Text of the selected item, empty when none.
  std::string SelectedItem() const { return itemIndex_ >= 0 ? items_[itemIndex_] : std::string(); }

 private:
  std::vector<std::string> items_;
  int itemIndex_ = -1;
};

// The report pane used as a list of text lines, with its tab stops in points.
class TReportPane : public TControl {
 public:
  TReportPane(std::string name, TBounds bounds) : TControl(std::move(name), bounds) {}
  const std::vector<std::string>& Lines() const { return lines_; }
  int Count() const { return static_cast<int>(lines_.size()); }
  const std::string& operator[](int i) const { return lines_.at(i); }
  void Add(std::string line) {
    lines_.push_back(std::move(line));
    Changed();
  }
  void Clear() {
    lines_.clear();
    Changed();
  }
  void Delete(int i) {
    lines_.erase(lines_.begin() + i);
    Changed();
  }
  void Exchange(int i, int j) {
    std::swap(lines_.at(i), lines_.at(j));
    Changed();
  }
  void SetLines(std::vector<std::string> lines) {
    lines_ = std::move(lines);
    Changed();
  }
  // The whole text as the pane shows it: lines joined by CR LF.
  std::string Text() const {
    std::string text;
    for (const auto& line : lines_) text += line + "\r\n";
    return text;
  }
  const std::vector<int>& TabStops() const { return tabStops_; }
  void SetTabStops(std::vector<int> points) {
    tabStops_ = std::move(points);
    Changed();
  }

 private:
  std::vector<std::string> lines_;
  std::vector<int> tabStops_;
};

// One line series of the chart: points with a label and a colour each.
class TLineSeries : public TControl {
 public:
  struct Point {
    double X, Y;
    std::string Label;
    TColor Color;
  };
  explicit TLineSeries(std::string name) : TControl(std::move(name), {}) {}
  const std::vector<Point>& Points() const { return points_; }
  void Clear() {
    points_.clear();
    Changed();
  }
  void AddXY(double x, double y, std::string label, TColor color) {
    points_.push_back({x, y, std::move(label), color});
    Changed();
  }

 private:
  std::vector<Point> points_;
};

// Plain controls without state of their own (the panel, the chart frame).
class TPanel : public TControl {
 public:
  using TControl::TControl;
};

// --- what the form hands its commands besides the controls --------------------

// The form's immediate repaint, as a command gets it: a reference to the
// form's hook, which the view installs after the form is made.
class TRepaint {
 public:
  explicit TRepaint(const std::function<void()>& hook) : hook_(hook) {}
  void operator()() const {
    if (hook_) hook_();
  }

 private:
  const std::function<void()>& hook_;
};

// Called when Validate All or Benchmark All starts on its `count` rows, and
// after each row with its index, name and result text (progress lines when
// there is no window).
using RunStartedHook = std::function<void(int count)>;
using CandidateDoneHook = std::function<void(int index, const std::string& name, const std::string& result)>;
