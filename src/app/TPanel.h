#pragma once
#include <QFrame>

namespace kontrola::app {

// A plain container with a raised bevel one pixel wide, in the button-face colour.
class TPanel : public QFrame {
    Q_OBJECT
public:
    explicit TPanel(QWidget* parent);
};

} // namespace kontrola::app
