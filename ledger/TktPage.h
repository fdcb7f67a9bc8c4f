// The parts of the notes page (TktTs) that the ledger and cashier windows build and run
// alike: the criteria block with its order key box, the links of the current note beside the
// mail attachments, the navigators' buttons, find by number and the cheque print's choices.
// Each window keeps what is its own (its grid columns, prints, account check, OK button).
#pragma once

#include <functional>
#include <string>

#include "data/TktList.h"

class QComboBox;
class QListWidget;
class QObject;
class QPushButton;
class QVBoxLayout;
class QWidget;
class TsDbGrid;
class TsDbNavigator;
class TsTable;

namespace printing {
class TRepHost;
}

namespace tktpage {

// The five ranges (gridEnd, when given, makes the widget that ends their row), the six single
// values, the three choice groups, the key box with the register's orders (at keyIndex),
// 尋找票號 and 起始票號, each row into lay.
void BuildCriteria(QWidget* page, QVBoxLayout* lay, const TTktCriteriaControls& c,
                   const std::function<QWidget*()>& gridEnd, QComboBox*& keyBox, int keyIndex, TsEdit*& findEd,
                   TsEdit*& repNoEd);
// A click on a choice group and Enter in a range's upper end or a single value run filter.
void ConnectCriteria(QObject* context, const TTktCriteriaControls& c, const std::function<void()>& filter);

// The links of the current note (票據處理紀錄, its navigator, the OK button and the grid) beside
// the mail attachments with their two buttons.
struct TTktBottom {
  TsDbNavigator*& relDn;
  QPushButton*& modifiedBn;
  TsDbGrid*& relDg;
  QListWidget*& attachList;
  QPushButton *&attachBn, *&delBn;
};
void BuildBottom(QWidget* page, QVBoxLayout* lay, const TTktBottom& b, const char* modifiedCaption,
                 const char* relDgName, const char* attachListName);

// The register's navigator offers insert, delete, post and cancel; the links' delete, post, cancel.
void ShowNavigatorButtons(TsDbNavigator* dn, TsDbNavigator* relDn);

// Find by number on the filtered register: its first order (the key box shows it without its
// handler), the nearest note of the pair, the grid focused on its number column.
void FindNo(TsTable& reg, QComboBox* keyBox, const std::string& no, TsDbGrid* grid);

// The register's order from the key box's item; a refused index is shown as an error.
void SetOrder(TsTable& reg, QComboBox* keyBox);

// 印明細表: the notes list as the criteria select it, read from host, the form made for this
// print only; windowTag "Io" for the cashier window, "" for the ledger's.
void PrintNotesList(printing::TRepHost* host, const TTktCriteriaControls& c, QComboBox* keyBox,
                    const std::string& windowTag);

// The cheques print from 應付 未兌 有效 only: the message of the first group not so; false then.
bool ChequeChoiceOk(const TTktCriteriaControls& c);

}  // namespace tktpage
