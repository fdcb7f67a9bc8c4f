// The attachment list of an e-mail: a list box whose items are file paths, filled through the
// dialog service's open-file dialog and emptied by deleting the selected item. The notes pages
// and the roster e-mail share one list and these helpers; what goes to platform/mail is the
// cleaned path of every item.
#pragma once

#include <string>
#include <vector>

class QListWidget;

namespace mailattach {

// One item ready for mail::Message::attachments.
struct Entry {
  std::string path;  // control characters removed, trailing blanks dropped
  std::string name;  // the last part of path: what the mail names the part
};

// Opens the open-file dialog (caption 附加檔案) and adds the chosen path as one item, ending with
// a line break as the list always kept it. False when the dialog was cancelled.
bool AddFile(QListWidget& list);
// Removes the selected item; false (nothing removed) when no item is selected.
bool DeleteSelected(QListWidget& list);

// An item's text as a path: control characters removed, right-trimmed.
std::string CleanPath(const std::string& item);
// The file name part of a path (after the last "/" or "\").
std::string FileNameOf(const std::string& path);

// Every item, in list order; blank items are left out.
std::vector<Entry> Entries(const QListWidget& list);
// The paths of Entries, for mail::Message::attachments.
std::vector<std::string> Paths(const QListWidget& list);

}  // namespace mailattach
