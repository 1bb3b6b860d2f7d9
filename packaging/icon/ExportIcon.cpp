// Writes the program's icon as PNG files for the desktop entry, so the menu
// shows the same picture as the window. The window's drawing is 32 pixels:
// 32, 64 and 128 are that drawing with every pixel repeated, which keeps its
// hard edges; 16 and 48 are not whole multiples of it and are rendered from
// the scalable picture. That picture must stay the window's drawing, so it is
// compared with it here and the export fails when they drift apart.
#include "app/AppIcon.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

QImage renderSvg(QSvgRenderer& svg, int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    svg.render(&painter);
    painter.end();
    return image;
}

// The share of pixels whose colour or opacity differs by more than a quarter
// of the range in some channel: edges rendered smoothly stay below that.
double differingShare(const QImage& a, const QImage& b)
{
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int limit = 64;
            if (std::abs(qRed(p) - qRed(q)) > limit || std::abs(qGreen(p) - qGreen(q)) > limit
                || std::abs(qBlue(p) - qBlue(q)) > limit || std::abs(qAlpha(p) - qAlpha(q)) > limit)
                ++differing;
        }
    return double(differing) / (a.width() * a.height());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "Usage: %s ICON.svg OUTPUT-DIR\n", argv[0]);
        return 2;
    }
    // Drawing needs a GUI application but no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);

    const QImage drawn = kontrola::app::appIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    if (drawn.size() != QSize(32, 32)) {
        std::fprintf(stderr, "%s: the icon is %dx%d, not 32x32\n", argv[0], drawn.width(), drawn.height());
        return 1;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "%s: %s is not a valid SVG picture\n", argv[0], argv[1]);
        return 1;
    }
    const double share = differingShare(drawn, renderSvg(svg, 32));
    if (share > 0.05) {
        std::fprintf(stderr, "%s: %s no longer shows the window's icon: %.0f%% of its pixels differ at 32x32\n",
            argv[0], argv[1], share * 100);
        return 1;
    }

    const std::filesystem::path output = argv[2];
    for (int size : {16, 32, 48, 64, 128}) {
        const QImage image = size % 32 == 0
            ? drawn.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation)
            : renderSvg(svg, size);
        const std::filesystem::path file = output / std::to_string(size) / "kontrola.png";
        std::error_code ignored; // a folder that cannot be made fails the save below
        std::filesystem::create_directories(file.parent_path(), ignored);
        if (!image.save(QString::fromStdString(file.string()), "PNG")) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], file.c_str());
            return 1;
        }
    }
    return 0;
}
