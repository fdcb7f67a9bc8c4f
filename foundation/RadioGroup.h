// A captioned group of radio buttons chosen by index, as the settings pages use them.
#pragma once

#include <QGroupBox>

#include <string>
#include <vector>

class QButtonGroup;
class QRadioButton;

class TsRadioGroup : public QGroupBox {
  Q_OBJECT
 public:
  // Items are laid out top to bottom in columns columns.
  TsRadioGroup(const std::string& caption, const std::vector<std::string>& items, QWidget* parent = nullptr,
               int columns = 1);

  int Count() const { return static_cast<int>(buttons_.size()); }
  // The chosen item, -1 when none.
  int ItemIndex() const;
  // Chooses an item (-1 or out of range clears the choice) without raising Clicked.
  void SetItemIndex(int index);
  std::string ItemText(int index) const;
  // The chosen item's text, "" when none.
  std::string CurrentText() const { return ItemText(ItemIndex()); }
  QRadioButton* Button(int index) const { return buttons_.at(static_cast<size_t>(index)); }

 signals:
  // A click by the user on an item.
  void Clicked(int index);

 private:
  QButtonGroup* group_;
  std::vector<QRadioButton*> buttons_;
};
