#include "ui/insights/chart_export.h"

#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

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
    const auto failure = [](int error) { return QString::fromLocal8Bit(std::strerror(error)); };
    if (bytes.isEmpty()) return "The picture could not be drawn.";
    // A new file of an unguessed name beside the target, made with the user's usual permissions.
    std::random_device random;
    std::string part;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".part-%08x%08x", random(), random());
        part = path + suffix;
        fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST) return failure(errno);
    }
    if (fd < 0) return failure(EEXIST);
    const char* at = bytes.constData();
    std::size_t left = static_cast<std::size_t>(bytes.size());
    while (left > 0) {
        const ssize_t written = ::write(fd, at, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            const int error = written < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(part.c_str());
            return failure(error);
        }
        at += written;
        left -= static_cast<std::size_t>(written);
    }
    if (::close(fd) != 0 || ::rename(part.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(part.c_str());
        return failure(error);
    }
    return {};
}

}  // namespace vantoro
