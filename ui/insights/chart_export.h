// A chart as a picture: a PNG, SVG or PDF file, or an image for the clipboard. The chart is drawn
// afresh in a view of its own at a fixed size, so what is saved does not depend on the window.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <string>

class QChart;

namespace vantoro {

enum class chart_format { png, svg, pdf };

// "png", "svg", "pdf".
QString format_suffix(chart_format format);

// The size a chart is saved and copied at, in pixels (SVG and PDF: at 96 dots per inch).
inline constexpr QSize chart_picture_size(1200, 700);

// `chart` (taken over and deleted) drawn at `size` on white.
QImage chart_image(QChart* chart, QSize size = chart_picture_size);

// `chart` (taken over and deleted) as the bytes of a file in `format`, with `title` and
// `description` as the SVG's title and description and the PDF's title.
QByteArray chart_file(QChart* chart, chart_format format, const QString& title, const QString& description,
                      QSize size = chart_picture_size);

// Writes `bytes` to the file at `path` (the name's bytes, see ui/file_names.h) by the workbook
// export's rules (export/safe_save.h): into a new file beside it, which then takes the name, so a
// file already there is replaced only by a complete one and keeps its permissions; only a regular
// file is replaced, and no other user's link is followed. Returns the reason it could not be
// written, or an empty text.
QString write_whole_file(const std::string& path, const QByteArray& bytes);

}  // namespace vantoro
