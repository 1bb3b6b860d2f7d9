#include "app/TRadioGroup.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QRadioButton>

namespace kontrola::app {

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this))
{
    group_->setExclusive(true);
    for (int i = 0; i < items.size(); ++i) {
        auto* radio = new QRadioButton(items[i], this);
        group_->addButton(radio, i);
        buttons_.push_back(radio);
    }
    placeButtons();
}

int TRadioGroup::itemIndex() const
{
    return group_->checkedId();
}

void TRadioGroup::setItemIndex(int index)
{
    if (index >= 0 && index < count()) {
        buttons_[static_cast<std::size_t>(index)]->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked; let go of it to clear.
    if (QAbstractButton* checked = group_->checkedButton()) {
        group_->setExclusive(false);
        checked->setChecked(false);
        group_->setExclusive(true);
    }
}

QRadioButton* TRadioGroup::button(int index) const
{
    return buttons_.at(static_cast<std::size_t>(index));
}

void TRadioGroup::resizeEvent(QResizeEvent* event)
{
    QGroupBox::resizeEvent(event);
    placeButtons();
}

// The items share the height below the caption evenly, one column, as the
// classic radio group lays them out.
void TRadioGroup::placeButtons()
{
    if (buttons_.empty())
        return;
    const int captionHeight = fontMetrics().height();
    const int left = 8;
    const int top = captionHeight;
    const int available = height() - top - 2;
    const int each = available / count();
    for (int i = 0; i < count(); ++i)
        buttons_[static_cast<std::size_t>(i)]->setGeometry(left, top + i * each, width() - left - 2, each);
}

} // namespace kontrola::app
