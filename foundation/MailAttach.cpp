/*
 * Keeps the attachments of an e-mail as the item texts of a list box. Adding stores a chosen path
 * with a line break; reading runs each item through one cleaning step before its file name is
 * split off.
 */
#include "foundation/MailAttach.h"

#include <QListWidget>

#include "foundation/Util_Fun.h"
#include "platform/ui/Dialogs.h"

namespace mailattach {

bool AddFile(QListWidget& list) {
  const auto file = ui::Dialogs().OpenFile("附加檔案", "");
  if (!file) return false;
  list.addItem(QString::fromStdString(*file + "\r\n"));
  return true;
}

bool DeleteSelected(QListWidget& list) {
  QListWidgetItem* item = list.currentItem();
  // The current item may be unselected, so both are tested.
  if (!item || !item->isSelected()) return false;
  // takeItem hands over ownership, so the item must be deleted here.
  delete list.takeItem(list.row(item));
  return true;
}

std::string CleanPath(const std::string& item) { return TrimRight(RemoveControlChars(item)); }

std::string FileNameOf(const std::string& path) {
  const auto cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::vector<Entry> Entries(const QListWidget& list) {
  std::vector<Entry> out;
  out.reserve(list.count());
  for (int i = 0; i < list.count(); ++i) {
    std::string path = CleanPath(list.item(i)->text().toStdString());
    // Tested after cleaning, so an item holding only a line break is skipped.
    if (path.empty()) continue;
    // Taken before path is moved from.
    std::string name = FileNameOf(path);
    out.push_back({std::move(path), std::move(name)});
  }
  return out;
}

std::vector<std::string> Paths(const QListWidget& list) {
  std::vector<std::string> out;
  for (Entry& e : Entries(list)) out.push_back(std::move(e.path));
  return out;
}

}  // namespace mailattach
