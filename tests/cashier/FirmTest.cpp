// The vendor and customer pages on real tables: find and keys, the label list and its labels
// read back from PDF, the vendor import from Big5 text files, the copy into the customers,
// the workbook read back by LibreOffice, the two list forms, and a user's whole round.
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <numeric>

#include "foundation/ReportData.h"
#include "foundation/sTable_Edits.h"
#include "platform/report/Report.h"
#include "printing/CustRep.h"
#include "printing/FirmRep.h"
#include "printing/RepHost.h"
#include "tests/cashier/IoFixture.h"
#include "tests/fixtures/LayoutCheck.h"
#include "tests/fixtures/SheetReadBack.h"
#include "tests/platform/report/ReportTestUtil.h"

namespace fs = std::filesystem;

namespace {

// The ledger window's 直接列印 box as the shared forms read it.
class LedgerBox : public printing::TRepHost {
 public:
  // True by default, so the shared list forms print straight to the PDF and no preview waits for a
  // user.
  bool noPreview = true;
  bool HostNoPreview() const override { return noPreview; }
  std::string HostRepTitle() const override { return ""; }
  std::string HostRepFoot() const override { return ""; }
  std::string HostPaperName() const override { return ""; }
  void HostMsg(const std::string&) override {}
  void HostCaption(const std::string&) override {}
  // Stays true throughout. A list printed without 列印時間 in ListForms therefore follows the
  // cashier's own box and not this answer.
  bool HostPrnDate() const override { return true; }
};

// Tests that need rows call SetUpFolder, add them and then Open; the others call Open alone. Each
// print through the hook adds one path to pdfs, so its size is also the number of prints.
class IoFirmTest : public IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    // Registers a pointer to a member of this fixture, which TearDown has to take back before the
    // fixture goes.
    printing::InstallLedgerRepHost(&ledger);
    // Every form prints to the next PDF file of the test.
    printing::ReportPrepareHook = [this](report::Report& rep) {
      // Every print gets a new printer, and assigning it destroys the one before, so one print
      // must be finished when the next begins.
      printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
      printer->setOutputFormat(QPrinter::PdfFormat);
      // The number comes from the list's size before the push: the first file is print1.pdf, the
      // second print2.pdf.
      pdfs.push_back(Dir() / ("print" + std::to_string(pdfs.size() + 1) + ".pdf"));
      printer->setOutputFileName(QString::fromStdString(pdfs.back().string()));
      rep.SetPrinter(printer.get());
      models.push_back(&rep);
    };
  }
  // The hook captures this fixture and the host points into it, so both are cleared before the
  // base class tears down. Left in place, they would point to a destroyed object in the next test.
  void TearDown() override {
    printing::ReportPrepareHook = nullptr;
    printing::InstallLedgerRepHost(nullptr);
    IoTest::TearDown();
  }
  fs::path Dir() const { return fs::path(start.Dir); }
  // The full name is always the short name plus 公司, which the copy test relies on when it expects
  // 二號公司.
  void Vendor(const std::string& no, const std::string& name, const std::string& adrs = "",
              const std::string& zcode = "") {
    AddRow("Firm.DB", {{"FirmNo", no}, {"Firm", name}, {"FullName", name + "公司"}, {"Adrs", adrs}, {"Zcode", zcode},
                       {"Tel", "02-1234"}});
  }
  void SetUpFolder() {
    Start();
    AddCashCompany("1", "青松");
  }
  void Open() {
    // Starts the folder only if the test has not done so already, so rows added beforehand are
    // kept.
    if (!base) SetUpFolder();
    Show();
    io->Pgc->setCurrentWidget(io->Page("FirmTs"));
    QApplication::processEvents();
  }
  std::string Current(TsTable& t, const char* field) { return t.FieldByName(field).AsString(); }
  // Writes text as Big5.
  fs::path WriteBig5(const std::string& name, const std::string& text) {
    const fs::path p = Dir() / name;
    // Binary mode writes the line ends exactly as given. The stream is a temporary that closes at
    // the end of the statement, so the file is complete when its path is returned.
    std::ofstream(p, std::ios::binary) << codec::Utf8ToBig5(text);
    return p;
  }
  // Reads through a table object of its own, independent of the window's cursor, filter and key. A
  // number stored twice would leave only its last row in the map.
  std::map<std::string, std::pair<std::string, std::string>> Vendors() {  // no -> (name, adrs)
    std::map<std::string, std::pair<std::string, std::string>> out;
    db::Table t(base->dbm, "Firm.DB");
    t.Open();
    for (t.First(); !t.Eof(); t.Next())
      out[t.FieldByName("FirmNo").AsString()] = {t.FieldByName("Firm").AsString(), t.FieldByName("Adrs").AsString()};
    return out;
  }
  // Counts matches that do not overlap. The part must not be empty, since the search moves on by
  // its length.
  int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
  }

  LedgerBox ledger;
  // Owned here because the report receives only a raw pointer, and the printer has to live until
  // the print is done.
  std::unique_ptr<QPrinter> printer;
  std::vector<fs::path> pdfs;
  std::vector<report::Report*> models;
};

TEST_F(IoFirmTest, FindKeysAndTheLabelList) {
  SetUpFolder();
  // The numbers are added out of order, and the names sort differently again, so a find that used
  // the wrong key would not land on the expected row by luck.
  Vendor("B20", "甲商");
  Vendor("A10", "乙商");
  Vendor("C30", "丁商");
  AddRow("Cust.DB", {{"CustNo", "K2"}, {"Cust", "甲客"}});
  AddRow("Cust.DB", {{"CustNo", "K1"}, {"Cust", "乙客"}});
  Open();
  // Before any key was chosen the find goes by number.
  io->FirmFindEd->setText(" B ");
  // The text was " B ": the blanks around it are ignored and the beginning of a number is enough
  // to reach B20.
  QTest::keyClick(io->FirmFindEd, Qt::Key_Return);
  EXPECT_EQ(Current(dm->Firm_, "FirmNo"), "B20");
  io->FirmKeyBox->setCurrentIndex(1);
  io->FirmFindEd->setText("丁");
  QTest::keyClick(io->FirmFindEd, Qt::Key_Return);
  EXPECT_EQ(Current(dm->Firm_, "FirmNo"), "C30");
  // The customers' empty key is the primary order; the find then leaves the table alone.
  io->CustKeyBox->setCurrentIndex(2);
  // K2 was stored before K1, so K1 in front shows the order by number.
  dm->Cust_.First();
  EXPECT_EQ(Current(dm->Cust_, "CustNo"), "K1");
  io->CustFindEd->setText("K2");
  QTest::keyClick(io->CustFindEd, Qt::Key_Return);
  // K2 exists, so the cursor staying on K1 shows that the find did nothing, not that it failed to
  // find the customer.
  EXPECT_EQ(Current(dm->Cust_, "CustNo"), "K1");

  // The label list: a number twice refreshes its one row; an unknown number adds nothing.
  for (const char* typed : {"A10", "A10"}) {
    // The first pass adds the row and then renames the vendor; the second Enter must bring the new
    // name into the same row.
    io->PrnFirmNoEd->setText(typed);
    QTest::keyClick(io->PrnFirmNoEd, Qt::Key_Return);
    EXPECT_TRUE(io->PrnFirmNoEd->text().isEmpty());
    // FindKey searches by the current index, and the name key was chosen above, so the number
    // index is set first.
    dm->Firm_.SetIndexFieldNames("FirmNo");
    ASSERT_TRUE(dm->Firm_.FindKey({db::Value("A10")}));
    dm->Firm_.Edit();
    dm->Firm_.FieldByName("FullName").SetAsString("乙商新名");
    dm->Firm_.Post();
  }
  // The name key was chosen before; after the label entries the box shows the first key again.
  EXPECT_EQ(io->FirmKeyBox->currentIndex(), 0);
  TsTable& prn = pri->FirmPrn_;
  prn.Refresh();
  EXPECT_EQ(prn.RecordCount(), 1);
  prn.First();
  EXPECT_EQ(Current(prn, "FullName"), "乙商新名") << "the second Enter refreshed the row";
  // The second Enter does not raise the number of copies.
  EXPECT_EQ(prn.FieldByName("Amt").AsInteger(), 1);
  io->PrnFirmNoEd->setText("X99");
  QTest::keyClick(io->PrnFirmNoEd, Qt::Key_Return);
  EXPECT_EQ(Messages().back(), "找不到:[X99]");
  prn.Refresh();
  EXPECT_EQ(prn.RecordCount(), 1);
}

// Each row prints its 列印數量 in labels, in print order; the fields stand where the label
// layout puts them.
TEST_F(IoFirmTest, LabelsPrintEachRowItsCopies) {
  Open();
  // A row with 0 prints nothing and must not stop the rows after it: {3, 0, 1} gives 名條0號 three
  // times and then 名條2號 once. The last case has rows but no label at all.
  struct Case {
    std::vector<int> amounts;  // rows in Sno order
    std::vector<int> labels;   // labels of each row
  } cases[] = {{{3, 0, 1}, {3, 0, 1}}, {{0, 2}, {0, 2}}, {{0, 0}, {0, 0}}};
  for (const Case& c : cases) {
    TsTable& prn = pri->FirmPrn_;
    // The table may have been left closed, and it keeps the rows of the case before, so it is
    // opened if needed and emptied.
    if (!prn.Active()) prn.Open();
    while (!prn.IsEmpty()) {
      prn.First();
      prn.Delete();
    }
    for (size_t i = 0; i < c.amounts.size(); ++i) {
      prn.Append();
      prn.FieldByName("FirmNo").SetAsString("V" + std::to_string(i));
      prn.FieldByName("FullName").SetAsString("名條" + std::to_string(i) + "號");
      prn.FieldByName("Adrs").SetAsString("台北市" + std::to_string(i) + "路");
      prn.FieldByName("Zcode").SetAsString("100");
      prn.FieldByName("Amt").SetAsInteger(c.amounts[i]);
      prn.Post();
    }
    // The labels follow the table's order, which this index makes the order of Sno.
    prn.SetIndexFieldNames("Sno");
    report::Report rep("labels");
    DbReportSource rows(prn);
    TLabelFeed feed;
    io->BuildFirmLbRep(rep, rows, feed);
    const fs::path pdf = Dir() / "labels.pdf";
    // Removes the PDF of the case before, so that the text read below can only come from this
    // export.
    fs::remove(pdf);
    const int total = std::accumulate(c.labels.begin(), c.labels.end(), 0);
    // The export reports false when there is no label to print.
    EXPECT_EQ(rep.ExportPdf(pdf.string()), total > 0);
    // Collects the name of each label in page order, which checks the sequence as well as the
    // number of copies.
    std::vector<std::string> order;
    for (const auto& page : rep.Model().pages)
      for (const auto* t : page.Texts())
        if (t->text.rfind("名條", 0) == 0) order.push_back(t->text);
    std::vector<std::string> expected;
    for (size_t i = 0; i < c.labels.size(); ++i)
      for (int k = 0; k < c.labels[i]; ++k) expected.push_back("名條" + std::to_string(i) + "號");
    EXPECT_EQ(order, expected);
    // Without labels there is no PDF text and no first page to look at.
    if (total == 0) continue;
    const std::string text = report_test::PdfToText(pdf.string());
    for (size_t i = 0; i < c.labels.size(); ++i)
      EXPECT_EQ(Count(text, "名條" + std::to_string(i) + "號"), c.labels[i]) << i;
    const report::Page& page = rep.Model().pages[0];
    const auto* adrs = page.FindControl("FirmLbRep_Adrs");
    const auto* zcode = page.FindControl("FirmLbRep_Zcode");
    const auto* name = page.FindControl("FirmLbRep_FullName");
    ASSERT_TRUE(adrs && zcode && name);
    // Differences between controls are compared, so the place of the label on the page does not
    // matter: the code stands 31 below the address and the name 109 to the right of the code.
    EXPECT_DOUBLE_EQ(zcode->box.y - adrs->box.y, 127 - 96);
    EXPECT_DOUBLE_EQ(zcode->box.x, adrs->box.x);
    EXPECT_DOUBLE_EQ(name->box.x - zcode->box.x, 148 - 39);
    EXPECT_DOUBLE_EQ(name->box.y, zcode->box.y);
  }
}

TEST_F(IoFirmTest, ImportFromBig5TextFiles) {
  SetUpFolder();
  // V01 is in the first file and gets updated; V02 is kept for the second file, which has no
  // address column.
  Vendor("V01", "舊名", "舊址");
  Vendor("V02", "留名", "留址");
  Open();
  // No format file: the first three lines are the format; an empty line ends the import.
  const fs::path file = WriteBig5("firms.txt",
                                  "FirmNo;Firm;Adrs\n20;50;100\nC;C;C\n"
                                  "V01;新名;新址\nN01;新一;台中\nN02;新二;台南\n;無號;某處\n\nN03;不讀;高雄\n");
  (*dlg).PickOpen(file.string());
  io->TxtIn_FirmBnClick();
  auto v = Vendors();
  // Indexing the map creates a missing entry, so the checks for numbers that must be absent use
  // count.
  EXPECT_EQ(v["V01"], (std::pair<std::string, std::string>{"新名", "新址"}));
  EXPECT_EQ(v["N01"], (std::pair<std::string, std::string>{"新一", "台中"}));
  EXPECT_EQ(v.count("N02"), 1u);
  EXPECT_EQ(v.count(""), 0u) << "a line without a number stores nothing";
  EXPECT_EQ(v.count("N03"), 0u) << "the empty line ended the import";
  // N01 and N02 are added, the line without a number fails, V01 is updated. N03 comes after the
  // empty line and appears in no counter.
  EXPECT_EQ(io->windowTitle().toStdString(), "新增成功:2  新增失敗:1  更新成功:1  更新失敗:0");
  const std::string memo = io->MsgMo->toPlainText().toStdString();
  EXPECT_NE(memo.find("FileName=" + file.string()), std::string::npos);
  // The fields are joined by two underscores, so the empty number leaves the text starting with
  // them.
  EXPECT_NE(memo.find("新增失敗: __無號__某處__"), std::string::npos);
  EXPECT_NE(memo.find("新增成功:2  新增失敗:1  更新成功:1  更新失敗:0"), std::string::npos);
  EXPECT_EQ(Messages().back(), "請參考 [訊息]頁 ");
  {
    db::Table t(base->dbm, "Firm.DB");
    t.Open();
    ASSERT_TRUE(t.Locate("FirmNo", {db::Value("V01")}));
    // The file has no FullName column, yet the stored 舊名公司 was replaced: the import fills the full
    // name from the short one.
    EXPECT_EQ(t.FieldByName("FullName").AsString(), "新名");
  }

  // A format file beside the text without Adrs: the stored addresses stay; a refused post is
  // listed with the database's message.
  WriteBig5("names.txtfmt", "FirmNo;Firm\n20;50\nC;C\n");
  // The format file's name is the text file's name with fmt added. With it present, the first line
  // of the text is already data.
  const fs::path names = WriteBig5("names.txt", "V02;改名\nN09;壞\n");
  // Makes the database layer refuse a single vendor, N09, while V02 still goes through.
  dm->Firm_.BeforePost = [](db::DataSet& ds) {
    if (ds.FieldByName("Firm").AsString() == "壞") throw std::runtime_error("拒絕存檔");
  };
  (*dlg).PickOpen(names.string());
  io->TxtIn_FirmBnClick();
  // Taken off again, so later posts on this shared table are not refused.
  dm->Firm_.BeforePost = nullptr;
  v = Vendors();
  EXPECT_EQ(v["V02"], (std::pair<std::string, std::string>{"改名", "留址"}));
  EXPECT_EQ(v.count("N09"), 0u);
  // Between 壞 and the message stand four underscores, two on either side of the address that is
  // empty here.
  EXPECT_NE(io->MsgMo->toPlainText().toStdString().find("新增失敗: N09__壞____拒絕存檔"), std::string::npos);
  EXPECT_EQ(io->windowTitle().toStdString(), "新增成功:0  新增失敗:1  更新成功:1  更新失敗:0");
  // The controls have to be released even though a post threw during the import.
  EXPECT_FALSE(dm->Firm_.ControlsDisabled());

  // A cancelled open box does nothing.
  (*dlg).PickOpen(std::nullopt);
  io->TxtIn_FirmBnClick();
  // The title still shows the counts of the import before, so the cancelled one did not start.
  EXPECT_EQ(io->windowTitle().toStdString(), "新增成功:0  新增失敗:1  更新成功:1  更新失敗:0");
}

TEST_F(IoFirmTest, CopyVendorsIntoCustomers) {
  SetUpFolder();
  Vendor("V1", "一號", "台北");
  Vendor("V2", "二號", "台中");
  Open();
  io->CopyFirmToCustBnClick();
  // The customers are read through a separate table, not through the window's own.
  db::Table cust(base->dbm, "Cust.DB");
  cust.Open();
  EXPECT_EQ(cust.RecordCount(), 2);
  ASSERT_TRUE(cust.Locate("CustNo", {db::Value("V2")}));
  EXPECT_EQ(cust.FieldByName("Cust").AsString(), "二號");
  EXPECT_EQ(cust.FieldByName("FullName").AsString(), "二號公司");
  EXPECT_EQ(cust.FieldByName("Adrs").AsString(), "台中");
  // A copy without conflict shows no message.
  EXPECT_TRUE(Messages().empty());

  // Again: the first vendor is a customer already, nothing more is copied and the box says so.
  io->CopyFirmToCustBnClick();
  cust.Refresh();
  // The copy stops at V1, the first number already present, so no customer is doubled and the
  // message reports 0 copied.
  EXPECT_EQ(cust.RecordCount(), 2);
  ASSERT_FALSE(Messages().empty());
  EXPECT_NE(Messages().back().find("客戶編號 [V1]"), std::string::npos);
  EXPECT_NE(Messages().back().find("已複製 0 筆"), std::string::npos);
}

TEST_F(IoFirmTest, WorkbookReadsBackInLibreOffice) {
  SetUpFolder();
  // The leading zeros would be lost if the code were written as a number.
  Vendor("0012", "甲商", "台北");
  // Added without an address, to give the sheet a blank field.
  AddRow("Firm.DB", {{"FirmNo", "0013"}, {"Firm", "乙商"}});
  Open();
  // The name is picked with .xls, but the file written is firms.xlsx; the message still shows the
  // name that was picked.
  const fs::path xls = Dir() / "firms.xls";
  (*dlg).PickSave(xls.string());
  ASSERT_TRUE(io->Firm_ExcelBnClick());
  EXPECT_EQ(Messages().back(), xls.string() + " 完成");
  const fs::path xlsx = Dir() / "firms.xlsx";
  ASSERT_TRUE(fs::exists(xlsx));
  const auto rows = sheettest::ParseCsv(sheettest::ToCsv(xlsx, Dir()));
  using sheettest::CellAt;
  EXPECT_EQ(CellAt(rows, 0, 2), "T:" + RepTitle + "   廠商名冊   ");
  EXPECT_EQ(CellAt(rows, 1, 0), "T:單位名稱 : " + CoName + "  產生日期 : " + TodayYmd + " ");
  EXPECT_EQ(CellAt(rows, 2, 0), "T:廠商編號");
  EXPECT_EQ(CellAt(rows, 2, 10), "T:Adrs");
  EXPECT_EQ(CellAt(rows, 2, 12), "T:備註");
  EXPECT_EQ(CellAt(rows, 4, 0), "T:0012") << "a code stays text";
  EXPECT_EQ(CellAt(rows, 4, 1), "T:甲商");
  EXPECT_EQ(CellAt(rows, 4, 10), "T:台北");
  EXPECT_EQ(CellAt(rows, 5, 0), "T:0013");
  EXPECT_EQ(CellAt(rows, 5, 10), "") << "a blank field is an empty cell";
  EXPECT_FALSE(dm->Firm_.ControlsDisabled());
  // Cancelled save box: nothing written.
  (*dlg).PickSave(std::nullopt);
  EXPECT_FALSE(io->Firm_ExcelBnClick());
}

TEST_F(IoFirmTest, ListForms) {
  Open();
  // Both tables are empty at this point: a message appears, nothing is printed and no form is left
  // behind.
  io->Firm_RepBnClick();
  EXPECT_EQ(Messages().back(), "無資料可印");
  EXPECT_TRUE(pdfs.empty());
  EXPECT_EQ(FirmRepForm, nullptr);

  // 9 is stored before 10, so neither storage order nor numeric order would give the expected
  // list.
  Vendor("9", "九號");
  Vendor("10", "十號");
  AddRow("Cust.DB", {{"CustNo", "C1"}, {"Cust", "客一"}, {"FullName", "客一公司"}});
  io->Io_PrnDateChk->setChecked(false);
  io->Firm_RepBnClick();
  io->Cust_RepBnClick();
  ASSERT_EQ(pdfs.size(), 2u);
  // Both form pointers are null again after printing, so the next click starts with a new form.
  EXPECT_EQ(FirmRepForm, nullptr);
  EXPECT_EQ(CustRepForm, nullptr);
  const std::string firms = report_test::PdfToText(pdfs[0].string());
  EXPECT_NE(firms.find(RepTitle + "  廠商清單"), std::string::npos) << firms;
  ASSERT_NE(firms.find("十號"), std::string::npos);
  EXPECT_LT(firms.find("十號"), firms.find("九號")) << "codes in text order: 10 before 9";
  EXPECT_EQ(firms.find("列印時間"), std::string::npos);
  const std::string custs = report_test::PdfToText(pdfs[1].string());
  EXPECT_NE(custs.find(RepTitle + "  客戶清單"), std::string::npos);
  EXPECT_NE(custs.find("客一公司"), std::string::npos);
  EXPECT_EQ(custs.find("列印時間"), std::string::npos);
  // The same list is printed once more with only this box changed, which ties 列印時間 to it.
  io->Io_PrnDateChk->setChecked(true);
  io->Firm_RepBnClick();
  ASSERT_EQ(pdfs.size(), 3u);
  EXPECT_NE(report_test::PdfToText(pdfs[2].string()).find("列印時間"), std::string::npos);
}

TEST_F(IoFirmTest, PagesFit) {
  SetUpFolder();
  Vendor("V1", "一號");
  Open();
  const auto firm = CheckPageLayout(io->Page("FirmTs"), "Io_FirmTs");
  EXPECT_TRUE(firm.empty()) << ::testing::PrintToString(firm);
  // The customer page is shown before it is checked, as Open brings only the vendor page to the
  // front.
  io->Pgc->setCurrentWidget(io->Page("CustTs"));
  QApplication::processEvents();
  const auto cust = CheckPageLayout(io->Page("CustTs"), "Io_CustTs");
  EXPECT_TRUE(cust.empty()) << ::testing::PrintToString(cust);
}

// As a user: import through 廠商名單轉入, print the list and the labels, export the workbook,
// copy the vendors to the customers and print their list; a new connection to the data
// folder finds the vendors and customers.
TEST_F(IoFirmTest, EndToEnd) {
  Open();
  const fs::path file = WriteBig5("in.txt", "FirmNo;Firm;Adrs\n20;50;100\nC;C;C\nF01;第一商;台北市\nF02;第二商;新竹市\n");
  // The import button sits on a tab within a tab, so both levels are switched before a real mouse
  // click can reach it.
  io->Pgc->setCurrentWidget(io->Page("ManTs"));
  io->ManPgc->setCurrentWidget(io->Page("BatchTs"));
  QApplication::processEvents();
  (*dlg).PickOpen(file.string());
  QTest::mouseClick(io->TxtIn_FirmBn, Qt::LeftButton);
  EXPECT_EQ(io->windowTitle().toStdString(), "新增成功:2  新增失敗:0  更新成功:0  更新失敗:0");

  io->Pgc->setCurrentWidget(io->Page("FirmTs"));
  QApplication::processEvents();
  QTest::mouseClick(io->Firm_RepBn, Qt::LeftButton);
  // The edit gets the focus first, as it would from a user, and then the keys are typed one by
  // one.
  io->PrnFirmNoEd->setFocus();
  QTest::keyClicks(io->PrnFirmNoEd, "F02");
  QTest::keyClick(io->PrnFirmNoEd, Qt::Key_Return);
  io->Io_noPreviewChk->setChecked(true);
  QTest::mouseClick(io->FirmPrnBn, Qt::LeftButton);
  const fs::path xls = Dir() / "e2e.xls";
  (*dlg).PickSave(xls.string());
  QTest::mouseClick(io->Firm_ExcelBn, Qt::LeftButton);
  io->Pgc->setCurrentWidget(io->Page("ManTs"));
  QApplication::processEvents();
  QTest::mouseClick(io->CopyFirmToCustBn, Qt::LeftButton);
  io->Pgc->setCurrentWidget(io->Page("CustTs"));
  QApplication::processEvents();
  QTest::mouseClick(io->Cust_RepBn, Qt::LeftButton);

  // The prints come in the order of the clicks: vendor list, labels, customer list. The workbook
  // goes through the save box and adds none.
  ASSERT_EQ(pdfs.size(), 3u);
  EXPECT_NE(report_test::PdfToText(pdfs[0].string()).find("第二商"), std::string::npos);
  // Only F02 was entered for labels, and once, so its name appears a single time.
  EXPECT_EQ(Count(report_test::PdfToText(pdfs[1].string()), "第二商"), 1) << "one label of F02";
  EXPECT_NE(report_test::PdfToText(pdfs[2].string()).find("第一商"), std::string::npos);
  EXPECT_TRUE(fs::exists(Dir() / "e2e.xlsx"));
  // The window is closed before the data is opened again, so the rows found below come from the
  // files and not from the window's tables.
  Close();

  // Opened by folder instead of through the fixture's connection, which makes this the view of a
  // fresh program start.
  db::Table firm(start.folders.Data(), "Firm.DB"), cust(start.folders.Data(), "Cust.DB");
  firm.Open();
  cust.Open();
  EXPECT_EQ(firm.RecordCount(), 2);
  EXPECT_EQ(cust.RecordCount(), 2);
  ASSERT_TRUE(cust.Locate("CustNo", {db::Value("F01")}));
  EXPECT_EQ(cust.FieldByName("Adrs").AsString(), "台北市");
}

}  // namespace
