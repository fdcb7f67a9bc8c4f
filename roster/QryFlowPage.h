// The cashier window's roster lookup page 查名冊: the current pair's counterparties looked up
// by code or name on the cashier module's read-only roster table, the roster page untouched.
#pragma once

#include <QObject>

#include <string>

class QCheckBox;
class QWidget;
class TsComboBox;
class TsDbGrid;
class TsDbNavigator;
class TsEdit;

namespace db {
class DataSet;
}

namespace roster {

class TQryFlowPage : public QObject {
 public:
  // Builds the page inside page (QryFlowTs).
  TQryFlowPage(QWidget* window, QWidget* page);

  TsComboBox* QryFlow_KeyBox;
  TsEdit* QryFlow_FindEd;
  QCheckBox* QryFlow_KeyWord_Chk;  // 關建字
  TsDbNavigator* QryFlowDn;
  TsDbGrid* QryFlowDg;

  void QryFlow_KeyBoxChange();
  // Enter in the find edit: the keyword filter, or the nearest row.
  void QryFlow_FindEdKeyDown();
  void QryFlow_Filter(db::DataSet& ds, bool& accept) const;

 private:
  std::string KeyField() const;
};

}  // namespace roster
