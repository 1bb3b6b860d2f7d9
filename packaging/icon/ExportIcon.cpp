// Writes the window's own icon as PNG files for the desktop entry, so the
// menu shows the same picture as the window: the 32-pixel drawing as it is,
// and a 64-pixel copy with every pixel doubled, which keeps its hard edges.
#include "app/AppIcon.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "Usage: %s ICON-32.png ICON-64.png\n", argv[0]);
        return 2;
    }
    // Drawing needs a GUI application but no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);

    const QImage icon = kontrola::app::appIcon().pixmap(32, 32).toImage();
    if (icon.size() != QSize(32, 32)) {
        std::fprintf(stderr, "%s: the icon is %dx%d, not 32x32\n", argv[0], icon.width(), icon.height());
        return 1;
    }
    const QImage doubled = icon.scaled(64, 64, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    for (const auto& [image, file] : {std::pair{icon, argv[1]}, std::pair{doubled, argv[2]}}) {
        if (!image.save(QString::fromLocal8Bit(file), "PNG")) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], file);
            return 1;
        }
    }
    return 0;
}
