/*
 * Builds a two-column grid of IndicatorWidget dials from the settings group "Indicators" and
 * routes values to them. readSettings sets count and a map from index to name. The constructor
 * then creates a dial for each index whose name is usable, filling rows left to right, and records
 * it by index and by name. Values by index and values by name arrive through separate slots, and
 * the dials last set by name are the ones SLOT_sessionEnded clears.
 */
#include "ui/widgets/IndicatorPanel.h"

#include "core/ProgramSettings.h"
#include "core/QLogger.h"
#include "core/SettingsAsWritten.h"
#include "ui/widgets/IndicatorWidget.h"

#include <QGridLayout>
#include <QSettings>

namespace {

// An indicator name is also the name of its settings group: a separator would
// nest groups, so such a name is refused.
bool usableName(const QString& name)
{
    return !name.isEmpty() && !name.contains('/') && !name.contains('\\');
}

} // namespace

IndicatorPanel::IndicatorPanel(QWidget* parent) : QWidget(parent)
{
    readSettings();
    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(2);
    // An index without a name or with a refused name gets no dial and leaves no gap in the grid;
    // only a refused non-empty name is logged.
    for (int n = 0; n < count; ++n) {
        const QString name = namesByIndex.value(n);
        if (!usableName(name)) {
            if (!name.isEmpty())
                QLogger::logError(LogModule,
                                  QString("IndicatorPanel: indicator name \"%1\" refused").arg(name));
            continue;
        }
        auto* dial = new IndicatorWidget(n, name, this);
        grid->addWidget(dial, gridRow, gridColumn, 1, 1);
        if (++gridColumn > 1) {
            gridColumn = 0;
            ++gridRow;
        }
        dialsByIndex.insert(n, dial);
        // When two indices share a name, values sent by name reach only the later dial.
        dialsByName.insert(name, dial);
    }
}

void IndicatorPanel::readSettings()
{
    auto settings = ProgramSettings::open();
    settings->beginGroup("Indicators");
    // On first start count is written as 0, so no dial is built on this run.
    if (!settings->contains("count")) {
        // First start: an example the operator can switch on by raising the
        // count; a name the operator wrote stays theirs.
        settings->setValue("count", 0);
        if (!ProgramSettings::textAsWritten(*settings, "I0_Name") && !settings->contains("I0_Name"))
            settings->setValue("I0_Name", "example");
        return;
    }
    bool ok = false;
    const int configured = settings->value("count").toInt(&ok);
    // A count that is not a number or lies outside 0..MaxIndicators is logged and leaves count at
    // 0.
    if (!ok || configured < 0 || configured > MaxIndicators) {
        QLogger::logError(LogModule, QString("IndicatorPanel: indicator count \"%1\" refused (0 to %2)")
                                         .arg(settings->value("count").toString())
                                         .arg(MaxIndicators));
        return;
    }
    count = configured;
    for (int n = 0; n < count; ++n) {
        const QString key = QString("I%1_Name").arg(n);
        // Names are written by hand, and name the dial's own group.
        if (const std::optional<QString> name = ProgramSettings::textAsWritten(*settings, key))
            namesByIndex.insert(n, *name);
    }
}

void IndicatorPanel::SLOT_updateIndicator(int indicator_code, int indicator_value)
{
    if (IndicatorWidget* dial = dialsByIndex.value(indicator_code)) {
        // A value by index means the dial no longer shows a session value, so the end of the
        // session leaves it alone.
        showingSessionValues.remove(dial);
        dial->SLOT_updateValue(indicator_value);
    }
}

void IndicatorPanel::SLOT_updateIndicatorValue(QString name, double value)
{
    if (IndicatorWidget* dial = dialsByName.value(name)) {
        showingSessionValues.insert(dial);
        dial->SLOT_updateDValue(value);
    }
}

void IndicatorPanel::SLOT_sessionEnded()
{
    for (IndicatorWidget* dial : qAsConst(showingSessionValues))
        dial->clearValue();
    showingSessionValues.clear();
}
