/*
 * Selects, without signals, the first item whose data equals stepHz; with no match, index -1
 * clears the selection.
 */
#include "ui/widgets/StepChoice.h"

#include <QComboBox>
#include <QSignalBlocker>

void showStepChoice(QComboBox* box, int stepHz)
{
    int shown = -1;
    for (int i = 0; i < box->count() && shown < 0; ++i) {
        if (box->itemData(i).toInt() == stepHz)
            shown = i;
    }
    const QSignalBlocker blocker(box);
    box->setCurrentIndex(shown);
}
