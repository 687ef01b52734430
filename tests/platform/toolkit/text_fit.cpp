/*
 * Measures each visible direct child text control of a window against its own size and against the
 * window's rectangle, adding one report line per failure. Labels are word-wrapped within their
 * current width, so an over-long word shows as extra width and wrapped text as extra height.
 * Button and group box titles are measured as one line plus the room Chrome adds for frame or
 * indicator. Group boxes are checked for width only.
 */
#include "tests/platform/toolkit/text_fit.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace {

// Keeps only the first 40 characters of the text, so long texts leave the report readable.
QString Report(const QString& text, QSize need, QSize has) {
  return QStringLiteral("\"%1\" needs %2 x %3, has %4 x %5")
      .arg(text.left(40))
      .arg(need.width())
      .arg(need.height())
      .arg(has.width())
      .arg(has.height());
}

// Room a control's frame and indicator take beside its text.
int Chrome(QWidget* control) {
  QStyle* style = control->style();
  if (qobject_cast<QCheckBox*>(control) != nullptr)
    return style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, control) +
           style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, control);
  // Group boxes get a fixed 8 pixels; other buttons get two button margins, one for each side.
  if (qobject_cast<QGroupBox*>(control) != nullptr) return 8;
  return 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, control);
}

}  // namespace

QStringList CutTexts(QWidget* window) {
  QStringList cut;
  QRect client = window->rect();
  for (QWidget* control : window->findChildren<QWidget*>()) {
    // Only direct children that are not hidden are measured.
    if (control->parentWidget() != window || control->isHidden()) continue;
    QFontMetrics metrics(control->font());
    QSize has = control->size();
    if (auto* label = qobject_cast<QLabel*>(control)) {
      if (label->text().isEmpty()) continue;
      QRect need =
          metrics.boundingRect(QRect(0, 0, has.width(), 1 << 20), Qt::TextWordWrap, label->text());
      if (need.width() > has.width() || need.height() > has.height())
        cut << Report(label->text(), need.size(), has);
      // A control that reaches outside the window's rectangle is reported even when its own text
      // fits.
      if (!client.contains(control->geometry())) cut << Report(label->text(), need.size(), {});
      continue;
    }
    QString text;
    if (auto* group = qobject_cast<QGroupBox*>(control))
      text = group->title();
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
      text = button->text();
    if (text.isEmpty()) continue;
    // One line, centred in its button: the face's height without the leading below.
    QSize need(metrics.size(Qt::TextShowMnemonic, text).width() + Chrome(control),
               metrics.height());
    // Group box titles sit on the frame line, so their height is left unchecked.
    bool framed = qobject_cast<QGroupBox*>(control) != nullptr;
    if (need.width() > has.width() || (!framed && need.height() > has.height()))
      cut << Report(text, need, has);
    if (!client.contains(control->geometry())) cut << Report(text, need, {});
  }
  return cut;
}
