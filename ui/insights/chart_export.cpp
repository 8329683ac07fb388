#include "ui/insights/chart_export.h"

#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <memory>
#include <string_view>

#include "export/safe_save.h"
#include "export/workbook_writer.h"

namespace vantoro {

namespace {

// A view that is never shown, holding `chart` at `size` with its layout done.
std::unique_ptr<QChartView> picture_view(QChart* chart, QSize size) {
    auto view = std::make_unique<QChartView>(chart);
    view->setRenderHint(QPainter::Antialiasing);
    view->setFrameShape(QFrame::NoFrame);
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->resize(size);
    chart->resize(QSizeF(size));
    // The chart lays itself out on a posted request; do it now.
    if (chart->layout()) chart->layout()->activate();
    return view;
}

void draw(QChartView& view, QPainter& painter, const QRectF& target, QSize size) {
    painter.setRenderHint(QPainter::Antialiasing);
    view.scene()->render(&painter, target, QRectF(view.chart()->pos(), QSizeF(size)));
}

}  // namespace

QString format_suffix(chart_format format) {
    switch (format) {
        case chart_format::png: return "png";
        case chart_format::svg: return "svg";
        case chart_format::pdf: return "pdf";
    }
    return {};
}

QImage chart_image(QChart* chart, QSize size) {
    const auto view = picture_view(chart, size);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    draw(*view, painter, QRectF(QPointF(), QSizeF(size)), size);
    painter.end();
    return image;
}

QByteArray chart_file(QChart* chart, chart_format format, const QString& title, const QString& description,
                      QSize size) {
    const auto view = picture_view(chart, size);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const QRectF whole{QPointF(), QSizeF(size)};
    switch (format) {
        case chart_format::png: {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            draw(*view, painter, whole, size);
            painter.end();
            image.save(&buffer, "PNG");
            break;
        }
        case chart_format::svg: {
            QSvgGenerator svg;
            svg.setOutputDevice(&buffer);
            svg.setSize(size);
            svg.setViewBox(QRect(QPoint(), size));
            svg.setTitle(title);
            svg.setDescription(description);
            QPainter painter(&svg);
            painter.fillRect(whole, Qt::white);
            draw(*view, painter, whole, size);
            painter.end();
            break;
        }
        case chart_format::pdf: {
            QPdfWriter pdf(&buffer);
            pdf.setTitle(title);
            pdf.setCreator("Vantoro");
            constexpr int dpi = 96;
            pdf.setResolution(dpi);
            pdf.setPageSize(QPageSize(QSizeF(size) * 72.0 / dpi, QPageSize::Point));
            pdf.setPageMargins(QMarginsF());
            QPainter painter(&pdf);
            draw(*view, painter, QRectF(QPointF(), QSizeF(pdf.width(), pdf.height())), size);
            painter.end();
            break;
        }
    }
    return bytes;
}

QString write_whole_file(const std::string& path, const QByteArray& bytes) {
    if (bytes.isEmpty()) return "The picture could not be drawn.";
    try {
        save_whole_file(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                        {.work = "the save", .content = "the chart"});
    } catch (const export_error& e) {
        return QString::fromStdString(e.what());
    }
    return {};
}

}  // namespace vantoro
