// The receipt-numbering dialog on real journal entries (AcChkr.DB of an empty data folder).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <fstream>

#include "foundation/BaseDmUnit.h"
#include "foundation/ReceiptDlg.h"
#include "foundation/Util_Fun.h"
#include "foundation/sTable.h"
#include "tests/fixtures/DataFolder.h"
#include "tests/fixtures/TestDialogs.h"

namespace {

// Gives each test a folder with six journal entries, one voucher and a settings file, and a form
// wired to them. The form is declared last, so it is destroyed before the tables and the folder it
// points to.
class ReceiptDlg : public ::testing::Test {
 protected:
  void SetUp() override {
    YmdType = "C";
    ufo.StartUp();
    AssignFieldNames();
    entries.SetDatabase(&folder.Data());
    entries.SetTableName("AcChkr.DB");
    entries.Open();
    struct Row {
      const char *co, *tp;
      int item;
      const char* receipt;
    };
    // For company 1 and type A in 2020 the highest serial is 12. The other rows carry higher
    // serials but belong to another company, another type or another year, so a search that
    // ignores one of these gives a wrong proposal.
    for (const Row& r : {Row{"1", "A", 1, "2020000007"}, Row{"1", "A", 2, "2020000012"}, Row{"2", "A", 3, "2020000050"},
                         Row{"1", "B", 4, "2020000090"}, Row{"1", "A", 5, "2019000444"}, Row{"1", "A", 6, ""}}) {
      entries.Append();
      entries.FieldByName("CoNo").SetAsString(r.co);
      entries.FieldByName("Tp").SetAsString(r.tp);
      entries.FieldByName("傳票日期").SetAsString(" 1090624");
      entries.FieldByName("傳票日張").SetAsInteger(1);
      entries.FieldByName("傳票項號").SetAsInteger(r.item);
      entries.FieldByName("摘要").SetAsString("主日奉獻");
      entries.FieldByName("科目名稱").SetAsString("奉獻收入");
      entries.FieldByName("ReceiptNo").SetAsString(r.receipt);
      entries.Post();
    }
    // Leaves the cursor on the entry without a receipt number, which is the one the form reads
    // through its Entry pointer.
    ASSERT_TRUE(entries.Locate("傳票項號", {db::Value(6)}));
    voucher.SetDatabase(&folder.Data());
    voucher.SetTableName("Ac.DB");
    voucher.Open();
    // The voucher has the same company, type, date and sheet number as the entries.
    voucher.Append();
    voucher.FieldByName("CoNo").SetAsString("1");
    voucher.FieldByName("Tp").SetAsString("A");
    voucher.FieldByName("傳票日期").SetAsString(" 1090624");
    voucher.FieldByName("傳票日張").SetAsInteger(1);
    voucher.Post();

    ini = folder.Root + "/Quillon.ini";
    std::ofstream(ini) << "[ReceiptRep]\r\nNote=十一奉獻\r\nNote_2=感恩奉獻\r\n";
    form.Data = &folder.Data();
    form.CoNo = "1";
    form.Tp = "A";
    form.Entry = &entries;
    form.Voucher = &voucher;
    form.IniFile = ini;
  }
  // The year comes first here, unlike in the form's own call, so that tests can leave out the
  // number and the note.
  void Begin(const std::string& year, const std::string& receiptNo = "", const std::string& note = "") {
    form.BeginQry_ReceiptNo(note, year, receiptNo);
  }
  void Show() {
    form.show();
    form.activateWindow();
    // Key and focus events need an active window. A failed assertion leaves only this helper; the
    // calling test goes on.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  }
  struct Out {
    std::string layout, mode, date, note, no;
  };
  bool Finish(Out& o) { return form.FinishQry_ReceiptNo(o.layout, o.mode, o.date, o.note, o.no); }

  TestDialogs dialogs;
  DataFolder folder;
  TsTable entries, voucher;
  std::string ini;
  TReceiptDlgForm form;
};

}  // namespace

TEST_F(ReceiptDlg, FillsTheDefaults) {
  Begin("109", "", "自訂");
  EXPECT_EQ(form.YearEd()->text().toStdString(), "109");
  // The offering date comes from the records, with the leading blank they store before a
  // three-digit year.
  EXPECT_EQ(form.OfferDateEd()->text().toStdString(), " 1090624");
  EXPECT_TRUE(form.RsReceipt_NewNoChk()->isChecked());
  EXPECT_FALSE(form.RsReceipt_YearNo4Chk()->isChecked());
  EXPECT_EQ(form.ReceiptLbTpRg()->ItemIndex(), 0);
  EXPECT_EQ(form.ReceiptPrnTpRg()->ItemIndex(), 0);
  EXPECT_EQ(form.NoteRg()->ItemIndex(), 2);
  EXPECT_EQ(form.NoteEd()->text().toStdString(), "自訂");
  EXPECT_EQ(form.MsgLb()->text().toStdString(), "");
  EXPECT_EQ(form.RsReceipt_NewNoChk()->text().toStdString(), "自動產生編號:年度(4碼)+流水號(6碼)");
  EXPECT_EQ(form.ReceiptNoChkBn()->text().toStdString(), "檢查");
}

TEST_F(ReceiptDlg, ProposesTheNextSerialOfTheYearForTheCompanyPair) {
  Begin("109");
  form.RsReceipt_YearNo4Chk()->setChecked(true);
  Show();  // the proposal runs when the dialog shows
  EXPECT_EQ(form.YearLb()->text().toStdString(), "2020");
  // Year 109 converts to 2020, and the highest serial of this company and type there is 12, so
  // 000013 follows.
  EXPECT_EQ(form.NoEd()->text().toStdString(), "2020000013");

  // Without the conversion the year field is 0109 and no serial is stored for it.
  form.RsReceipt_YearNo4Chk()->click();
  EXPECT_EQ(form.YearLb()->text().toStdString(), "0109");
  EXPECT_EQ(form.NoEd()->text().toStdString(), "0109000001");

  // Another pair sees only its own numbers.
  form.CoNo = "2";
  form.RsReceipt_YearNo4Chk()->click();
  // The second click ticks the conversion again and proposes anew. Company 2 has 2020000050 as its
  // highest number, so 51 follows.
  EXPECT_EQ(form.NoEd()->text().toStdString(), "2020000051");

  // Enter in the year edit proposes again; a year that is no year stops with its message.
  form.YearEd()->setText("9999");
  QTest::keyClick(form.YearEd(), Qt::Key_Return);
  ASSERT_FALSE(dialogs->Messages().empty());
  EXPECT_EQ(dialogs->Messages().back(), "年份錯誤[9999]");
  // A refused year leaves the number of the last good proposal in the edit.
  EXPECT_EQ(form.NoEd()->text().toStdString(), "2020000051");
  form.YearEd()->setText("-1000");  // a year before the first, as the year check writes it
  QTest::keyClick(form.YearEd(), Qt::Key_Return);
  EXPECT_EQ(dialogs->Messages().back(), "年度只能用數字");
  EXPECT_EQ(form.NoEd()->text().toStdString(), "2020000051");

  // Unticked automatic numbering proposes nothing.
  form.YearEd()->setText("108");
  form.RsReceipt_NewNoChk()->setChecked(false);
  QTest::mouseClick(form.ReceiptNoChkBn(), Qt::LeftButton);
  EXPECT_EQ(form.NoEd()->text().toStdString(), "2020000051");
  form.reject();
}

TEST_F(ReceiptDlg, AnEntryWithAReceiptNumberKeepsIt) {
  ASSERT_TRUE(entries.Locate("傳票項號", {db::Value(1)}));
  Begin("109", "2020000007");
  Show();
  EXPECT_EQ(form.MsgLb()->text().toStdString(), "(已有收據編號:2020000007，不重新產生。)");
  EXPECT_EQ(form.NoEd()->text().toStdString(), "2020000007");
  // The year label stays empty because no proposal was made for this entry.
  EXPECT_EQ(form.YearLb()->text().toStdString(), "");
  form.reject();
}

TEST_F(ReceiptDlg, OkChecksTheNumberAndReturnsTheChoices) {
  Begin("109");
  form.RsReceipt_YearNo4Chk()->setChecked(true);
  Show();
  struct Bad {
    const char* no;
    const char* message;
  };
  // Two numbers have 9 and 11 digits and fail on length. The others are ten characters long, so
  // only the digit check can refuse them, even where a sign or a decimal point would still make a
  // number.
  for (const Bad& b : {Bad{"202000001", "收據編號須為10碼"}, Bad{"20200000a1", "收據號碼只能用數字"},
                       Bad{"20200000013", "收據編號須為10碼"},
                       Bad{"2020.00001", "收據號碼只能用數字"}, Bad{"+202000001", "收據號碼只能用數字"},
                       Bad{"2020 00001", "收據號碼只能用數字"}}) {
    SCOPED_TRACE(b.no);
    form.NoEd()->setFocus();  // leaving the year edit would propose a number again
    form.NoEd()->setText(b.no);
    QTest::mouseClick(form.OkBn(), Qt::LeftButton);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(dialogs->Messages().back(), b.message);
  }
  form.NoEd()->setText("2020000013");
  form.ReceiptLbTpRg()->ClickItem(2);
  form.ReceiptPrnTpRg()->ClickItem(1);
  form.NoteRg()->ClickItem(3);
  form.NoteEd()->setText("特別奉獻");
  QTest::mouseClick(form.OkBn(), Qt::LeftButton);
  EXPECT_FALSE(form.isVisible());
  Out o;
  ASSERT_TRUE(Finish(o));
  // Layout and mode are handed back counting from 1, so item 2 gives "3" and item 1 gives "2".
  // With the fourth note choice the typed text itself is returned.
  EXPECT_EQ(o.layout, "3");
  EXPECT_EQ(o.mode, "2");
  EXPECT_EQ(o.date, " 1090624");
  EXPECT_EQ(o.note, "特別奉獻");
  EXPECT_EQ(o.no, "2020000013");
  EXPECT_EQ(ReceiptYear, "2020");

  // The first two note choices hand back their number.
  for (int choice : {0, 1}) {
    // Begin resets the form after the previous use, which is why layout and mode are back at "1"
    // below.
    Begin("109");
    Show();
    form.NoteRg()->ClickItem(choice);
    QTest::mouseClick(form.OkBn(), Qt::LeftButton);
    ASSERT_TRUE(Finish(o));
    EXPECT_EQ(o.note, choice == 0 ? "1" : "2");
    EXPECT_EQ(o.layout, "1");
    EXPECT_EQ(o.mode, "1");
  }
}

TEST_F(ReceiptDlg, CancelReturnsFalse) {
  for (bool close : {false, true}) {
    Begin("109");
    Show();
    if (close)
      form.close();
    else
      QTest::mouseClick(form.CancelBn(), Qt::LeftButton);
    Out o;
    EXPECT_FALSE(Finish(o));
  }
}

TEST_F(ReceiptDlg, FullSerialRangeGivesANumberThatCannotBeConfirmed) {
  entries.Edit();
  entries.FieldByName("ReceiptNo").SetAsString("2021999999");
  entries.Post();
  // The current entry now has the highest number, so the cursor moves to another one, whose number
  // is cleared. An entry that has a number would keep it and get no proposal.
  ASSERT_TRUE(entries.Locate("傳票項號", {db::Value(2)}));
  entries.Edit();
  entries.FieldByName("ReceiptNo").SetAsString("");
  entries.Post();
  Begin("110");
  form.RsReceipt_YearNo4Chk()->setChecked(true);
  Show();
  // Year 110 converts to 2021. The serial after 999999 is 1000000, one digit too many, so the
  // number has 11 characters and the length check on OK refuses it.
  EXPECT_EQ(form.NoEd()->text().toStdString(), "20211000000");
  QTest::mouseClick(form.OkBn(), Qt::LeftButton);
  EXPECT_EQ(dialogs->Messages().back(), "收據編號須為10碼");
  EXPECT_TRUE(form.isVisible());
  form.reject();
}

TEST_F(ReceiptDlg, NoteChoicesFillTheOfferingText) {
  Begin("109", "", "原文");
  Show();
  form.NoteRg()->ClickItem(0);
  // The first choice copies the entry's 摘要 and the second its 科目名稱, while the fourth leaves the
  // text as it is.
  EXPECT_EQ(form.NoteEd()->text().toStdString(), "主日奉獻");
  form.NoteRg()->ClickItem(1);
  EXPECT_EQ(form.NoteEd()->text().toStdString(), "奉獻收入");
  form.NoteRg()->ClickItem(3);
  EXPECT_EQ(form.NoteEd()->text().toStdString(), "奉獻收入");

  // The layout picks the settings' text only while the note comes from Quillon.ini.
  form.ReceiptLbTpRg()->ClickItem(1);
  EXPECT_EQ(form.NoteEd()->text().toStdString(), "奉獻收入");
  form.NoteRg()->ClickItem(2);
  // The layout is already on this item, but clicking it again still fetches the text.
  form.ReceiptLbTpRg()->ClickItem(1);
  EXPECT_EQ(form.NoteEd()->text().toStdString(), "感恩奉獻");
  form.ReceiptLbTpRg()->ClickItem(0);
  EXPECT_EQ(form.NoteEd()->text().toStdString(), "十一奉獻");
  form.ReceiptLbTpRg()->ClickItem(2);
  // The settings file has a text for the first two layouts only, so the third one empties the
  // edit.
  EXPECT_EQ(form.NoteEd()->text().toStdString(), "");
  form.reject();
}

TEST_F(ReceiptDlg, ModalRun) {
  std::string layout, mode, date, note = "n", year = "109", no;
  // Queued beforehand because the call below blocks. The number typed here replaces the one
  // proposed when the form was shown.
  QTimer::singleShot(0, [&] {
    form.NoEd()->setText("0109000009");
    QTest::mouseClick(form.OkBn(), Qt::LeftButton);
  });
  ASSERT_TRUE(form.Qry_ReceiptNo(layout, mode, date, note, year, no));
  EXPECT_EQ(no, "0109000009");
  EXPECT_EQ(year, "109");
  // The note choice was not touched, so the text passed in comes back unchanged.
  EXPECT_EQ(note, "n");
}
