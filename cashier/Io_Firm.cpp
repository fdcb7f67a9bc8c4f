// The vendor and customer pages: the two shared rolls, found and sorted by a key box, the
// list prints, the vendor workbook, and the private label list printed in as many copies as
// each row asks. On the settings page: the vendor import from a text file and the copy of
// every vendor into the customers.
#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "cashier/Io.h"
#include "data/DmUnit.h"
#include "data/Pickers.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/cbn.h"
#include "foundation/ExportSheet.h"
#include "foundation/JobGuard.h"
#include "foundation/PaperSet.h"
#include "foundation/PriDmUnit.h"
#include "foundation/RadioGroup.h"
#include "foundation/ReportData.h"
#include "foundation/TextIo.h"
#include "foundation/ReturnKey.h"
#include "foundation/Util_Fun.h"
#include "foundation/sTable_Edits.h"
#include "foundation/sTable_Grid.h"
#include "platform/ui/Dialogs.h"
#include "printing/CustRep.h"
#include "printing/FirmRep.h"
#include "printing/RepHost.h"

namespace {

// One grid column written as a literal, so that the page builders can list their columns as a
// table. The texts are held as plain pointers, so they must outlive the call to SetColumns.
struct Col {
  const char* field;
  const char* title;
  int width;
  bool ime;  // the column switches the input method on
};

// Builds the whole list first and hands it to the grid in one call, in the order given. A column
// without the input method flag keeps the column type's own default mode.
void SetColumns(TsDbGrid* grid, std::initializer_list<Col> cols) {
  std::vector<TsDbColumn> columns;
  for (const Col& c : cols) {
    TsDbColumn col;
    col.FieldName = c.field;
    col.TitleCaption = c.title;
    col.Width = c.width;
    if (c.ime) col.ImeMode = "imOpen";
    columns.push_back(col);
  }
  grid->SetColumns(std::move(columns));
}

// New, delete, save and cancel only.
void EditButtonsOnly(TsDbNavigator* dn) {
  using N = TsDbNavigator;
  // Walks every button and sets its visibility either way, so the result does not depend on what
  // the navigator showed before.
  for (int b = 0; b < N::kButtons; ++b) {
    const bool shown = b == N::nbInsert || b == N::nbDelete || b == N::nbPost || b == N::nbCancel;
    dn->ButtonAt(static_cast<N::Button>(b))->setVisible(shown);
  }
}



// The label band's height in report pixels (its width, 783, is the page's).
constexpr int kLabelHeight = 219;

}  // namespace

// ---------------------------------------------------------------------------------------
// Building the pages
// ---------------------------------------------------------------------------------------

void TIoForm::BuildFirmPages() {
  {
    QWidget* page = Page("FirmTs");
    auto* g = new QGridLayout(page);
    FirmDn = new TsDbNavigator(page);
    FirmDn->setObjectName("FirmDn");
    EditButtonsOnly(FirmDn);
    FirmFindEd = new TsEdit(page);
    FirmFindEd->setObjectName("FirmFindEd");
    FirmFindEd->setMinimumWidth(140);
    FirmKeyBox = new TsComboBox(page);
    FirmKeyBox->setObjectName("FirmKeyBox");
    FirmKeyBox->addItems({"廠商編號", "廠商"});
    // Keys run parallel to the items above: item 0 sorts on FirmNo, item 1 on Firm. Adding or
    // moving an item means changing both lists, or a find would search the wrong field.
    FirmKeyBox->Keys = {"FirmNo", "Firm"};
    Firm_RepBn = new QPushButton("列印清單", page);
    Firm_RepBn->setObjectName("Firm_RepBn");
    Firm_ExcelBn = new QPushButton("Excel", page);
    Firm_ExcelBn->setObjectName("Firm_ExcelBn");
    Cbn4 = HelpButton(page, "Cbn4", "出納廠商");
    FirmDg = new TsDbGrid(page);
    FirmDg->setObjectName("FirmDg");
    SetColumns(FirmDg, {{"FirmNo", "廠商編號", 80, false}, {"Firm", "廠商", 120, true},
                        {"FullName", "廠商全銜", 200, true}, {"TaxTp", "稅別", 50, false},
                        {"TktDays", "票期", 50, false}, {"Tel", "電話", 100, false},
                        {"Fax", "傳真", 100, false}, {"Atel", "手機", 100, false},
                        {"Email", "Email", 150, false}, {"Zcode", "郵遞區號", 64, false},
                        {"Adrs", "地址", 240, true}, {"Discount", "折扣", 50, false},
                        {"Rem", "備註", 200, true}});
    PrnFirmNoEd = new TsEdit(page);
    PrnFirmNoEd->setObjectName("PrnFirmNoEd");
    PrnFirmNoEd->setMinimumWidth(120);
    FirmPrnBn = new QPushButton("列印名條", page);
    FirmPrnBn->setObjectName("FirmPrnBn");
    FirmPrnDn = new TsDbNavigator(page);
    FirmPrnDn->setObjectName("FirmPrnDn");
    EditButtonsOnly(FirmPrnDn);
    FirmPrnDg = new TsDbGrid(page);
    FirmPrnDg->setObjectName("FirmPrnDg");
    SetColumns(FirmPrnDg, {{"FirmNo", "廠商編號", 80, false}, {"Firm", "廠商", 120, false},
                           {"FullName", "廠商全銜", 200, false}, {"Adrs", "地址", 260, false},
                           {"Zcode", "郵遞區號", 64, false}, {"Sno", "列印順序", 64, false},
                           {"Amt", "列印數量", 64, false}});
    // The page is built even when a data module is absent; its grids and navigators then stay
    // unbound, and the handlers that use the tables test the pointers again.
    if (Dm) {
      FirmDn->SetDataSource(&Dm->FirmDs);
      FirmDg->SetDataSource(&Dm->FirmDs);
    }
    if (PriDm) {
      FirmPrnDn->SetDataSource(&PriDm->FirmPrnDs);
      FirmPrnDg->SetDataSource(&PriDm->FirmPrnDs);
    }
    g->addWidget(FirmDn, 0, 0);
    g->addWidget(new QLabel("尋找", page), 0, 1);
    g->addWidget(FirmFindEd, 0, 2);
    g->addWidget(FirmKeyBox, 0, 3);
    g->addWidget(Firm_RepBn, 0, 4);
    g->addWidget(Firm_ExcelBn, 0, 5);
    g->addWidget(Cbn4, 0, 6);
    g->addWidget(FirmDg, 1, 0, 1, 8);
    g->addWidget(new QLabel("要印名條的 廠商編號", page), 2, 1, 1, 2, Qt::AlignRight);
    g->addWidget(PrnFirmNoEd, 2, 3);
    g->addWidget(FirmPrnBn, 2, 4);
    g->addWidget(FirmPrnDn, 2, 0);
    g->addWidget(FirmPrnDg, 3, 0, 1, 8);
    g->setColumnStretch(7, 1);
    g->setRowStretch(1, 3);
    g->setRowStretch(3, 2);

    // Connected after the items were added, because filling an empty combo box selects its first
    // item and would already fire the change handler and reorder the table.
    connect(FirmKeyBox, &QComboBox::currentIndexChanged, this, [this](int) { FirmKeyBoxChange(); });
    OnReturn(FirmFindEd, [this] { FirmFindEdKeyDown(); });
    OnReturn(PrnFirmNoEd, [this] { PrnFirmNoEdKeyDown(); });
    connect(Firm_RepBn, &QPushButton::clicked, this, [this] { Firm_RepBnClick(); });
    connect(Firm_ExcelBn, &QPushButton::clicked, this, [this] { Firm_ExcelBnClick(); });
    connect(FirmPrnBn, &QPushButton::clicked, this, [this] { FirmPrnBnClick(); });
  }
  {
    QWidget* page = Page("CustTs");
    auto* g = new QGridLayout(page);
    CustDn = new TsDbNavigator(page);
    CustDn->setObjectName("CustDn");
    EditButtonsOnly(CustDn);
    CustFindEd = new TsEdit(page);
    CustFindEd->setObjectName("CustFindEd");
    CustFindEd->setMinimumWidth(140);
    CustKeyBox = new TsComboBox(page);
    CustKeyBox->setObjectName("CustKeyBox");
    CustKeyBox->addItems({"客戶編號", "客戶", ""});
    // The blank third item has a blank key, and a find made while it is chosen returns without
    // moving the customer table.
    CustKeyBox->Keys = {"CustNo", "Cust", ""};
    Cust_RepBn = new QPushButton("列印清單", page);
    Cust_RepBn->setObjectName("Cust_RepBn");
    CustDg = new TsDbGrid(page);
    CustDg->setObjectName("CustDg");
    SetColumns(CustDg, {{"CustNo", "客戶編號", 80, false}, {"Cust", "客戶", 120, true},
                        {"FullName", "客戶全銜", 200, true}, {"TktDays", "票期", 50, false},
                        {"TxtType", "稅別", 50, false}, {"Tel", "電話", 100, false},
                        {"Fax", "傳真", 100, false}, {"Adrs", "地址", 240, true},
                        {"Zcode", "郵遞區號", 64, false}, {"Rem", "備註", 200, true},
                        {"Discount", "折扣", 50, false}, {"Atel", "手機", 100, false},
                        {"Email", "Email", 150, false}});
    if (Dm) {
      CustDn->SetDataSource(&Dm->CustDs);
      CustDg->SetDataSource(&Dm->CustDs);
    }
    g->addWidget(CustDn, 0, 0);
    g->addWidget(new QLabel("尋找", page), 0, 1);
    g->addWidget(CustFindEd, 0, 2);
    g->addWidget(CustKeyBox, 0, 3);
    g->addWidget(Cust_RepBn, 0, 4);
    g->addWidget(CustDg, 1, 0, 1, 6);
    g->setColumnStretch(5, 1);
    connect(CustKeyBox, &QComboBox::currentIndexChanged, this, [this](int) { CustKeyBoxChange(); });
    OnReturn(CustFindEd, [this] { CustFindEdKeyDown(); });
    connect(Cust_RepBn, &QPushButton::clicked, this, [this] { Cust_RepBnClick(); });
  }
}

// Entering the vendor page: the vendors open, the label list in print order.
void TIoForm::FirmPageEntered() {
  if (!Dm) return;
  if (!Dm->Firm_.Active()) Dm->Firm_.Open();
  if (PriDm) {
    TsTable& prn = PriDm->FirmPrn_;
    // The order is set whether or not the table is already open, so a list left in another order
    // comes back to print order on entry.
    prn.SetIndexFieldNames("Sno");
    if (!prn.Active()) prn.Open();
  }
  // Read again on each entry, so that vendor rows changed since the table was opened show in the
  // grid.
  Dm->Firm_.Refresh();
}

// ---------------------------------------------------------------------------------------
// Keys and find
// ---------------------------------------------------------------------------------------

void TIoForm::FirmKeyBoxChange() {
  if (Dm) Dm->Firm_.SetIndexFieldNames(FirmKeyBox->CurrentKey());
}

void TIoForm::CustKeyBoxChange() {
  if (Dm) Dm->Cust_.SetIndexFieldNames(CustKeyBox->CurrentKey());
}

namespace {

// Moves to the first row at or after the text on the key the box shows; any other item
// leaves the table as it is.
void FindOnKey(TsTable& table, const std::string& key, const std::string& text) {
  // Leaves before the table is opened or reordered, so a blank key changes nothing at all.
  if (key.empty()) return;
  if (!table.Active()) table.Open();
  // The search runs on the current index fields, so the order must be set first. The table stays
  // in this order afterwards.
  table.SetIndexFieldNames(key);
  table.FindNearest({db::Value(text)});
}

}  // namespace

void TIoForm::FirmFindEdKeyDown() {
  if (!Dm) return;
  // A box with nothing selected reports -1, which is taken as the first item, the vendor number.
  const int i = FirmKeyBox->currentIndex() < 0 ? 0 : FirmKeyBox->currentIndex();
  FindOnKey(Dm->Firm_, FirmKeyBox->Key(i), Trim(FirmFindEd->text().toStdString()));
}

void TIoForm::CustFindEdKeyDown() {
  if (!Dm) return;
  const int i = CustKeyBox->currentIndex() < 0 ? 0 : CustKeyBox->currentIndex();
  FindOnKey(Dm->Cust_, CustKeyBox->Key(i), Trim(CustFindEd->text().toStdString()));
}

// ---------------------------------------------------------------------------------------
// List prints and the vendor workbook
// ---------------------------------------------------------------------------------------

void TIoForm::Firm_RepBnClick() {
  // The host object lives to the end of the method, so it covers the print as well as the deletion
  // of a form made here.
  printing::UsingRepHost host(this);
  // Remembers whether the form was made for this print. One that already existed is used and left
  // alone; one made here is deleted and its pointer cleared, so the next click makes a new one.
  const bool made = !FirmRepForm;
  if (made) FirmRepForm = new printing::TFirmRepForm;
  FirmRepForm->PrintVendorList();
  if (made) {
    delete FirmRepForm;
    FirmRepForm = nullptr;
  }
}

// Follows the same ownership rule as the vendor list: only a form created by this click is deleted
// by it.
void TIoForm::Cust_RepBnClick() {
  printing::UsingRepHost host(this);
  const bool made = !CustRepForm;
  if (made) CustRepForm = new printing::TCustRepForm;
  CustRepForm->PrintCustomerList();
  if (made) {
    delete CustRepForm;
    CustRepForm = nullptr;
  }
}

// Returns true only after the sheet has closed. The file is chosen before the job starts, so
// cancelling the box leaves the vendor table untouched.
bool TIoForm::Firm_ExcelBnClick() {
  if (!Dm || !BaseDm) return false;
  const std::string name =
      QDir::currentPath().toStdString() + "/" + CoName + "_廠商名冊_" + Trim(TodayYmd) + ".xls";
  setWindowTitle(QString::fromStdString("產生 Excel : " + name));
  TExportSheet sheet(ExcelRg->CurrentText());
  TSaveFileBox& box = BaseDm->SaveFileBox;
  box.FileName = name;
  box.Filter = "Excel (*.xls)|*.xls";
  if (!box.Execute()) return false;
  const std::string chosen = box.FileName;

  TJobGuard guard(this, "廠商名冊");
  if (!guard.Started()) return false;
  TsTable& firm = Dm->Firm_;
  if (!firm.Active()) firm.Open();
  if (!sheet.Open(chosen)) return false;
  if (TExcelFile* x = sheet.Excel()) {
    const std::pair<const char*, double> widths[] = {{"A", 10}, {"B", 10}, {"C", 30}, {"D", 10}, {"E", 10},
                                                     {"F", 10}, {"G", 10}, {"H", 10}, {"I", 30}, {"J", 10},
                                                     {"K", 30}, {"L", 10}, {"M", 10}};
    for (const auto& [col, w] : widths) x->SetColumnWidth(col, w);
  }
  sheet.Titles(RepTitle + "   廠商名冊   ", "單位名稱 : " + CoName + "  產生日期 : " + TodayYmd + " ");
  sheet.Headers({"廠商編號", "廠商", "廠商全銜", "稅別", "票期", "電話", "傳真", "手機", "Email", "郵遞區號", "Adrs",
                 "折扣", "備註"});
  // The grid would otherwise follow the cursor through every row of the walk.
  firm.DisableControls();
  // Registered right after the controls are switched off, so that the guard switches them on again
  // on every way out, an exception included. The grid is brought back to the first row before it
  // starts to follow.
  guard.OnExit([&firm] {
    firm.First();
    firm.EnableControls();
  });
  // Thirteen fields in the same order as the thirteen headings above. Both lists and the column
  // widths must change together, since values are placed by position.
  const char* const order[] = {"FirmNo", "Firm", "FullName", "TaxTp", "TktDays", "Tel", "Fax",
                               "Atel", "Email", "Zcode", "Adrs", "Discount", "Rem"};
  for (firm.First(); !firm.Eof(); firm.Next()) {
    std::vector<TExportSheet::Value> row;
    for (const char* f : order) row.push_back({firm.FieldByName(f).AsString(), true});
    sheet.Row(row);
    guard.Progress(std::to_string(sheet.RowsWritten()));
  }
  if (!sheet.Close()) return false;
  ui::Dialogs().Message(chosen + " 完成");
  return true;
}

// ---------------------------------------------------------------------------------------
// The label list and the labels
// ---------------------------------------------------------------------------------------

void TIoForm::PrnFirmNoEdKeyDown() {
  // Puts the typed vendor on the label list, or brings its existing row up to date. The vendor
  // table supplies the data and a query finds whether the number is already listed.
  if (!Dm || !PriDm) return;
  TsTable& firm = Dm->Firm_;
  TsTable& prn = PriDm->FirmPrn_;
  if (!firm.Active()) firm.Open();
  if (!prn.Active()) prn.Open();
  // FindKey needs the table ordered on the vendor number, whatever order the user had chosen.
  firm.SetIndexFieldNames("FirmNo");
  // Keeps the key box in step with the order just set. If the item changes, its handler sets the
  // same order again, which does no harm.
  FirmKeyBox->setCurrentIndex(0);
  const std::string no = Trim(PrnFirmNoEd->text().toStdString());
  // An exact match is required here, unlike the nearest match of the find box. On a miss the typed
  // text stays, so it can be corrected.
  if (!firm.FindKey({db::Value(no)})) {
    ui::Dialogs().Message("找不到:[" + no + "]");
    return;
  }
  // Stays empty when the vendor has no label row yet, which keeps that case apart from a row whose
  // number is 0.
  std::optional<long long> sno;
  TsQuery& q = PriDm->PriQ_;
  if (q.OpenSql(" select Sno from FirmPrn where FirmNo = :FirmNo ", {db::Value(no)})) sno = q.Fields(0).AsInteger();
  q.CloseIfOpen();
  try {
    if (!sno) {
      prn.Append();
    } else {
      prn.SetIndexFieldNames("Sno");
      // The number came from a separate query, so the table may not find it. A new row is then
      // appended instead of editing whichever row is current.
      if (prn.FindKey({db::Value(static_cast<int64_t>(*sno))}))
        prn.Edit();
      else
        prn.Append();
    }
    // Only name and address data are copied. The print order and the number of copies are not
    // assigned here, so an existing row keeps the ones it has.
    for (const char* f : {"FirmNo", "Firm", "FullName", "Adrs", "Zcode"})
      prn.FieldByName(f).SetAsString(firm.FieldByName(f).AsString());
    prn.Post();
  } catch (const db::EAbort&) {
    // A failed post can leave the row in edit or insert state. Cancelling returns the table to
    // browsing, so that the next entry starts clean.
    if (prn.State() != db::DataSetState::Browse) prn.Cancel();
    return;
  } catch (const std::exception& e) {
    if (prn.State() != db::DataSetState::Browse) prn.Cancel();
    ui::Dialogs().Message(e.what(), "", ui::MsgKind::Error);
    return;
  }
  // Reached only after a successful post: the box is emptied and keeps the focus, so numbers can
  // be entered one after another.
  PrnFirmNoEd->clear();
  PrnFirmNoEd->setFocus();
}

// The label report: one band per label, the current list row printed Amt times.
void TIoForm::BuildFirmLbRep(report::Report& rep, DbReportSource& rows, TLabelFeed& feed) {
  SetPaperByName(rep, IoPaperName, 0, UsbPrinter, 0);
  report::Band& body = rep.AddBand(report::BandKind::Detail, "FirmLbRep_Body", kLabelHeight);
  body.transparent = false;
  body.colour = report::kWhite;
  struct F {
    const char* name;
    const char* field;
    int left, top, width;
  };
  // The address takes the upper line, with the postal code and full name side by side below it.
  // Both lines end at the same edge: 39 + 299 and 148 + 190 are each 338.
  for (const F& f : {F{"FirmLbRep_Adrs", "Adrs", 39, 96, 299}, F{"FirmLbRep_Zcode", "Zcode", 39, 127, 75},
                     F{"FirmLbRep_FullName", "FullName", 148, 127, 190}}) {
    auto& t = body.Add<report::DbText>(f.name, f.left, f.top, f.width, 0);
    t.dataSet = &rows;
    t.dataField = f.field;
    t.Font() = report::FontSpec{"新細明體", 11};
  }
  // Resets the walk at the start of each run, so a report run again begins with the first row and
  // no copies counted. The feed is assigned in place because the other callbacks refer to the same
  // object.
  rep.beforePrint = [&rows, &feed](report::Report&, bool&) {  // FirmLbRepBeforePrint
    rows.First();
    feed = TLabelFeed{};
  };
  body.afterPrint = [&feed](report::Band&, bool printed) {  // FirmLbRep_BodyAfterPrint
    // Only bands that were really printed count towards the copies wanted.
    if (printed) ++feed.copies;
  };
  // Asked before each label whether there is another. With amounts 2, 0 and 1 the first row is
  // given twice, the second is passed over, the third is given once, and the next call finds the
  // end and stops.
  rep.needData = [&rows, &feed](bool& more) {  // FirmLbRepNeedData
    auto wanted = [&rows] { return static_cast<long long>(rows.FieldValue("Amt")); };
    if (feed.started && !rows.Eof() && feed.copies < wanted()) {
      more = true;  // the same row again
      return;
    }
    // On to the next row that asks for labels; the first row too only when it asks for any.
    if (feed.started) rows.Next();
    // Set after the test above, so the first call stays on the first row, while later calls move
    // on once a row has had its copies.
    feed.started = true;
    while (!rows.Eof() && wanted() <= 0) rows.Next();
    // Counting starts afresh for the row just reached; without this it would inherit the copies of
    // the row before and print too few.
    feed.copies = 0;
    more = !rows.Eof();
  };
}

void TIoForm::FirmPrnBnClick() {
  if (!PriDm) return;
  TsTable& prn = PriDm->FirmPrn_;
  if (!prn.Active()) prn.Open();
  report::Report rep("廠商名條");
  DbReportSource rows(prn);
  // Lives on this method's stack beside the row source, and the print call below returns before
  // either goes out of scope.
  TLabelFeed feed;
  BuildFirmLbRep(rep, rows, feed);
  printing::PrepareReport(rep);
  rep.PrintOrPreview(Io_noPreviewChk->isChecked(), this);
}

// ---------------------------------------------------------------------------------------
// Settings page: vendor import and the copy into the customers
// ---------------------------------------------------------------------------------------

void TIoForm::TxtIn_FirmBnClick() {
  // Imports vendors from a semicolon text file, adding new numbers and updating known ones. A row
  // that fails is logged and counted, and the import goes on with the next.
  if (!Dm || !BaseDm) return;
  TOpenFileBox& box = BaseDm->OpenFileBox;
  box.Filter = "text (*.txt)|*.TXT";
  if (!box.Execute()) return;
  const std::string file = box.FileName;
  auto log = [this](const std::string& line) { MsgMo->appendPlainText(QString::fromStdString(line)); };
  // Declared outside the block because the summary is written after the job has ended.
  int added = 0, addFailed = 0, updated = 0, updateFailed = 0;
  {
    TJobGuard guard(this, "廠商名單轉入");
    if (!guard.Started()) return;
    MsgMo->clear();
    log("FileName=" + file);
    TsTable& firm = Dm->Firm_;
    firm.DisableControls();
    // Registered before the file is opened, so the early return on an unreadable file also
    // switches the controls back on.
    guard.OnExit([&firm] { firm.EnableControls(); });
    if (!firm.Active()) firm.Open();
    // The lookup of each line's number below depends on this order.
    firm.SetIndexFieldNames("FirmNo");

    TTextIo reader;
    reader.Delimiter = ";";
    std::vector<std::string> readerLog;
    const bool opened = reader.Open(file, &readerLog, true);
    // The reader's messages are shown before the result is tested, so a file that cannot be opened
    // still leaves its reasons on the message page.
    for (const auto& l : readerLog) log(l);
    if (!opened) return;
    // A field the format does not hold leaves the stored value.
    auto holds = [&reader](const char* name) {
      // Field names are compared without regard to case, so a format that says firm or FIRM still
      // counts as holding Firm.
      for (const auto& f : reader.Fields())
        if (QString::fromStdString(f.name).compare(QString::fromUtf8(name), Qt::CaseInsensitive) == 0) return true;
      return false;
    };
    // Worked out once, as the format is the same for the whole file.
    const bool hasName = holds("Firm"), hasAdrs = holds("Adrs");
    while (reader.Read()) {
      TTextValue v;
      reader.GetField("FirmNo", "C", v);
      const std::string no = Trim(v.AsString());
      reader.GetField("Firm", "C", v);
      const std::string name = Trim(v.AsString());
      reader.GetField("Adrs", "C", v);
      const std::string adrs = Trim(v.AsString());
      const std::string parts = no + "__" + name + "__" + adrs + "__";
      if (no.empty()) {  // a vendor needs its number: nothing is stored
        log("新增失敗: " + parts + "廠商編號 空白");
        ++addFailed;
        continue;
      }
      // Kept in a variable because the log text and the counters need it after the write has
      // changed the table. A number that occurs twice in the file is added by its first line and
      // updated by its second.
      const bool exists = firm.FindKey({db::Value(no)});
      try {
        if (exists) {
          firm.Edit();
        } else {
          firm.Append();
          firm.FieldByName("FirmNo").SetAsString(no);
        }
        // A new vendor gets its name even when the file has no such field, and it is then blank.
        // The single name fills both the short and the full name.
        if (hasName || !exists) {
          firm.FieldByName("Firm").SetAsString(name);
          firm.FieldByName("FullName").SetAsString(name);
        }
        if (hasAdrs || !exists) firm.FieldByName("Adrs").SetAsString(adrs);
        firm.Post();
        // The conditional picks the counter itself, so exactly one is raised, and only after the
        // post succeeded.
        ++(exists ? updated : added);
      } catch (const std::exception& e) {
        // Closes the failed write before going on, since the next line's lookup and edit need the
        // table back in browse state.
        if (firm.State() != db::DataSetState::Browse) firm.Cancel();
        log((exists ? "更新失敗: " : "新增失敗: ") + parts + e.what());
        ++(exists ? updateFailed : addFailed);
      }
      guard.Progress(std::to_string(added + addFailed + updated + updateFailed));
    }
    reader.Close();
    // Reopened so that the page shows the rows as stored, and the order is then set again for the
    // reopened table.
    firm.Close();
    firm.Open();
    firm.SetIndexFieldNames("FirmNo");
  }
  // The block above has ended by now, so the job is over and the controls are on again before the
  // result is shown.
  const std::string summary =
      FormatV("新增成功:%d  新增失敗:%d  更新成功:%d  更新失敗:%d", {added, addFailed, updated, updateFailed});
  setWindowTitle(QString::fromStdString(summary));
  log(summary);
  // The box appears only when something failed, and points to the message page, where each failed
  // line was logged with its values.
  if (addFailed + updateFailed > 0) ui::Dialogs().Message("請參考 [訊息]頁 ");
}

void TIoForm::CopyFirmToCustBnClick() {
  // Appends one customer for each vendor, carrying over the number, the two names and the address.
  // The copy stops at the first row that fails, and customers already posted stay.
  if (!Dm) return;
  TsTable& firm = Dm->Firm_;
  TsTable& cust = Dm->Cust_;
  std::string failure;
  {
    TJobGuard guard(this, "複製廠商到客戶");
    if (!guard.Started()) return;
    if (!firm.Active()) firm.Open();
    if (!cust.Active()) cust.Open();
    int copied = 0;
    for (firm.First(); !firm.Eof(); firm.Next()) {
      // Read before the try block so that the failure message can name the vendor.
      const std::string no = firm.FieldByName("FirmNo").AsString();
      try {
        cust.Append();
        cust.FieldByName("CustNo").SetAsString(no);
        cust.FieldByName("Cust").SetAsString(firm.FieldByName("Firm").AsString());
        cust.FieldByName("FullName").SetAsString(firm.FieldByName("FullName").AsString());
        cust.FieldByName("Adrs").SetAsString(firm.FieldByName("Adrs").AsString());
        cust.Post();
      } catch (const std::exception& e) {
        if (cust.State() != db::DataSetState::Browse) cust.Cancel();
        // Only noted here and shown later. If the third vendor fails, the text names its number
        // and reports 2 rows copied.
        failure = FormatV("客戶編號 [%s] 無法新增: %s\n已複製 %d 筆", {no, std::string(e.what()), copied});
        break;
      }
      // Reached only after a successful post, as a failure breaks out of the loop first, so the
      // count is the number of customers really added.
      ++copied;
      guard.Progress(std::to_string(copied));
    }
    // After a full copy both tables return to their first row. After a failure the vendor table
    // stays on the row that could not be copied.
    if (failure.empty()) {
      firm.First();
      cust.First();
    }
  }
  // The box comes after the job, with no write open.
  if (!failure.empty()) ui::Dialogs().Message(failure, "", ui::MsgKind::Error);
}
