// The narrow and the two-copy donation receipts on a real data folder: donors and gifts
// written into the tables, the ledger window's entry table wired as the voucher page leaves
// it, the prompts and the receipt dialog answered by script, every print into a PDF that is
// read back, and the stamps read from the entries afterwards.
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/MyRegistry.h"
#include "foundation/PaperSet.h"
#include "foundation/ReceiptDlg.h"
#include "foundation/RepSettings.h"
#include "platform/report/PreviewDialog.h"
#include "printing/ReceiptRepA2.h"
#include "printing/ReceiptRepB.h"
#include "printing/RepHost.h"
#include "tests/fixtures/OtherWriter.h"
#include "tests/fixtures/WorkModules.h"
#include "tests/platform/report/ReportTestUtil.h"

namespace {

// Stands in for the page that owns the forms. A test fills the public members and the forms read
// them through the overrides. A box or edit that was never set reads as unchecked or as empty
// text, so a test names only the controls it depends on.
class ReceiptHost : public printing::TRepHost {
 public:
  // True sends a form straight to the printer, which counts as a real print and stamps the
  // entries. With false the preview opens and blocks until a timer closes it.
  bool noPreview = true;
  std::map<std::string, bool> boxes;
  std::map<std::string, std::string> texts;
  std::vector<std::string> msgs;
  bool HostNoPreview() const override { return noPreview; }
  std::string HostRepTitle() const override { return "青松教會"; }
  std::string HostRepFoot() const override { return ""; }
  std::string HostPaperName() const override { return "A4"; }
  void HostMsg(const std::string& line) override { msgs.push_back(line); }
  void HostCaption(const std::string&) override {}
  bool HostPrnDate() const override { return false; }
  bool HostUsbPrinter() const override { return true; }
  // Looks the name up with find because the method is const and operator[] would have to insert
  // the missing name.
  bool HostReceiptChecked(const std::string& box) const override {
    auto it = boxes.find(box);
    return it != boxes.end() && it->second;
  }
  std::string HostReceiptText(const std::string& edit) const override {
    auto it = texts.find(edit);
    return it == texts.end() ? "" : it->second;
  }
};

// The default comparison lets a whole entry be checked in one EXPECT_EQ. The stream operator below
// lets a failing check print the three fields instead of raw bytes.
struct Stamp {
  std::string no, date, tp;
  bool operator==(const Stamp&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Stamp& s) { return os << "{" << s.no << "," << s.date << "," << s.tp << "}"; }

// Text read back from a PDF may be broken or spaced differently from the label, so both sides are
// compared without blanks: "NTD 1,234,567" is searched for as "NTD1,234,567". Going byte by byte
// does not damage the Chinese text, since no byte of a multi-byte UTF-8 character equals a space,
// a newline or a form feed.
std::string NoBlanks(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ' && c != '\n' && c != '\f') out += c;
  return out;
}

class ReceiptForms : public WorkModulesTest {
 protected:
  // Sets the globals the forms read, then puts this fixture's host in place of the current one.
  // These globals outlive a test, so any that a test changes must be set again here or in
  // TearDown.
  void SetUp() override {
    StartModules("[Init]\n" + start.FolderLines() + "[Co]\nAcCono=1\nAcTp=A\n");
    AddCompany("1", "青松");
    CurCoNo = "1";
    CurTp = "A";
    ReceiptPaperName = "A4";
    ReceiptTp = "1";
    ReceiptYear.clear();
    printing::InstallLedgerRepHost(&host);
    old_ = printing::InstallRepHost(&host);
    // Runs for each report handed over and gives it a fresh PDF printer. The file name is built
    // before it is appended, so the first is print1.pdf. beforePrint comes last, so it can still
    // change the printer just set or the tables under a report that is already laid out.
    printing::ReportPrepareHook = [this](report::Report& rep) {
      printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
      printer->setOutputFormat(QPrinter::PdfFormat);
      pdfs.push_back(start.Dir + "/print" + std::to_string(pdfs.size() + 1) + ".pdf");
      printer->setOutputFileName(QString::fromStdString(pdfs.back()));
      rep.SetPrinter(printer.get());
      if (beforePrint) beforePrint();
    };
  }
  // The hook captures this fixture and the installed host is one of its members, so both are taken
  // out before the fixture is destroyed. ReceiptTp goes back to "1" because one test sets it to
  // "3".
  void TearDown() override {
    printing::ReportPrepareHook = nullptr;
    printing::InstallRepHost(old_);
    printing::InstallLedgerRepHost(nullptr);
    ReceiptTp = "1";
    WorkModulesTest::TearDown();
  }

  // The map is taken by value and filled up: company, type, number and name are always
  // overwritten, while postcode, city and road are set only when the caller gave none. Donor("D1",
  // ...) lives at "松山路D1號", which lets a test tell whose address was printed.
  void Donor(const std::string& no, const std::string& name, std::map<std::string, std::string> more = {}) {
    more["CoNo"] = "1";
    more["Tp"] = "A";
    more["FlowNo"] = no;
    more["FlowName"] = name;
    if (!more.count("Zcode")) more["Zcode"] = "100";
    if (!more.count("City")) more["City"] = "台北市";
    if (!more.count("Road")) more["Road"] = "松山路" + no + "號";
    AddRow("Flow.DB", more);
  }
  // An entry of the voucher (date, dayNo); account 4101 unless given.
  void Gift(const std::string& date, int dayNo, int item, const std::string& flowNo, const std::string& flowName,
            double mny, std::map<std::string, std::string> more = {}) {
    more["CoNo"] = "1";
    more["Tp"] = "A";
    more[FldAcDate] = date;
    more[FldAcDayNo] = std::to_string(dayNo);
    more[FldAcItemNo] = std::to_string(item);
    more["FlowNo"] = flowNo;
    more["FlowName"] = flowName;
    // to_string writes a double with six decimals, so 1234567 is stored from the text
    // "1234567.000000".
    more[FldMny] = std::to_string(mny);
    if (!more.count(FldAcNo)) more[FldAcNo] = "4101";
    if (!more.count(FldAcName)) more[FldAcName] = "奉獻收入";
    // The default note carries the item number, so a printed "摘要4" shows which entry it came from.
    if (!more.count(FldNote)) more[FldNote] = "摘要" + std::to_string(item);
    more[FldDrCr] = "貸";
    AddRow("AcChkr.DB", more);
  }
  // Writes the header row that OnEntry looks up. The month field is the date without its last two
  // characters: " 1120105" gives " 11201". The annual tests work from entries alone and add no
  // header.
  void Voucher(const std::string& date, int dayNo) {
    AddRow("Ac.DB", {{"CoNo", "1"}, {"Tp", "A"}, {FldAcDate, date}, {FldAcDayNo, std::to_string(dayNo)},
                     {FldAcYm, date.substr(0, date.size() - 2)}, {FldAcMonNo, std::to_string(dayNo)}});
  }
  // Ac_ and AcChkr_ as the voucher page leaves them, on the voucher's entry `item`.
  void OnEntry(const std::string& date, int dayNo, int item) {
    // One field list serves as the index of both tables and as the link between them, so AcChkr_
    // shows only the entries of the voucher Ac_ stands on. FindKey below must give its values in
    // this same order.
    const std::string key = "Cono;Tp;" + FldAcDate + ";" + FldAcDayNo;
    ac->Ac_.Close();
    ac->Ac_.SetIndexFieldNames(key);
    ac->Ac_.Open();
    ASSERT_TRUE(ac->Ac_.FindKey({db::Value("1"), db::Value("A"), db::Value(date), db::Value(dayNo)}));
    // The entry table is wired only once; later calls just move the header and then the entry. The
    // ASSERT lines here leave this helper only, and the calling test runs on after a failure.
    if (!ac->AcChkr_.Active()) {
      ac->AcChkr_.SetIndexFieldNames(key + ";" + FldAcItemNo);
      ac->AcChkr_.SetMasterSource(&ac->AcDs);
      ac->AcChkr_.SetMasterFields(key);
      ac->AcChkr_.Open();
    }
    ASSERT_TRUE(ac->AcChkr_.Locate(FldAcItemNo, {db::Value(item)}));
  }
  // Writes to the ini file of the test's folder. The tests call it before they create the form
  // that depends on the value.
  void Setting(const std::string& key, const std::string& value) {
    TMyRegistry r(start.IniPath());
    r.Open();
    r.WriteString("ReceiptRep", key, value);
    r.Close();
  }
  // The receipt fields of every entry, by date, day and item ("date/day/item").
  std::map<std::string, Stamp> Stamps() {
    // Reads through a table of its own, so the result is what is stored, whatever the ledger's
    // cursor shows. Keys keep the leading space of the date, as in " 1120105/1/1". Indexing the
    // map with a key it lacks yields a blank Stamp, which equals an unstamped entry, so keys must
    // be spelled exactly.
    std::map<std::string, Stamp> out;
    db::Table t(base->dbm, "AcChkr.DB");
    t.Open();
    for (t.First(); !t.Eof(); t.Next())
      out[t.FieldByName(FldAcDate).AsString() + "/" + t.FieldByName(FldAcDayNo).AsString() + "/" +
          t.FieldByName(FldAcItemNo).AsString()] = {t.FieldByName("ReceiptNo").AsString(),
                                                    t.FieldByName("ReceiptPrnDate").AsString(),
                                                    t.FieldByName("ReceiptTp").AsString()};
    return out;
  }
  // The annual run leaves the donor's total for the year in the donor's own row; this reads it
  // back.
  double DonorAmount(const std::string& no) {
    db::Table t(base->dbm, "Flow.DB");
    t.Open();
    EXPECT_TRUE(t.Locate("FlowNo", {db::Value(no)}));
    return t.FieldByName(FldMny).AsFloat();
  }
  // Texts a control placed, page by page.
  static std::vector<std::vector<std::string>> PerPage(const report::PageModel& m, const std::string& control) {
    std::vector<std::vector<std::string>> out;
    for (const auto& p : m.pages) {
      // A page gets its own list even when the control is absent from it, so the index in the
      // result stays the page number. Placed joins these lists and loses the page borders.
      out.emplace_back();
      for (auto* t : p.Texts())
        if (t->control == control) out.back().push_back(t->text);
    }
    return out;
  }
  static std::vector<std::string> Placed(const report::PageModel& m, const std::string& control) {
    std::vector<std::string> out;
    for (const auto& page : PerPage(m, control)) out.insert(out.end(), page.begin(), page.end());
    return out;
  }
  // An index past the end gives empty text, so a search in it fails as an ordinary check. That
  // also covers Pdf(pdfs.size() - 1) with no print at all, where the unsigned index wraps round to
  // a huge value.
  std::string Pdf(size_t i = 0) { return i < pdfs.size() ? report_test::PdfToText(pdfs[i]) : ""; }
  // Answers the receipt dialog when it shows: layout index, 連續, the number typed.
  void AnswerReceiptDlg(int layout, bool continuous, const std::string& number, bool* seen) {
    // The timer fires once an event loop runs, which is the dialog's own while PrintReceipt waits
    // for it. This must therefore be called before PrintReceipt, and the bool behind seen must
    // outlive the call. If no dialog is visible the ASSERT leaves the lambda and seen stays false,
    // which the tests check.
    QTimer::singleShot(0, [=] {
      TReceiptDlgForm* d = nullptr;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TReceiptDlgForm*>(w); f && f->isVisible()) d = f;
      ASSERT_TRUE(d);
      d->ReceiptLbTpRg()->ClickItem(layout);
      d->ReceiptPrnTpRg()->ClickItem(continuous ? 1 : 0);
      d->NoEd()->setText(QString::fromStdString(number));
      // Clicking OK ends the dialog, so the choices and the number have to be entered before it.
      d->OkBn()->click();
      *seen = true;
    });
  }

  ReceiptHost host;
  std::function<void()> beforePrint;  // runs as a form hands its report over for printing
  // The report gets only a raw pointer, so the printer is kept here beyond the print. The next
  // report replaces it and destroys the old one.
  std::unique_ptr<QPrinter> printer;
  std::vector<std::string> pdfs;

 private:
  printing::TRepHost* old_ = nullptr;
};

// The leading space belongs to the stored value and to the keys of Stamps; the receipt prints the
// date without it.
const std::string D = " 1120105";  // the voucher's date (ROC year 112)

// ---------------------------------------------------------------------------------------
// Narrow receipts
// ---------------------------------------------------------------------------------------

TEST_F(ReceiptForms, NarrowContinuousPrintsOneReceiptAPageAndStampsTheRealPrint) {
  for (const char* no : {"D1", "D2", "D3", "D4", "D5"}) Donor(no, std::string("信徒") + no);
  Voucher(D, 1);
  Gift(D, 1, 1, "D1", "信徒D1", 1000);
  Gift(D, 1, 2, "D2", "信徒D2", 2000, {{"ReceiptNo", "AB000050"}});
  // The donor is in the roster, but the entry itself carries no name. That alone makes the form
  // skip it.
  Gift(D, 1, 3, "D3", "", 300);
  Gift(D, 1, 4, "D4", "信徒D4", 400);
  Gift(D, 1, 5, "D5", "信徒D5", 1234567);
  // The highest prefix number, and a higher two-copy number that the prefix series ignores.
  Gift(" 1110101", 9, 1, "D1", "信徒D1", 10, {{"ReceiptNo", "AB000123"}, {"ReceiptPrnDate", " 1110101"}});
  Gift(" 1110101", 9, 2, "D1", "信徒D1", 10, {{"ReceiptNo", "2023000041"}, {"ReceiptPrnDate", " 1110101"}});
  // The cursor stands on entry 4, yet the narrow form's continuous run starts at the voucher's
  // first entry. The two-copy form starts at the current one.
  OnEntry(D, 1, 4);
  host.texts["ReceiptB_HighEd"] = "abc";
  // Answers are used up in the order of the prompts: currency, 2 for continuous, 1 for the entry's
  // own note, the date, and the last number used. The number typed is the last one given out, so
  // the first new receipt is AB000124.
  dlg->Type("NTD").Type("2").Type("1").Type(D).Type("AB000123");
  TReceiptRepBForm f;
  f.PrintReceipt();

  // The prompts and the confirmation, as shown.
  const auto& log = dlg->Log();
  ASSERT_EQ(log.size(), 5u);
  const std::vector<std::vector<std::string>> shown{{"幣別縮寫", "請指定:", "NTD"},
                                                    {"1 單筆   2 連續", "請指定:", "1"},
                                                    {"空白: 不印   1:依摘要  其他:自行輸入", "請指定:", ""},
                                                    {"奉獻日期", "請指定", D},
                                                    {"上次收據號碼", "請確定 :", "AB000123"}};
  for (size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(log[i].caption, shown[i][0]);
    EXPECT_EQ(log[i].text, shown[i][1]);
    EXPECT_EQ(log[i].proposed, shown[i][2]);
  }
  // Four receipts, one a page, on the narrow paper (a length that is no number gives 88.9 mm).
  const report::PageModel& m = f.Rep.Model();
  ASSERT_EQ(m.pages.size(), 4u);
  EXPECT_EQ(m.paper.kind, report::Paper::Kind::Custom);
  EXPECT_DOUBLE_EQ(m.paper.lengthMm, 88.9);
  EXPECT_DOUBLE_EQ(m.paper.widthMm, 215.9);
  // AB000123 was the last number, so D1 gets 124. D2 keeps its stored 50 without using up a
  // number, D3 is skipped and uses none either, and D4 and D5 go on with 125 and 126.
  EXPECT_EQ(Placed(m, "ReceiptNoLb"), (std::vector<std::string>{"AB000124", "AB000050", "AB000125", "AB000126"}));
  EXPECT_EQ(Placed(m, "FlowNameLb"), (std::vector<std::string>{"信徒D1", "信徒D2", "信徒D4", "信徒D5"}));
  EXPECT_EQ(Placed(m, "CMnyLb"),
            (std::vector<std::string>{"NTD 1,000", "NTD 2,000", "NTD 400", "NTD 1,234,567"}));
  EXPECT_EQ(Placed(m, "NoteLb"), (std::vector<std::string>{"摘要1", "摘要2", "摘要4", "摘要5"}));
  EXPECT_EQ(Placed(m, "DateLb")[0], "1120105");
  EXPECT_EQ(Placed(m, "CityLb")[0], "台北市");
  EXPECT_EQ(Placed(m, "RoadLb")[0], "松山路D1號");
  EXPECT_EQ(Placed(m, "ZcodeLb")[0], "100");
  // The message memo: a line per entry, and the entry without a name by its item number.
  EXPECT_EQ(host.msgs, (std::vector<std::string>{"D1信徒D1", "D2信徒D2", "D3", "[3] 流量名稱不可空白", "D4信徒D4",
                                                  "D5信徒D5"}));
  // A direct print is a real print: numbers and the print date; the kept number stays.
  auto s = Stamps();
  // An individual print leaves the type field empty; the annual prints write "Y" there. The annual
  // runs use that mark to tell their own stamps from individual ones.
  EXPECT_EQ(s[D + "/1/1"], (Stamp{"AB000124", StartYmd, ""}));
  EXPECT_EQ(s[D + "/1/2"], (Stamp{"AB000050", StartYmd, ""}));
  EXPECT_EQ(s[D + "/1/3"], (Stamp{"", "", ""}));
  EXPECT_EQ(s[D + "/1/5"], (Stamp{"AB000126", StartYmd, ""}));
  const std::string pdf = NoBlanks(Pdf());
  EXPECT_NE(pdf.find("AB000124"), std::string::npos);
  EXPECT_NE(pdf.find("NTD1,234,567"), std::string::npos);
  EXPECT_NE(pdf.find("台北市"), std::string::npos);
}

TEST_F(ReceiptForms, NarrowNoteAnswersAndCancelledPrompts) {
  Donor("D1", "信徒甲");
  Voucher(D, 1);
  Gift(D, 1, 1, "D1", "信徒甲", 1000, {{FldNote, "十一奉獻"}});
  OnEntry(D, 1, 1);
  struct Case {
    std::string answer;
    std::vector<std::string> placed;
  };
  for (const Case& c : {Case{"", {}}, Case{"1", {"十一奉獻"}}, Case{"感恩奉獻", {"感恩奉獻"}}}) {
    (*dlg).Clear();
    host.noPreview = false;  // previews: nothing is stamped, each run proposes the same number
    // A number without letters works too: 000000 is followed by 000001, with its zeros kept.
    dlg->Type("NTD").Type("1").Type(c.answer).Type(D).Type("000000");
    // Set before PrintReceipt, because the preview blocks that call. Rejecting the dialog closes
    // it without a print.
    QTimer::singleShot(0, [] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<report::PreviewDialog*>(w); p && p->isVisible()) p->reject();
    });
    TReceiptRepBForm f;
    f.PrintReceipt();
    EXPECT_EQ(Placed(f.Rep.Model(), "NoteLb"), c.placed) << c.answer;
    EXPECT_EQ(Placed(f.Rep.Model(), "ReceiptNoLb"), (std::vector<std::string>{"000001"})) << c.answer;
  }
  // Cancelling any of the four prompts or the confirmation prints nothing.
  for (int cancelAt = 0; cancelAt < 5; ++cancelAt) {
    (*dlg).Clear();
    const std::vector<std::string> answers{"NTD", "2", "", D, "000000"};
    // Types the first cancelAt answers and cancels the next prompt. At cancelAt 4 the four prompts
    // are answered and the confirmation is cancelled, so the fifth answer is never typed.
    for (int i = 0; i < cancelAt; ++i) dlg->Type(answers[i]);
    dlg->CancelInput();
    // The hook adds a name for each report handed over, so an unchanged count shows that the form
    // stopped before that point.
    const size_t before = pdfs.size();
    TReceiptRepBForm f;
    f.PrintReceipt();
    EXPECT_TRUE(f.Rep.Model().pages.empty()) << cancelAt;
    EXPECT_EQ(pdfs.size(), before) << cancelAt;
  }
  EXPECT_EQ(Stamps()[D + "/1/1"], (Stamp{"", "", ""}));
}

TEST_F(ReceiptForms, NarrowPreviewThenPrintGivesTheSameNumbersAndStampsOnlyThePrint) {
  Donor("D1", "信徒甲");
  Donor("D2", "信徒乙");
  Voucher(D, 1);
  Gift(D, 1, 1, "D1", "信徒甲", 1000);
  Gift(D, 1, 2, "D2", "信徒乙", 500);
  OnEntry(D, 1, 1);
  host.noPreview = false;
  dlg->Type("NTD").Type("2").Type("").Type(D).Type("QZ000009");
  TReceiptRepBForm f;
  std::vector<std::vector<std::string>> runs;
  std::map<std::string, Stamp> whilePreview;
  // Works inside the open preview: reads the numbers and stamps, prints, and reads the numbers
  // again. click() returns only after its handlers have run, so the second reading sees the model
  // of the printing run.
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = qobject_cast<report::PreviewDialog*>(w); p && p->isVisible()) {
        runs.push_back(Placed(f.Rep.Model(), "ReceiptNoLb"));
        whilePreview = Stamps();
        p->findChild<QPushButton*>("PrintBn")->click();
        runs.push_back(Placed(f.Rep.Model(), "ReceiptNoLb"));
        p->findChild<QPushButton*>("CloseBn")->click();
      }
  });
  f.PrintReceipt();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], (std::vector<std::string>{"QZ000010", "QZ000011"}));
  // The preview stored nothing, so the printing run starts again from QZ000009 and comes to the
  // same numbers. Were numbers taken by the preview, paper and screen would differ.
  EXPECT_EQ(runs[1], runs[0]);
  EXPECT_EQ(whilePreview[D + "/1/1"], (Stamp{"", "", ""}));
  EXPECT_EQ(Stamps()[D + "/1/1"], (Stamp{"QZ000010", StartYmd, ""}));
  EXPECT_EQ(Stamps()[D + "/1/2"], (Stamp{"QZ000011", StartYmd, ""}));
  // Each run wrote its lines.
  EXPECT_EQ(host.msgs.size(), 4u);
}

TEST_F(ReceiptForms, NarrowAnnualCountsIndividualGiftsUnlessExcluded) {
  Donor("D1", "信徒甲");
  Donor("D2", "信徒乙", {{"列印", "N"}});
  Gift(" 1120105", 1, 1, "D1", "信徒甲", 1000);
  // This gift already has an individual receipt. It counts toward the year unless RsReceipt_Chk is
  // set, which makes the total 1000 + 500 = 1500 or just 1000. The 300 on account 5101, the donor
  // marked N and the gift of year 111 are left out either way.
  Gift(" 1120205", 1, 1, "D1", "信徒甲", 500, {{"ReceiptNo", "AB000001"}, {"ReceiptPrnDate", " 1120205"}});
  Gift(" 1120305", 1, 1, "D1", "信徒甲", 300, {{FldAcNo, "5101"}});
  Gift(" 1120405", 1, 1, "D2", "信徒乙", 900);
  Gift(" 1110405", 1, 1, "D1", "信徒甲", 700);  // another year
  // The caption goes in front of the donor number, giving "[編號 D1]". The two-copy annual test sets
  // none and gets "[ D3]".
  Setting("FlowNo_Caption", "編號");
  struct Case {
    bool exclude;
    std::string amount;
  };
  for (const Case& c : {Case{false, "壹仟伍佰元整"}, Case{true, "壹仟元整"}}) {
    host.noPreview = false;
    host.boxes["RsReceipt_Chk"] = c.exclude;
    QTimer::singleShot(0, [] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<report::PreviewDialog*>(w); p && p->isVisible()) p->reject();
    });
    TReceiptRepBForm f;
    f.PrintAnnualReceipts("", "", "0", "z", "112", "", 0);
    const report::PageModel& m = f.Rep.Model();
    ASSERT_EQ(m.pages.size(), 1u);
    EXPECT_EQ(Placed(m, "CMnyLb"), (std::vector<std::string>{c.amount}));
    EXPECT_EQ(Placed(m, "DateLb"), (std::vector<std::string>{"1121231"}));
    EXPECT_EQ(Placed(m, "FlowNoLb"), (std::vector<std::string>{"[編號 D1]"}));
    // Without 收據號碼 the number is given out but not shown, and nobody is asked.
    EXPECT_TRUE(Placed(m, "ReceiptNoLb").empty());
    // The total is written to the donor's row even though the preview was rejected and no receipt
    // was printed.
    EXPECT_EQ(DonorAmount("D1"), c.exclude ? 1000 : 1500);
  }
  // A direct print stamps the counted gifts; the one outside the account range stays blank.
  host.noPreview = true;
  host.boxes["ReceiptNoChk"] = true;
  host.boxes["RsReceipt_Chk"] = false;
  dlg->Type("AB000001");
  TReceiptRepBForm f;
  f.PrintAnnualReceipts("", "", "0", "z", "112", "年度奉獻", 0);
  EXPECT_EQ(Placed(f.Rep.Model(), "ReceiptNoLb"), (std::vector<std::string>{"AB000002"}));
  EXPECT_EQ(Placed(f.Rep.Model(), "NoteLb"), (std::vector<std::string>{"年度奉獻"}));
  auto s = Stamps();
  EXPECT_EQ(s[" 1120105/1/1"], (Stamp{"AB000002", StartYmd, "Y"}));
  // The gift is part of the 1500 on the annual receipt but keeps its individual number and date;
  // only gifts not yet receipted take the annual stamp.
  EXPECT_EQ(s[" 1120205/1/1"], (Stamp{"AB000001", " 1120205", ""}));
  EXPECT_EQ(s[" 1120305/1/1"], (Stamp{"", "", ""}));
  EXPECT_EQ(s[" 1120405/1/1"], (Stamp{"", "", ""}));
  EXPECT_EQ(s[" 1110405/1/1"], (Stamp{"", "", ""}));
  EXPECT_NE(NoBlanks(Pdf(pdfs.size() - 1)).find("壹仟伍佰元整"), std::string::npos);
}

// ---------------------------------------------------------------------------------------
// Two-copy receipts
// ---------------------------------------------------------------------------------------

TEST_F(ReceiptForms, TwoCopyContinuousFromTheThirdEntryTwoReceiptsAPage) {
  for (const char* no : {"D1", "D2", "D3", "D4", "D5"}) Donor(no, std::string("信徒") + no, {{"Id", "A123"}});
  Voucher(D, 1);
  for (int i = 1; i <= 5; ++i) Gift(D, 1, i, "D" + std::to_string(i), "信徒D" + std::to_string(i), 1000.0 * i);
  OnEntry(D, 1, 3);
  ReceiptYear = " 112";
  // With a currency set the amount is printed in digits, here as "NTD:3,000"; the annual form of
  // the same receipt writes "NTD 2,000". Without one it is spelled out, as "壹仟元整" in the next
  // test.
  Setting("MoneyTp_2", "NTD");
  // The title is split at #13, and the first title line holds only the part before it.
  Setting("Title_2", "青松教會#13奉獻收據");
  Setting("ImgPath_2", "不印");
  host.boxes["ReceiptNoChk"] = true;
  host.boxes["RsReceipt_IdChk"] = true;
  bool seen = false;
  // Unlike the narrow form's prompt, this dialog takes the first number to give out, so entry 3
  // receives 2023000041 itself.
  AnswerReceiptDlg(1, true, "2023000041", &seen);
  TReceiptRepA2Form f;
  f.PrintReceipt();
  ASSERT_TRUE(seen);
  const report::PageModel& m = f.Rep.Model();
  // Entries 3, 4 and 5, the donor's copy only: two a page.
  ASSERT_EQ(m.pages.size(), 2u);
  EXPECT_EQ(PerPage(m, "ReceiptNoLb"),
            (std::vector<std::vector<std::string>>{{"2023000041", "2023000042"}, {"2023000043"}}));
  EXPECT_EQ(Placed(m, "FlowNameLb"), (std::vector<std::string>{"信徒D3 [A123]", "信徒D4 [A123]", "信徒D5 [A123]"}));
  EXPECT_EQ(Placed(m, "CMnyLb"), (std::vector<std::string>{"NTD:3,000", "NTD:4,000", "NTD:5,000"}));
  EXPECT_EQ(Placed(m, "TitleLb")[0], "青松教會");
  EXPECT_TRUE(Placed(m, "PgNoLb2").empty());
  for (const auto& item : m.pages[0].items) EXPECT_FALSE(std::holds_alternative<report::ImageItem>(item));
  EXPECT_DOUBLE_EQ(m.pages[0].FindControl("FlowNameLb")->box.y, f.Rep.topMargin + report::MmToUnits(37.0));
  EXPECT_TRUE(Placed(m, "ReceiptNoLb2").empty());
  EXPECT_EQ(Placed(m, "PgNoLb").size(), 3u);
  auto s = Stamps();
  // Entries before the current one are left alone.
  EXPECT_EQ(s[D + "/1/2"], (Stamp{"", "", ""}));
  EXPECT_EQ(s[D + "/1/3"], (Stamp{"2023000041", StartYmd, ""}));
  EXPECT_EQ(s[D + "/1/5"], (Stamp{"2023000043", StartYmd, ""}));
  const std::string pdf = NoBlanks(Pdf());
  EXPECT_NE(pdf.find("NTD:3,000"), std::string::npos);
  EXPECT_NE(pdf.find("收執聯"), std::string::npos);
}

TEST_F(ReceiptForms, TwoCopyBothCopiesANumberedEntryKeepsItsNumberWithTheMark) {
  for (const char* no : {"D1", "D2", "D3", "D4"}) Donor(no, std::string("信徒") + no);
  Voucher(D, 1);
  Gift(D, 1, 1, "D1", "信徒D1", 1000);
  Gift(D, 1, 2, "D2", "信徒D2", 2000);
  // A number without a print date is enough for the entry to count as already numbered. It keeps
  // 2023000007, carries the mark, and the series passes over it: 41, 42, 7, 43.
  Gift(D, 1, 3, "D3", "信徒D3", 3000, {{"ReceiptNo", "2023000007"}});
  Gift(D, 1, 4, "D4", "信徒D4", 4000);
  OnEntry(D, 1, 1);
  ReceiptYear = " 112";
  host.boxes["ReceiptA2Chk"] = true;
  // Pre-printed paper moves the rows down; the logo comes from an existing picture.
  ReceiptTp = "3";
  // A real picture file is written so that the form has something to load. The first page then
  // holds it twice.
  QImage logo(40, 40, QImage::Format_RGB32);
  logo.fill(Qt::red);
  ASSERT_TRUE(logo.save(QString::fromStdString(start.Dir + "/logo.png")));
  Setting("ImgPath", start.Dir + "/logo.png");
  bool seen = false;
  AnswerReceiptDlg(0, true, "2023000041", &seen);
  TReceiptRepA2Form f;
  f.PrintReceipt();
  ASSERT_TRUE(seen);
  const report::PageModel& m = f.Rep.Model();
  ASSERT_EQ(m.pages.size(), 4u);
  // Without 收據號碼 only the stub shows the number.
  EXPECT_TRUE(Placed(m, "ReceiptNoLb").empty());
  EXPECT_EQ(Placed(m, "ReceiptNoLb2"),
            (std::vector<std::string>{"2023000041", "2023000042", "2023000007", "2023000043"}));
  EXPECT_EQ(PerPage(m, "RePrintLb2"), (std::vector<std::vector<std::string>>{{}, {}, {"[補印]"}, {}}));
  EXPECT_EQ(Placed(m, "PgNoLb2"), (std::vector<std::string>(4, "存根聯")));
  EXPECT_EQ(Placed(m, "CMnyLb")[0], "壹仟元整");
  EXPECT_EQ(Placed(m, "FlowNameLb_Lb2")[0], "茲收到");
  const report::Page& first = m.pages[0];
  EXPECT_DOUBLE_EQ(first.FindControl("FlowNameLb")->box.y, f.Rep.topMargin + report::MmToUnits(43.7));
  EXPECT_DOUBLE_EQ(first.FindControl("DateLb2")->box.y, f.Rep.topMargin + report::MmToUnits(208.0));
  int logos = 0;
  for (const auto& item : first.items)
    if (std::holds_alternative<report::ImageItem>(item)) ++logos;
  EXPECT_EQ(logos, 2);
  auto s = Stamps();
  // The kept number still gets today's print date.
  EXPECT_EQ(s[D + "/1/3"], (Stamp{"2023000007", StartYmd, ""}));
  EXPECT_EQ(s[D + "/1/4"], (Stamp{"2023000043", StartYmd, ""}));
  EXPECT_NE(NoBlanks(Pdf()).find("存根聯"), std::string::npos);
}

TEST_F(ReceiptForms, TwoCopyAnnualNumbersGroupsReprintAndBadSerial) {
  Donor("D1", "信徒甲", {{"Groups", ""}});
  Donor("D2", "信徒乙", {{"Groups", "青年"}, {"列印", "N"}});
  Donor("D3", "信徒丙", {{"Groups", "青年團契"}});
  Donor("D4", "信徒丁", {{"Groups", "詩班"}});
  Donor("D5", "信徒戊", {{"Groups", "詩班"}});
  Gift(" 1120105", 1, 1, "D1", "信徒甲", 1000);
  Gift(" 1120106", 1, 1, "D1", "信徒甲", 50, {{FldAcNo, "5101"}});
  Gift(" 1120105", 1, 2, "D2", "信徒乙", 900);
  Gift(" 1120105", 1, 3, "D3", "信徒丙", 2000);
  Gift(" 1120105", 1, 4, "D4", "信徒丁", 3000, {{"ReceiptPrnDate", " 1120105"}});  // printed individually
  Gift(" 1120105", 1, 5, "D5", "信徒戊", 1000);
  Setting("MoneyTp_2", "NTD");
  // Hands back the form itself because the pages belong to it: a reference to its model is valid
  // only while the returned pointer lives. Here first is the first number to give out, and the
  // final true prints directly, so successful calls stamp and affect the calls after them.
  auto print = [&](const std::string& first, const std::string& groups, bool groupsOn, bool reprint) {
    auto f = std::make_unique<TReceiptRepA2Form>();
    f->PrintAnnualReceipts("", "", "", "", "112", "2023", first, "", "", groups, groupsOn, 1, true, false, true,
                           reprint, true);
    return f;
  };
  host.boxes["ReceiptNoChk"] = true;
  // A serial that is no whole number prints nothing.
  EXPECT_TRUE(print("2023.00041", "", false, false)->Rep.Model().pages.empty());
  // The leading 2023 is cut off as the year, and the rest, .00041, has to be a whole number.
  EXPECT_EQ(Messages().back(), "年度內流水號格式錯誤 [.00041]");
  // Reprint mode before any annual stamp: nothing.
  EXPECT_TRUE(print("2023000101", "", false, true)->Rep.Model().pages.empty());
  // Groups: an empty text prints only donors without a group.
  {
    auto f = print("2023000050", "", true, false);
    EXPECT_EQ(Placed(f->Rep.Model(), "FlowNameLb"), (std::vector<std::string>{"信徒甲"}));
    EXPECT_EQ(Placed(f->Rep.Model(), "ReceiptNoLb"), (std::vector<std::string>{"2023000050"}));
  }
  // The stamped donor is done; the next print numbers the others from the first new number,
  // in donor order, one page each with both copies.
  {
    auto f = print("2023000101", "", false, false);
    const report::PageModel& m = f->Rep.Model();
    ASSERT_EQ(m.pages.size(), 2u);
    // Of five donors two remain: D1 was stamped by the run before, D2 is marked N, and D4's gift
    // was printed individually. D3 and D5 take 101 and 102.
    EXPECT_EQ(Placed(m, "FlowNameLb"), (std::vector<std::string>{"信徒丙", "信徒戊"}));
    EXPECT_EQ(Placed(m, "ReceiptNoLb"), (std::vector<std::string>{"2023000101", "2023000102"}));
    EXPECT_EQ(Placed(m, "ReceiptNoLb2"), (std::vector<std::string>{"2023000101", "2023000102"}));
    EXPECT_EQ(Placed(m, "CMnyLb"), (std::vector<std::string>{"NTD 2,000", "NTD 1,000"}));
    EXPECT_EQ(Placed(m, "FlowNoLb"), (std::vector<std::string>{"[ D3]", "[ D5]"}));
    EXPECT_EQ(Placed(m, "DateLb"), (std::vector<std::string>{"1120101 - 1121231", "1120101 - 1121231"}));
  }
  auto s = Stamps();
  EXPECT_EQ(s[" 1120105/1/1"], (Stamp{"2023000050", StartYmd, "Y"}));
  EXPECT_EQ(s[" 1120106/1/1"], (Stamp{"", "", ""}));  // outside the account range
  EXPECT_EQ(s[" 1120105/1/3"], (Stamp{"2023000101", StartYmd, "Y"}));
  EXPECT_EQ(s[" 1120105/1/5"], (Stamp{"2023000102", StartYmd, "Y"}));
  EXPECT_EQ(s[" 1120105/1/2"], (Stamp{"", "", ""}));  // 列印 N
  EXPECT_EQ(DonorAmount("D3"), 2000);
  // Reprint mode: the stamped donors with their numbers and the mark, no new number.
  {
    // The group text matches in part: "青年" finds D3 in "青年團契". D2 has exactly that group but no
    // annual stamp, and D5 is stamped but in another group. The number passed in, 2023000301, is
    // not used.
    auto f = print("2023000301", "青年", true, true);
    const report::PageModel& m = f->Rep.Model();
    EXPECT_EQ(Placed(m, "FlowNameLb"), (std::vector<std::string>{"信徒丙"}));
    EXPECT_EQ(Placed(m, "ReceiptNoLb"), (std::vector<std::string>{"2023000101"}));
    EXPECT_EQ(Placed(m, "RePrintLb"), (std::vector<std::string>{"[補印]"}));
  }
  EXPECT_NE(NoBlanks(Pdf(pdfs.size() - 1)).find("NTD2,000"), std::string::npos);
}

TEST_F(ReceiptForms, TwoCopyIndividualRefusalsOneBoxAnEntry) {
  Donor("D1", "信徒甲");
  Donor("D3", "信徒丙", {{"列印", "N"}});
  Voucher(D, 1);
  Gift(D, 1, 1, "D1", "", 100);
  Gift(D, 1, 2, "", "無代號", 100);
  Gift(D, 1, 3, "D1", "信徒甲", 0);
  Gift(D, 1, 4, "D3", "信徒丙", 100);   // never printed
  Gift(D, 1, 5, "D9", "不在名冊", 100);  // not in the roster
  Gift(D, 1, 6, "D1", "信徒甲", 100);
  OnEntry(D, 1, 1);
  ReceiptYear = " 112";
  bool seen = false;
  AnswerReceiptDlg(0, true, "2023000041", &seen);
  TReceiptRepA2Form f;
  f.PrintReceipt();
  ASSERT_TRUE(seen);
  // Only the first three entries raise a box, one each and in entry order. The donor marked N and
  // the one missing from the roster are passed over silently.
  EXPECT_EQ(Messages(), (std::vector<std::string>{"流量名稱不可空白", "流量代號不可空白", "金額需 > 0 "}));
  EXPECT_EQ(Placed(f.Rep.Model(), "FlowNameLb"), (std::vector<std::string>{"信徒甲"}));
  // None of the five entries passed over used up a number, so the sixth gets the first.
  EXPECT_EQ(Stamps()[D + "/1/6"], (Stamp{"2023000041", StartYmd, ""}));
}

TEST_F(ReceiptForms, TwoCopyAnnualPrintsNothingWhenAnotherWorkstationTookANumber) {
  Donor("D1", "信徒甲");
  Donor("D2", "信徒乙");
  Gift(" 1120105", 1, 1, "D1", "信徒甲", 1000);
  Gift(" 1120105", 1, 2, "D2", "信徒乙", 2000);
  Gift(" 1110105", 1, 3, "D9", "舊", 10);
  // Laid out with 2023000001 and …02; meanwhile the other workstation gave out …02.
  beforePrint = [this] {
    // The gift of D9 belongs to year 111 and is not in this run; it only serves as the row that
    // receives the contested number. The hook runs after layout and before output, which is just
    // where the form has to notice it.
    EXPECT_TRUE(AnotherWorkstationExec(start.folders, "update AcChkr set ReceiptNo = '2023000002' where FlowNo = 'D9'"));
  };
  (*dlg).OkMessage();
  TReceiptRepA2Form f;
  f.PrintAnnualReceipts("", "", "", "", "112", "2023", "2023000001", "", "", "", false, 0, true, false, false, false,
                        true);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("2023000002"), std::string::npos);
  auto s = Stamps();
  // The number laid out for D1 was still free, yet it is not stamped either: one taken number
  // stops the whole run.
  EXPECT_EQ(s[" 1120105/1/1"], (Stamp{"", "", ""}));
  EXPECT_EQ(s[" 1120105/1/2"], (Stamp{"", "", ""}));
  // The hook did run and recorded a file name, so the missing file shows that the stop came
  // between hand-over and output.
  ASSERT_EQ(pdfs.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(pdfs[0]));  // nothing went to the printer
}

TEST_F(ReceiptForms, TwoCopyAnnualPreviewThenPrintAndAFailingPrinter) {
  Donor("D1", "信徒甲");
  Donor("D2", "信徒乙");
  Gift(" 1120105", 1, 1, "D1", "信徒甲", 1000);
  Gift(" 1120105", 1, 2, "D2", "信徒乙", 2000);
  auto print = [&](TReceiptRepA2Form& f, bool direct) {
    f.PrintAnnualReceipts("", "", "", "", "112", "2023", "2023000001", "", "", "", false, 0, true, false, false, false,
                          direct);
  };
  // A printer that refuses the pages leaves nothing stamped.
  beforePrint = [this] { printer->setOutputFileName(QString::fromStdString(start.Dir + "/none/x.pdf")); };
  {
    TReceiptRepA2Form f;
    print(f, true);
    EXPECT_EQ(f.Rep.Model().pages.size(), 2u);
  }
  EXPECT_EQ(Stamps()[" 1120105/1/1"], (Stamp{"", "", ""}));
  // Without this the later prints would be sent to the missing folder too. As the failed run
  // stamped nothing, the next can start from 2023000001 again.
  beforePrint = nullptr;
  // Preview, then print from the preview: the same numbers, stamps only by the printing run.
  TReceiptRepA2Form f;
  std::vector<std::vector<std::string>> runs;
  std::map<std::string, Stamp> whilePreview;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = qobject_cast<report::PreviewDialog*>(w); p && p->isVisible()) {
        runs.push_back(Placed(f.Rep.Model(), "ReceiptNoLb2"));
        whilePreview = Stamps();
        p->findChild<QPushButton*>("PrintBn")->click();
        runs.push_back(Placed(f.Rep.Model(), "ReceiptNoLb2"));
        p->findChild<QPushButton*>("CloseBn")->click();
      }
  });
  print(f, false);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], (std::vector<std::string>{"2023000001", "2023000002"}));
  EXPECT_EQ(runs[1], runs[0]);
  EXPECT_EQ(whilePreview[" 1120105/1/1"], (Stamp{"", "", ""}));
  auto s = Stamps();
  EXPECT_EQ(s[" 1120105/1/1"], (Stamp{"2023000001", StartYmd, "Y"}));
  EXPECT_EQ(s[" 1120105/1/2"], (Stamp{"2023000002", StartYmd, "Y"}));
  EXPECT_NE(NoBlanks(Pdf(pdfs.size() - 1)).find("2023000002"), std::string::npos);
}

}  // namespace
