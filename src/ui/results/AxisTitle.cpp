/*
 * Joins the names with ", " and breaks the line after any name that takes it past height/6
 * characters. With height 30 the limit is 5, so "A1, B2, " breaks and "C3" starts the second line.
 */
#include "ui/results/AxisTitle.h"

#include <algorithm>

namespace kr {

QString BuildAxisTitle(const QStringList& names, int height, int maxLines) {
    const qsizetype perLine = std::max(1, height / 6);
    QString title;
    int lines = 1;
    qsizetype lineStart = 0;
    for (const QString& name : names) {
        title += name + ", ";
        // A line ends after the name that took it past its length.
        if (title.size() - lineStart > perLine) {
            title += '\n';
            lineStart = title.size();
            ++lines;
        }
    }
    if (title.endsWith('\n')) {
        title.chop(1);
        --lines;
    }
    // The trailing newline goes first, so this chop also reaches a ", " that ended a broken line.
    if (title.endsWith(", ")) title.chop(2);
    if (lines > maxLines) return QString("%1 variables").arg(names.size());
    return title;
}

} // namespace kr
