#pragma once

#include <QString>

class QWidget;

namespace dramolex::ui {

// Shows the program's manual at a section (an anchor of the manual, empty
// for its top). There is one help window: asking again raises it and moves
// it to the asked section instead of opening another.
void showHelp(QWidget* asking, const QString& section = {});

// Makes F1 and the caption's help button open the manual at a window's section.
void installHelp(QWidget* window, const QString& section = {});

// The help window while it is open, else nullptr.
QWidget* helpWindow();

} // namespace dramolex::ui
