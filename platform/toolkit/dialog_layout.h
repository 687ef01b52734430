// Room for the texts of a dialog. Templates were laid out for the font of their day; the face
// that draws them here may be wider, so a control whose text would be cut gets the width the
// text needs, and whatever stands to its right moves along, growing the boxes and the dialog
// that span it. Only geometry changes: ids, texts and order stay as the template has them.
#pragma once

#include <QRect>
#include <QSize>
#include <vector>

#include "platform/toolkit/dialog_template.h"

class QWidget;

struct PlacedControl {
  const DialogItemTemplate* item;
  QWidget* widget;
  QRect rect;  // pixels, in the dialog's client area
};

// The width in pixels the control's text needs at the widget's font and style, never less than
// it has; a label that may wrap over several lines gets the least width its lines fit in.
int TextWidthNeeded(const PlacedControl& control);

// Widens what needs it (moving the controls right of it) and returns the client size,
// grown where the template is too narrow. `margin` is the room kept at the right-hand edges.
QSize FitControlsToText(std::vector<PlacedControl>& controls, QSize client, int margin);
