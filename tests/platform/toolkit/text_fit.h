// What a window cuts: every text of its labels, buttons, check boxes and group boxes measured
// at the font and style it is drawn with, against the room its control has.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// One line per text that does not show whole ("Symbol Name:" needs 80 x 13, has 70 x 13) or
// whose control sticks out of the window (it has 0 x 0 then).
QStringList CutTexts(QWidget* window);
