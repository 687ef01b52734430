#include "platform/toolkit/dialog_layout.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "platform/toolkit/ansi_text.h"

namespace {

// Height of text wrapped at width, in the label's font.
int WrappedHeight(const QFontMetrics& metrics, const QString& text, int width) {
  return metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text).height();
}

int LabelWidthNeeded(const QLabel* label, const QRect& rect) {
  QFontMetrics metrics(label->font());
  const QString text = label->text();
  int single = metrics.horizontalAdvance(text) + 1;
  if (single <= rect.width() || text.isEmpty()) return rect.width();
  if (WrappedHeight(metrics, text, rect.width()) <= rect.height()) return rect.width();
  // The least width at which the wrapped lines fit the label's height.
  int low = rect.width(), high = single;
  while (low + 1 < high) {
    int mid = (low + high) / 2;
    (WrappedHeight(metrics, text, mid) <= rect.height() ? high : low) = mid;
  }
  return high;
}

int ButtonWidthNeeded(const QPushButton* button) {
  QStyle* style = button->style();
  int text = QFontMetrics(button->font()).size(Qt::TextShowMnemonic, button->text()).width();
  int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
  return text + 2 * (style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) + frame);
}

int CheckBoxWidthNeeded(const QCheckBox* box) {
  QStyle* style = box->style();
  int text = QFontMetrics(box->font()).size(Qt::TextShowMnemonic, box->text()).width();
  return style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
         style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box) + text + 2;
}

int GroupTitleWidthNeeded(const QGroupBox* group) {
  // The title sits inset in the frame's top edge, with room on both sides.
  constexpr int kTitleInsets = 16;
  return QFontMetrics(group->font()).size(Qt::TextShowMnemonic, group->title()).width() +
         kTitleInsets;
}

// The line spacing of a face may exceed its height by a pixel of leading: a one-line label
// keeps its place and takes that pixel.
void GrowLabelToItsLines(PlacedControl& control) {
  auto* label = qobject_cast<const QLabel*>(control.widget);
  if (label == nullptr || label->text().isEmpty() || !label->pixmap().isNull()) return;
  QRect& r = control.rect;
  int lines = WrappedHeight(QFontMetrics(label->font()), label->text(), r.width());
  if (lines > r.height()) r.setHeight(lines);
}

bool IsGroupBox(const PlacedControl& control) {
  return control.item->controlClass == ControlClass::Button &&
         (control.item->style & BS_TYPEMASK) == BS_GROUPBOX;
}

bool RowsOverlap(const QRect& a, const QRect& b) {
  return a.top() < b.bottom() + 1 && b.top() < a.bottom() + 1;
}

// Everything that starts at or right of `from` moves by `shift`; whatever spans it grows.
void ShiftFrom(std::vector<PlacedControl>& controls, QSize& client, int from, int shift) {
  for (PlacedControl& other : controls) {
    QRect& r = other.rect;
    if (r.left() >= from)
      r.translate(shift, 0);
    else if (r.left() + r.width() > from)
      r.setWidth(r.width() + shift);
  }
  if (client.width() > from) client.setWidth(client.width() + shift);
}

}  // namespace

int TextWidthNeeded(const PlacedControl& control) {
  int need = control.rect.width();
  if (auto* label = qobject_cast<const QLabel*>(control.widget)) {
    if (label->pixmap().isNull()) need = LabelWidthNeeded(label, control.rect);
  } else if (auto* box = qobject_cast<const QCheckBox*>(control.widget)) {
    need = CheckBoxWidthNeeded(box);
  } else if (auto* group = qobject_cast<const QGroupBox*>(control.widget)) {
    need = GroupTitleWidthNeeded(group);
  } else if (auto* button = qobject_cast<const QPushButton*>(control.widget)) {
    if (!button->text().isEmpty()) need = ButtonWidthNeeded(button);
  }
  return std::max(need, control.rect.width());
}

QSize FitControlsToText(std::vector<PlacedControl>& controls, QSize client, int margin) {
  for (size_t i = 0; i < controls.size(); ++i) {
    int need = TextWidthNeeded(controls[i]);
    QRect here = controls[i].rect;
    if (need <= here.width()) {
      GrowLabelToItsLines(controls[i]);
      continue;
    }
    int oldRight = here.left() + here.width();
    int newRight = here.left() + need;
    // Neighbours on the same rows move only as far as keeps them clear of the text.
    int shift = 0;
    for (size_t j = 0; j < controls.size(); ++j) {
      const QRect& other = controls[j].rect;
      if (j == i || other.left() < oldRight || !RowsOverlap(here, other)) continue;
      shift = std::max(shift, newRight + margin / 2 - other.left());
    }
    if (shift > 0) ShiftFrom(controls, client, oldRight, shift);
    controls[i].rect.setWidth(need);
    GrowLabelToItsLines(controls[i]);
    // The group boxes and the dialog around it make room for its new edge.
    for (PlacedControl& group : controls) {
      if (!IsGroupBox(group) || &group == &controls[i]) continue;
      const QRect& g = group.rect;
      int inner = g.left() + g.width() - margin;
      if (g.contains(here.center()) && newRight > inner)
        ShiftFrom(controls, client, g.left() + g.width() - 1, newRight - inner);
    }
    if (newRight + margin > client.width())
      ShiftFrom(controls, client, client.width() - 1, newRight + margin - client.width());
  }
  return client;
}
