#pragma once

class QComboBox;

// Shows a tuning step in a box of steps whose items carry their hertz: the
// item of that step, or none when the box has no such item. The box does not
// announce it: it shows the step, it does not ask for it.
void showStepChoice(QComboBox* box, int stepHz);
