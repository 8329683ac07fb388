// The Insights tab's charts, made with Qt Charts from numbers prepared off the window's thread.
// Each call makes a new chart, so the window's view and a saved image each get their own.
#pragma once

#include <QString>

#include "ui/logic/insight_charts.h"

class QChart;

namespace vantoro {

// Royalty and units per period as paired bars, each on its own axis (left: royalty, right:
// units), and royalty per unit as a line with points on a third axis.
QChart* make_period_chart(const period_chart& data);

// Shares of units and of royalty as paired bars (left axis, percent) and royalty per unit as
// points with whiskers from its -10% to its +10% value (right axis). `title` heads the chart.
QChart* make_share_chart(const share_chart& data, const QString& title);

}  // namespace vantoro
