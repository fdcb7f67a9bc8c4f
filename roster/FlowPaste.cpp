// The code paste-in of both windows (流量代號轉入 / 流量代號貼入): a number and a name per
// pasted line become a roster row of the current pair, the code being the lead followed by
// the number zero-filled to the length. Lines whose code the roster already holds are
// reported and left alone, so a block pasted twice creates nothing the second time.
#include <QPlainTextEdit>

#include "data/DmUnit.h"
#include "foundation/Util_Fun.h"
#include "platform/ui/Dialogs.h"
#include "roster/FlowPage.h"
#include "roster/Offering.h"

namespace roster {

int TFlowPage::FlowNo_InBnClick(QPlainTextEdit* calcMo, QPlainTextEdit* msgMo) {
  if (!Dm || !calcMo || !msgMo) return -1;
  const auto leadText = ui::Dialogs().Input("請指定前導碼", "請指定前導碼  ", "");
  if (!leadText) return -1;
  const auto lenText = ui::Dialogs().Input("請指定主碼長度", "請指定主碼長度  ", "4");
  if (!lenText) return -1;
  const std::string lead = Trim(*leadText);
  const int len = CodeLength(*lenText);
  msgMo->clear();
  auto log = [msgMo](const std::string& line) { msgMo->appendPlainText(QString::fromStdString(line)); };

  TsQuery& q = Dm->DmQ_;
  int created = 0;
  const QStringList lines = calcMo->toPlainText().split('\n');
  for (const QString& l : lines) {
    std::vector<std::string> parts;
    const int n = SplitText(l.toStdString(), " \t\r", parts, 5);
    if (n <= 0) continue;
    std::string code, name;
    if (n == 1 && IsLedger()) {
      // A name alone takes the next running number.
      code = PastedCode(lead, created + 1, len);
      name = parts[0];
    } else {
      const auto number = PastedNumber(parts[0]);
      if (!number) {
        log("編號錯誤：" + parts[0]);
        continue;
      }
      code = PastedCode(lead, *number, len);
      name = n > 1 ? parts[1] : "";
    }
    if (name.empty()) {
      log("流量名稱空白：" + code);  // the roster keeps no row without a name
      continue;
    }
    const std::vector<db::Value> pair{db::Value(CurCoNo), db::Value(CurTp), db::Value(code)};
    const bool exists = q.OpenSql(" select 1 from Flow where CoNo = :CoNo and Tp = :Tp and FlowNo = :FlowNo ", pair);
    q.CloseIfOpen();
    if (exists) {
      log("流量代號已存在，略過：" + code + " " + name);
      continue;
    }
    const bool ok = q.RunSql(
        " insert into Flow (CoNo, Tp, FlowNo, FlowName, FlowTp, 列印) values (:CoNo, :Tp, :FlowNo, :FlowName, 'A', 'A') ",
        {db::Value(CurCoNo), db::Value(CurTp), db::Value(code), db::Value(name)});
    const std::string error = q.SqlError();
    q.CloseIfOpen();
    if (!ok) {
      log("無法新增流量代號：" + code + " " + name + " : " + error);
      continue;
    }
    ++created;
    log(std::to_string(created) + " [" + code + "][" + name + "]");
  }
  if (Flow().Active()) Flow().Refresh();
  return created;
}

}  // namespace roster
