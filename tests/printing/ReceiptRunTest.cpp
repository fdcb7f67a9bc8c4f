// The receipts' shared run state on real tables: number forms and proposals, the rulings on
// the two series, the real-print rule, the settings keys, and the stamps with another
// workstation stamping first and a printer that fails.
#include "printing/ReceiptRun.h"

#include <QPrinter>
#include <QTemporaryDir>

#include <fstream>

#include "foundation/ReceiptDlg.h"
#include "platform/report/Report.h"
#include "tests/fixtures/OtherWriter.h"
#include "tests/fixtures/WorkModules.h"

using printing::TReceiptRun;

namespace {

class ReceiptRunTest : public WorkModulesTest {
 protected:
  void SetUp() override {
    StartModules("[Init]\n" + start.FolderLines() + "[Co]\nAcCono=1\nAcTp=A\n");
    AddCompany("1", "青松");
  }
  // One gift: entry (date, day 1, item) of company co with the receipt fields given.
  void Gift(const std::string& date, int item, const std::string& flowNo, double mny, const std::string& no = "",
            const std::string& prnDate = "", const std::string& tp = "", const std::string& co = "1",
            const std::string& acNo = "4101") {
    AddRow("AcChkr.DB", {{"CoNo", co}, {"Tp", "A"}, {FldAcDate, date}, {FldAcDayNo, "1"},
                         {FldAcItemNo, std::to_string(item)}, {FldAcNo, acNo}, {FldMny, std::to_string(mny)},
                         {"FlowNo", flowNo}, {"FlowName", "王" + flowNo}, {"ReceiptNo", no},
                         {"ReceiptPrnDate", prnDate}, {"ReceiptTp", tp}});
  }
  // ReceiptNo|ReceiptPrnDate|ReceiptTp of an entry.
  std::string Stamp(const std::string& date, int item, const std::string& co = "1") {
    db::Table t(base->dbm, "AcChkr.DB");
    t.Open();
    EXPECT_TRUE(t.Locate("CoNo;Tp;" + FldAcDate + ";" + FldAcItemNo,
                         {db::Value(co), db::Value("A"), db::Value(date), db::Value(item)}));
    return t.FieldByName("ReceiptNo").AsString() + "|" + t.FieldByName("ReceiptPrnDate").AsString() + "|" +
           t.FieldByName("ReceiptTp").AsString();
  }
  // The entry as a dataset row, as the forms see it while they lay out.
  std::unique_ptr<db::Table> Entry(const std::string& date, int item) {
    auto t = std::make_unique<db::Table>(base->dbm, "AcChkr.DB");
    t->Open();
    EXPECT_TRUE(t->Locate("CoNo;Tp;" + FldAcDate + ";" + FldAcItemNo,
                          {db::Value("1"), db::Value("A"), db::Value(date), db::Value(item)}));
    return t;
  }
  db::Database& Data() { return base->dbm; }
};

}  // namespace

TEST(ReceiptFields, PrintedNumberedKept) {
  EXPECT_FALSE(printing::ReceiptPrinted(""));
  EXPECT_FALSE(printing::ReceiptPrinted("   "));
  EXPECT_TRUE(printing::ReceiptPrinted("20240105"));
  EXPECT_FALSE(printing::ReceiptNumbered("  "));
  EXPECT_TRUE(printing::ReceiptNumbered("AB000001"));
  EXPECT_FALSE(printing::ReceiptNoKept(""));
  EXPECT_FALSE(printing::ReceiptNoKept("0"));
  EXPECT_TRUE(printing::ReceiptNoKept("00001"));
  EXPECT_EQ(printing::PrefixReceiptNo("AB", 124), "AB000124");
  EXPECT_EQ(printing::PrefixReceiptNo("", 0), "000000");
  EXPECT_EQ(printing::YearReceiptNo(2023, 41), "2023000041");
  EXPECT_EQ(printing::YearReceiptNo(112, 1), "0112000001");
}

TEST(ReceiptRunState, LastNumberConfirmationAndNextNumbers) {
  struct Case {
    const char *last, *answer;
    int badSerial;
    const char *proposal, *first, *second;
  } cases[] = {
      {"", "000000", 0, "000000", "000001", "000002"},           // nothing numbered yet
      {"AB000123", "AB000123", 0, "AB000123", "AB000124", "AB000125"},
      {"ABxx0123", "AB000000", 0, "AB000000", "AB000001", "AB000002"},  // layout A: no integer, 0
      {"ABxx0123", "AB000001", 1, "AB000001", "AB000002", "AB000003"},  // narrow individual: 1
      {"AB000123", "CD000010", 0, "AB000123", "CD000011", "CD000012"},  // the user's own number
      {"AB000123", "CDabc", 0, "AB000123", "CD000002", "CD000003"},     // typed no integer: 1
  };
  for (const Case& c : cases) {
    TReceiptRun run;
    run.SetLastPrefixNumber(c.last, c.badSerial);
    EXPECT_EQ(run.PrefixProposal(), c.proposal) << c.last;
    run.ConfirmLastNumber(c.answer);
    run.BeginCommand(false);
    for (int r = 0; r < 2; ++r) {  // preview, then print from the preview: the same numbers
      run.ReportStart();
      EXPECT_EQ(run.NextPrefixNumber(), c.first) << c.last << " run " << r;
      EXPECT_EQ(run.NextPrefixNumber(), c.second) << c.last << " run " << r;
    }
  }
}

TEST(ReceiptRunState, RealPrintIsDirectOrASecondRun) {
  TReceiptRun run;
  run.BeginCommand(true);
  run.ReportStart();
  EXPECT_TRUE(run.RealPrint());
  run.BeginCommand(false);
  EXPECT_FALSE(run.RealPrint());
  run.ReportStart();
  EXPECT_FALSE(run.RealPrint());  // the preview
  run.ReportStart();
  EXPECT_TRUE(run.RealPrint());  // printed from it
  run.ReportStart();
  EXPECT_TRUE(run.RealPrint());
  run.BeginCommand(false);  // a new command starts counting again
  run.ReportStart();
  EXPECT_FALSE(run.RealPrint());
}

TEST_F(ReceiptRunTest, AskLastNumberCancelledOrConfirmed) {
  TReceiptRun run;
  run.SetLastPrefixNumber("AB000123", 0);
  (*dlg).CancelInput();
  EXPECT_FALSE(run.AskLastNumber());
  (*dlg).Type("AB000200");
  EXPECT_TRUE(run.AskLastNumber());
  EXPECT_EQ(run.ReceiptStartSerial, 200);
  ASSERT_GE((*dlg).Log().size(), 2u);
  EXPECT_EQ((*dlg).Log()[1].caption, "上次收據號碼");
  EXPECT_EQ((*dlg).Log()[1].text, "請確定 :");
}

TEST_F(ReceiptRunTest, TheTwoSeriesAreKeptApart) {
  // An empty book: no prefix number, the year series starts at 000001.
  EXPECT_EQ(printing::LastPrefixReceiptNo(Data(), "1", "A"), "");
  // The first run's numbers have the empty prefix.
  Gift("20220105", 9, "009", 100, "000007", "20220110", "Y");
  EXPECT_EQ(printing::LastPrefixReceiptNo(Data(), "1", "A"), "000007");
  std::string next;
  ASSERT_TRUE(NextYearReceiptNo(Data(), "1", "A", 2023, next));
  EXPECT_EQ(next, "2023000001");

  Gift("20230105", 1, "001", 100, "AB000123", "20230110", "Y");
  Gift("20230105", 2, "002", 100, "2023000041", "20230110", "Y");  // two-copy series
  Gift("20230105", 3, "003", 100, "20230099");                      // 8 characters, in the year's range
  Gift("20230105", 4, "004", 100, "ZZ999999", "", "", "2");         // another company
  Gift("20230105", 5, "005", 100, "2023000900", "", "", "2");
  // Layout A reads only the 8-character series: the 10-digit number is not "20" + 230000.
  EXPECT_EQ(printing::LastPrefixReceiptNo(Data(), "1", "A"), "AB000123");
  // The year proposal reads only numbers of 10.
  ASSERT_TRUE(NextYearReceiptNo(Data(), "1", "A", 2023, next));
  EXPECT_EQ(next, "2023000042");
  ASSERT_TRUE(NextYearReceiptNo(Data(), "1", "A", 2024, next));
  EXPECT_EQ(next, "2024000001");
  TReceiptRun run;
  run.ReadLastPrefixNumber(Data(), "1", "A");
  EXPECT_EQ(run.PrefixProposal(), "AB000123");

  // A highest year number whose serial is no integer: no proposal.
  Gift("20230105", 6, "006", 100, "202300050A");
  next = "kept";
  EXPECT_FALSE(NextYearReceiptNo(Data(), "1", "A", 2023, next));
  EXPECT_EQ(next, "kept");
}

TEST_F(ReceiptRunTest, SettingsKeysBySuffix) {
  {
    std::ofstream ini(start.IniPath(), std::ios::app);
    ini << "[ReceiptRep]\nLicense=立案字號 123\nFoot=謝謝\nMoneyTp=USD\nFlowNo_Caption=編號\n"
           "License_2=第二式立案\nCMnyLb_Lb_2=金額二\nMoneyTp_2=NTD\nRePrint_Caption_3=再印\n";
  }
  const auto one = printing::ReadReceiptSettings(1, printing::ReceiptDefaults());
  EXPECT_EQ(one.License, "立案字號 123");
  EXPECT_EQ(one.Foot, "謝謝");
  EXPECT_EQ(one.FlowNoCaption, "編號");
  EXPECT_EQ(one.FlowNameCaption, "茲收到");
  EXPECT_EQ(one.CMnyCaption, "金  額");
  EXPECT_EQ(one.NoteCaption, "性  質");
  EXPECT_EQ(one.DateCaption, "日  期");
  EXPECT_EQ(one.ManagerCaption, "經辦人");
  EXPECT_EQ(one.MoneyTp, "");  // layout 1 prints in words
  const auto two = printing::ReadReceiptSettings(2, {});
  EXPECT_EQ(two.License, "第二式立案");
  EXPECT_EQ(two.Foot, "");
  EXPECT_EQ(two.CMnyCaption, "金額二");
  EXPECT_EQ(two.FlowNameCaption, "");  // no defaults
  EXPECT_EQ(two.MoneyTp, "NTD");
  printing::TReceiptSettings reprint;
  reprint.RePrintCaption = "補印";
  EXPECT_EQ(printing::ReadReceiptSettings(3, reprint).RePrintCaption, "再印");
  EXPECT_EQ(printing::ReadReceiptSettings(2, reprint).RePrintCaption, "補印");
  EXPECT_EQ(printing::ReceiptKey("ManagerLb_Lb", 3), "ManagerLb_Lb_3");
}

TEST_F(ReceiptRunTest, StampsWriteOnlyWhatWasGathered) {
  Gift("20230105", 1, "001", 100);                                  // new gift
  Gift("20230106", 2, "001", 100, "AB000050");                      // numbered, never printed
  Gift("20230107", 3, "001", 100, "", "20230108", "");              // individually printed
  Gift("20230108", 4, "001", 100, "", "", "", "1", "1101");         // outside the account range
  Gift("20230109", 5, "002", 300, "OLD00001", "20230110", "");      // individual, numbered
  Gift("20230110", 6, "002", 300);                                  // individual, none
  TReceiptRun run;
  run.BeginCommand(true);
  run.ReportStart();
  const std::string no = run.NextPrefixNumber();
  EXPECT_EQ(no, "000001");
  run.AddAnnualStamp(*Entry("20230105", 1), no);
  run.AddAnnualStamp(*Entry("20230106", 2), no);  // kept number: not gathered
  EXPECT_EQ(run.PendingStamps(), 1u);
  run.AddIndividualStamp(*Entry("20230109", 5), "AB000777");
  run.NoteNewNumber("AB000778");
  run.AddIndividualStamp(*Entry("20230110", 6), "AB000778");
  ASSERT_TRUE(run.WriteStamps(Data(), "20240101")) << run.Error;
  EXPECT_EQ(run.PendingStamps(), 0u);
  EXPECT_EQ(Stamp("20230105", 1), "000001|20240101|Y");
  EXPECT_EQ(Stamp("20230106", 2), "AB000050||");
  EXPECT_EQ(Stamp("20230107", 3), "|20230108|");
  EXPECT_EQ(Stamp("20230108", 4), "||");  // the ruling: outside the range, not stamped
  EXPECT_EQ(Stamp("20230109", 5), "OLD00001|20240101|");
  EXPECT_EQ(Stamp("20230110", 6), "AB000778|20240101|");

  // A printer that fails afterwards: the old values come back.
  run.ClearStamps(Data());
  EXPECT_EQ(Stamp("20230105", 1), "||");
  EXPECT_EQ(Stamp("20230109", 5), "OLD00001|20230110|");
  EXPECT_EQ(Stamp("20230110", 6), "||");
  EXPECT_EQ(Stamp("20230106", 2), "AB000050||");
}

TEST_F(ReceiptRunTest, AnotherWorkstationStampingFirstStopsTheRun) {
  Gift("20230105", 1, "001", 100, "AB000123", "20230101", "Y");
  Gift("20230205", 2, "002", 100);
  Gift("20230305", 3, "003", 100);
  Gift("20230405", 4, "009", 100);  // the other workstation's donor
  TReceiptRun run;
  run.ReadLastPrefixNumber(Data(), "1", "A");
  run.ConfirmLastNumber(run.PrefixProposal());
  run.BeginCommand(true);
  run.ReportStart();
  const std::string a = run.NextPrefixNumber(), b = run.NextPrefixNumber();
  run.AddAnnualStamp(*Entry("20230205", 2), a);
  run.AddAnnualStamp(*Entry("20230305", 3), b);
  // Meanwhile another workstation read the same last number and gave out AB000125.
  int rows = 0;
  ASSERT_TRUE(AnotherWorkstationExec(start.folders,
                                     "update AcChkr set ReceiptNo = 'AB000125', ReceiptTp = 'Y', ReceiptPrnDate = "
                                     "'20240102' where FlowNo = '009'",
                                     &rows));
  EXPECT_EQ(rows, 1);
  EXPECT_FALSE(run.WriteStamps(Data()));
  EXPECT_EQ(run.Conflict, "AB000125");
  EXPECT_NE(run.RefusalText().find("AB000125"), std::string::npos);
  EXPECT_EQ(Stamp("20230205", 2), "||");
  EXPECT_EQ(Stamp("20230305", 3), "||");
}

TEST_F(ReceiptRunTest, PrinterRunWritesBeforeOutputAndClearsWhenThePrinterFails) {
  Gift("20230105", 1, "001", 100);
  QTemporaryDir dir;
  report::Report rep("receipts");
  report::Band& body = rep.AddBand(report::BandKind::Detail, "Body", 100);
  body.Add<report::Label>("NoLb", 0, 0, 200, 0);
  TReceiptRun run;
  auto entry = Entry("20230105", 1);
  rep.beforePrint = [&](report::Report&, bool&) { run.ReportStart(); };
  body.beforePrint = [&](report::Band&, bool&) {
    body.As<report::Label>("NoLb")->caption = run.NextPrefixNumber();
    if (run.RealPrint()) run.AddAnnualStamp(*entry, body.As<report::Label>("NoLb")->caption);
  };
  run.BindPrinterRun(rep, Data());
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  rep.SetPrinter(&printer);

  // A printer that cannot take the pages: stamped, then cleared again.
  printer.setOutputFileName(dir.path() + "/no/such/folder/out.pdf");
  run.BeginCommand(true);
  EXPECT_FALSE(rep.Print());
  EXPECT_EQ(Stamp("20230105", 1), "||");

  // The preview stamps nothing; the print from it does.
  printer.setOutputFileName(dir.path() + "/out.pdf");
  run.BeginCommand(false);
  rep.Run(report::RunKind::Preview);
  EXPECT_EQ(Stamp("20230105", 1), "||");
  EXPECT_TRUE(rep.Print());
  EXPECT_EQ(Stamp("20230105", 1), "000001|" + StartYmd + "|Y");
  EXPECT_TRUE((*dlg).Messages().empty());
}
