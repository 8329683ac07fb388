#include "ui/insights/chart_builders.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QLegend>
#include <QLegendMarker>
#include <QLogValueAxis>
#include <QLineSeries>
#include <QScatterSeries>
#include <QStringList>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantoro {

namespace {

const QColor first_color(0x2a, 0x6f, 0xb0);   // royalty, share of units
const QColor second_color(0xe3, 0x9a, 0x1a);  // units, share of royalty
const QColor rate_color(0xc0, 0x39, 0x2b);    // royalty per unit and its band

// Category labels turn upright once there are too many to stand side by side.
constexpr int upright_labels_from = 13;

QBarCategoryAxis* category_axis(const std::vector<std::string>& names, const QString& title) {
    QStringList labels;
    for (const std::string& name : names) labels << QString::fromStdString(name);
    auto* axis = new QBarCategoryAxis;
    axis->append(labels);
    axis->setTitleText(title);
    if (labels.size() >= upright_labels_from) axis->setLabelsAngle(-90);
    return axis;
}

// The smallest and largest finite values of `values`; both 0 when there are none.
std::pair<double, double> finite_range(const std::vector<std::vector<double>>& values) {
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (const auto& list : values)
        for (double v : list)
            if (std::isfinite(v)) {
                low = std::min(low, v);
                high = std::max(high, v);
            }
    if (low > high) low = high = 0;  // nothing to show
    return {low, high};
}

// A value axis over `values` (NaN and infinities left out) that includes zero when `from_zero`.
// Values that are all zero or more never get an axis below zero (no "-0.00" under positive
// rates). Whole numbers are labelled without decimals.
QValueAxis* value_axis(const std::vector<std::vector<double>>& values, const QString& title, bool from_zero,
                       bool whole_numbers = false) {
    auto [low, high] = finite_range(values);
    const bool none_negative = low >= 0;
    if (from_zero) {
        low = std::min(low, 0.0);
        high = std::max(high, 0.0);
    }
    if (low == high) {
        const double pad = low == 0 ? 1.0 : std::fabs(low) * 0.1;
        low -= from_zero && low == 0 ? 0 : pad;
        high += pad;
    } else {
        // Room above (and below, away from zero) so that no point sits on the frame.
        const double pad = (high - low) * 0.05;
        if (!(from_zero && high == 0)) high += pad;
        if (!(from_zero && low == 0)) low -= pad;
    }
    if (none_negative) low = std::max(low, 0.0);
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setRange(low, high);
    axis->applyNiceNumbers();
    if (none_negative && axis->min() < 0) axis->setMin(0);
    if (whole_numbers) axis->setLabelFormat("%.0f");
    return axis;
}

// The axis of royalty per unit: a logarithmic one when every rate is above zero and the largest
// is more than 20 times the smallest, so that one large rate does not press the others onto the
// bottom; otherwise a value axis that starts at zero for rates that are all zero or more.
QAbstractAxis* rate_axis_for(const std::vector<std::vector<double>>& values) {
    const auto [low, high] = finite_range(values);
    if (low > 0 && high / low > 20) {
        auto* axis = new QLogValueAxis;
        axis->setTitleText("Royalty per unit (log scale)");
        axis->setBase(10);
        axis->setMinorTickCount(-1);
        axis->setRange(std::pow(10.0, std::floor(std::log10(low))), std::pow(10.0, std::ceil(std::log10(high))));
        axis->setLabelFormat("%g");
        return axis;
    }
    return value_axis(values, "Royalty per unit", false);
}

QBarSet* bar_set(const QString& label, const std::vector<double>& values, const QColor& color) {
    auto* set = new QBarSet(label);
    for (double v : values) set->append(std::isfinite(v) ? v : 0.0);
    set->setColor(color);
    set->setBorderColor(color.darker(120));
    return set;
}

void hide_legend_entry(QChart* chart, QAbstractSeries* series) {
    for (QLegendMarker* marker : chart->legend()->markers(series)) marker->setVisible(false);
}

// A line's or points' legend entry in the series' own shape (a line, a dot), so that the band
// and the rate, drawn in one colour, are told apart; bars keep their filled squares.
void shape_legend_entry(QChart* chart, QAbstractSeries* series) {
    for (QLegendMarker* marker : chart->legend()->markers(series)) marker->setShape(QLegend::MarkerShapeFromSeries);
}

QChart* new_chart(const QString& title) {
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->legend()->setAlignment(Qt::AlignBottom);

    chart->setAnimationOptions(QChart::NoAnimation);
    return chart;
}

void attach(QChart* chart, QAbstractSeries* series, QAbstractAxis* x, QAbstractAxis* y) {
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
}

}  // namespace

QChart* make_period_chart(const period_chart& data) {
    QChart* chart = new_chart("Royalty and units by sales period");
    const std::size_t n = data.categories.size();

    auto* x = category_axis(data.categories, "Sales period");
    auto* royalty_axis = value_axis({data.royalty}, "Royalty", true);
    auto* units_axis = value_axis({data.units}, "Units", true, true);
    auto* rate_axis = value_axis({data.rate}, "Royalty per unit", false);
    royalty_axis->setLabelsColor(first_color.darker(130));
    units_axis->setLabelsColor(second_color.darker(150));
    rate_axis->setLabelsColor(rate_color);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(royalty_axis, Qt::AlignLeft);
    chart->addAxis(units_axis, Qt::AlignRight);
    chart->addAxis(rate_axis, Qt::AlignRight);

    // Two bar series on one category axis stand side by side in each category, each on its own
    // value axis.
    auto* royalty = new QBarSeries;
    royalty->append(bar_set("Royalty", data.royalty, first_color));
    auto* units = new QBarSeries;
    units->append(bar_set("Units", data.units, second_color));
    attach(chart, royalty, x, royalty_axis);
    attach(chart, units, x, units_axis);

    auto* line = new QLineSeries;
    line->setName("Royalty per unit");
    line->setColor(rate_color);
    QPen pen(rate_color);
    pen.setWidth(2);
    line->setPen(pen);
    auto* points = new QScatterSeries;
    points->setColor(rate_color);
    points->setBorderColor(rate_color);
    points->setMarkerSize(7);
    for (std::size_t i = 0; i < n; ++i) {
        if (std::isnan(data.rate[i])) continue;
        line->append(static_cast<double>(i), data.rate[i]);
        points->append(static_cast<double>(i), data.rate[i]);
    }
    attach(chart, line, x, rate_axis);
    attach(chart, points, x, rate_axis);
    shape_legend_entry(chart, line);
    hide_legend_entry(chart, points);
    return chart;
}

QChart* make_share_chart(const share_chart& data, const QString& title) {
    QChart* chart = new_chart(title);
    const std::size_t n = data.categories.size();

    auto* x = category_axis(data.categories, QString());
    auto* share_axis = value_axis({data.unit_share, data.royalty_share}, "Share (%)", true);
    QAbstractAxis* rate_axis = rate_axis_for({data.low, data.high, data.rate});
    rate_axis->setLabelsColor(rate_color);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(share_axis, Qt::AlignLeft);
    chart->addAxis(rate_axis, Qt::AlignRight);

    auto* shares = new QBarSeries;
    shares->append(bar_set("Share of units", data.unit_share, first_color));
    shares->append(bar_set("Share of royalty", data.royalty_share, second_color));
    attach(chart, shares, x, share_axis);

    // The band: an "I" from the -10% value to the +10% value at each category.
    constexpr double cap = 0.12;
    bool named = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::isnan(data.low[i]) || std::isnan(data.high[i])) continue;
        auto* whisker = new QLineSeries;
        const auto at = static_cast<double>(i);
        for (auto [px, py] : {std::pair{at - cap, data.low[i]}, {at + cap, data.low[i]}, {at, data.low[i]},
                              {at, data.high[i]}, {at - cap, data.high[i]}, {at + cap, data.high[i]}})
            whisker->append(px, py);
        whisker->setColor(rate_color);
        whisker->setName(QString::fromUtf8("\u00B110% band"));
        attach(chart, whisker, x, rate_axis);
        shape_legend_entry(chart, whisker);
        if (named) hide_legend_entry(chart, whisker);
        named = true;
    }
    auto* points = new QScatterSeries;
    points->setName("Royalty per unit");
    points->setColor(rate_color);
    points->setBorderColor(Qt::white);
    points->setMarkerSize(10);
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isnan(data.rate[i])) points->append(static_cast<double>(i), data.rate[i]);
    attach(chart, points, x, rate_axis);
    shape_legend_entry(chart, points);
    return chart;
}

}  // namespace vantoro
