#pragma once
#include <QGroupBox>
#include <QStringList>

#include <vector>

class QButtonGroup;
class QRadioButton;

namespace kontrola::app {

// A captioned box of radio buttons in one column; the selected item is its index.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent);

    int itemIndex() const;
    // -1 selects nothing.
    void setItemIndex(int index);
    QRadioButton* button(int index) const;
    int count() const { return static_cast<int>(buttons_.size()); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeButtons();
    void updateTabStop();

    QButtonGroup* group_;
    std::vector<QRadioButton*> buttons_;
};

} // namespace kontrola::app
