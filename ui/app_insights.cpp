// App's Insights tab: charts of periods, stores and regions, and the data checks.
#include <QVBoxLayout>

#include <memory>

#include "ui/app.h"
#include "ui/insights/insights_panel.h"
#include "ui/prepared_load.h"

namespace vantoro {

void App::build_insights_tab() {
    auto* layout = new QVBoxLayout(tab_insights);
    layout->setContentsMargins(0, 0, 0, 0);
    insights = new insights_panel(dialogs_, tab_insights);
    layout->addWidget(insights);
}

void App::_take_insights(prepared_load& loaded) {
    insights->show_insights(std::make_shared<const insights_view>(std::move(loaded.insights)), &result->df_cleaned,
                            &result->row_lines);
}

}  // namespace vantoro
