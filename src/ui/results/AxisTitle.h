#pragma once

#include <QString>
#include <QStringList>

namespace kr {

// The title of a value axis: the names of the series drawn against it, separated by ", ",
// with a line break wherever a line has grown past `height` / 6 characters (`height`: the
// pixel height the axis has). Titles longer than `maxLines` lines would crowd the chart;
// such a title counts the names instead ("627 variables").
QString BuildAxisTitle(const QStringList& names, int height, int maxLines);

} // namespace kr
