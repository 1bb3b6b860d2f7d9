#include "app/TRadioGroup.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionGroupBox>

#include <algorithm>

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
    connect(group_, &QButtonGroup::idToggled, this, [this] { updateTabStop(); });
    updateTabStop();
}

// The group is one stop in the tab order, at its selected item (the first
// when none is selected); the arrow keys move between the items.
void TRadioGroup::updateTabStop()
{
    const int selected = std::max(itemIndex(), 0);
    for (int i = 0; i < count(); ++i)
        buttons_[static_cast<std::size_t>(i)]->setFocusPolicy(i == selected ? Qt::StrongFocus : Qt::ClickFocus);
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

// The items share the box's inner area evenly, one column, as the classic
// radio group lays them out; where the style draws the caption and the frame
// is the style's.
void TRadioGroup::placeButtons()
{
    if (buttons_.empty())
        return;
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const QRect inner = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, this);
    const int left = inner.left() + 6;
    const int each = std::max(inner.height() / count(), 1);
    for (int i = 0; i < count(); ++i)
        buttons_[static_cast<std::size_t>(i)]->setGeometry(left, inner.top() + i * each, inner.right() - left, each);
}

} // namespace kontrola::app
