// 403 開發中: the form 403 summary of the tax rows of a range of filing months.
#include <memory>

#include "cashier/Io.h"
#include "data/DmUnit.h"
#include "data/TaxSums.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/Util_Fun.h"
#include "printing/Tax403Rep.h"

// Asks for the first and last filing month, narrows the tax table to them for the current pair,
// sums those rows and prints the form, then reopens the table on the whole pair. Cancelling either
// question leaves the table untouched.
void TIoForm::Tax403RepBnClick() {
  if (!Dm) return;
  std::string start;
  if (!PromptYearMonth("403報表列印", "起始年月:", start)) return;
  std::string end = NextYearMonth(start, YmdSep);
  if (!PromptYearMonth("403報表列引", "截止年月:", end)) return;
  TsTable& t = Dm->Tax_;
  t.Close();
  t.SetIndexFieldNames("Cono;Tp;Ym;Fmt;VolNo;Sno");
  t.Open();
  // The bounds fill the index's first three fields, so both end months are included.
  t.SetRange({db::Value(CurCoNo), db::Value(CurTp), db::Value(start)},
             {db::Value(CurCoNo), db::Value(CurTp), db::Value(end)});
  const std::vector<TTaxSumRow> rows = TaxSumRows(t);
  {
    auto form = std::make_unique<printing::TTax403RepForm>();
    form->SetSums(Tax403Sums(rows));
    form->Print(this);
  }
  t.Close();
  t.Open();
  TDm::RangeOnPair(t);
}
