/*
 * Lays out radio buttons in columns and gives each its list position as its id in an exclusive
 * QButtonGroup, so that ids and positions in buttons_ agree and one index serves clicks, choices
 * and texts.
 */
#include "foundation/RadioGroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

TsRadioGroup::TsRadioGroup(const std::string& caption, const std::vector<std::string>& items, QWidget* parent,
                           int columns)
    : QGroupBox(QString::fromStdString(caption), parent), group_(new QButtonGroup(this)) {
  group_->setExclusive(true);
  auto* lay = new QGridLayout(this);
  lay->setContentsMargins(6, 2, 6, 2);
  lay->setVerticalSpacing(0);
  if (columns < 1) columns = 1;
  const int rows = (static_cast<int>(items.size()) + columns - 1) / columns;
  for (size_t i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(QString::fromStdString(items[i]), this);
    group_->addButton(b, static_cast<int>(i));
    // Filling goes down before across: 5 items in 2 columns give 3 rows, so item 4 lands in row 1,
    // column 1. An empty list gives 0 rows, but then the loop body, with its division, does not
    // run.
    lay->addWidget(b, static_cast<int>(i) % rows, static_cast<int>(i) / rows);
    buttons_.push_back(b);
  }
  connect(group_, &QButtonGroup::idClicked, this, [this](int id) { emit Clicked(id); });
}

int TsRadioGroup::ItemIndex() const { return group_->checkedId(); }

void TsRadioGroup::SetItemIndex(int index) {
  if (index < 0 || index >= Count()) {
    // An exclusive group keeps one button checked; lift that while clearing.
    group_->setExclusive(false);
    for (auto* b : buttons_) b->setChecked(false);
    group_->setExclusive(true);
    return;
  }
  buttons_[static_cast<size_t>(index)]->setChecked(true);
}

std::string TsRadioGroup::ItemText(int index) const {
  if (index < 0 || index >= Count()) return {};
  return buttons_[static_cast<size_t>(index)]->text().toStdString();
}
