// Tax rows, their filing form and the 81-character media record, and the invoices of
// cashier lines, on real tables.
#include "tests/data/iorules/IoFixture.h"

namespace {

// Each test starts with the tax rows open in key order and limited to the current pair. Entries
// travel through win.tax: Append fills the new row from it, and once Post returns the row has its
// number and its record fields.
struct TaxRules : IoFixture {
  void SetUp() override {
    IoFixture::SetUp();
    dm->Tax_.Close();
    dm->Tax_.SetIndexFieldNames("Cono;Tp;Ym;Sno");
    dm->Tax_.Open();
    TDm::RangeOnPair(dm->Tax_);
  }
  void TearDown() override {
    // The year-month style is held in globals, and the data month test switches them to "U".
    // Putting "C" back here, not at the end of that test, restores them even when a check stops it
    // early.
    YmdType = "C";
    YmdStyle = "C";
    IoFixture::TearDown();
  }
  // A purchase that passes the amount checks. The coded texts carry their code in front, so "21",
  // "1" and "1" are what InvFmt, TaxTp and SubTpNo give the record; Mny "1000" is filed as
  // 000000001000 and Tax "50" as 0000000050.
  static TTaxEntry Purchase() {
    TTaxEntry e;
    e.TaxAdrsNo = "123456789";
    e.BuyerUniNo = "12345678";
    e.TaxYm = "11506";
    e.DataYm = "11505";
    e.InvFmt = "21 進項三聯式、電子計算機統一發票";
    e.TaxTp = "1應稅";
    e.SubTpNo = "1 代表進項可扣抵之進貨及費用";
    e.Rem = "  ";
    e.InvHead = "AB";
    e.InvNo = "12345678";
    e.VolNo = "1";
    e.SalerUniNo = "87654321";
    e.Mny = "1000";
    e.Tax = "50";
    return e;
  }
  // Turns the purchase round: 12345678 moves from buyer to seller and the buyer goes blank.
  // SubTpNo starts with a blank, which leaves position 72 of the record blank, and the empty
  // DataYm makes the filing month 11506 stand in.
  static TTaxEntry Sale() {
    TTaxEntry e = Purchase();
    e.BuyerUniNo = "";
    e.SalerUniNo = "12345678";
    e.InvFmt = "31 銷項三聯式、電子計算機統一發票";
    e.SubTpNo = " 銷項憑證";
    e.DataYm = "";
    return e;
  }
  // A row entered on the tax page and posted; its record.
  std::string Enter(const TTaxEntry& e) {
    // Must be set before Append, which reads the entry; an amount that does not fit already stops
    // it there.
    win.tax = e;
    dm->Tax_.Append();
    dm->Tax_.Post();
    return TDm::TaxMediaLine(dm->Tax_);
  }
};

// ---------------------------------------------------------------------------------------
// The record
// ---------------------------------------------------------------------------------------

TEST_F(TaxRules, RecordsAreWrittenByteForByte) {
  // A null change enters the base entry as it stands; sale chooses which base.
  struct Case {
    const char* name;
    std::function<void(TTaxEntry&)> change;
    bool sale;
    std::string record;
  };
  // Fields: Fmt TaxAdrsNo FlowNo DataYm Buyer Saler Head Body Mny TaxTp Tax SubTp Space Sp Rem Wine.
  const std::vector<Case> cases = {
      {"taxable purchase 21", nullptr, false,
       "211234567890000001115051234567887654321AB12345678000000001000100000000501        "},
      {"purchase 22: tax inclusive", [](TTaxEntry& e) { e.InvFmt = "22 進項二聯式"; }, false,
       "221234567890000002115051234567887654321AB12345678000000001000100000000001        "},
      {"taxable sale 31, data month from the filing month", nullptr, true,
       "31123456789000000311506        12345678AB1234567800000000100010000000050         "},
      {"summary purchase: the count in eight digits",
       [](TTaxEntry& e) {
         // Rem gives only its first character, "A" at position 79. The short seller value is
         // filled to 00012345, and the missing invoice number becomes eight blanks, so later
         // fields keep their positions.
         e.InvFmt = "26 彙總登錄";
         e.Rem = "A彙總資料";
         e.SalerUniNo = "12345";
         e.InvNo = "";
       },
       false,
       "261234567890000004115051234567800012345AB        000000001000100000000501      A "},
      {"void sale", [](TTaxEntry& e) { e.TaxTp = "D作廢"; }, true,
       "31123456789000000511506        12345678AB12345678000000001000D0000000000         "},
  };
  // The order of the cases counts. They share one filing month, so FlowNo runs from 0000001 to
  // 0000005 as they are entered, and a case inserted in the middle shifts the serial expected of
  // those after it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTaxEntry e = c.sale ? Sale() : Purchase();
    if (c.change) c.change(e);
    const std::string line = Enter(e);
    // The fields from Fmt to SubTp take 2+9+7+5+8+8+2+8+12+1+10+1 = 73 characters; the remaining
    // eight hold the blanks, Rem and the last mark.
    EXPECT_EQ(line.size(), 81u);
    EXPECT_EQ(line, c.record);
  }
}

// The entry carries a tax of 50 in every case. Formats 22, 24, 27, 32 and 34 file it as zero even
// for kind 1, and kinds 2, 3 and D file it as zero even for format 21.
TEST_F(TaxRules, TheTaxIsZeroedForTaxInclusiveFormatsAndUntaxedKinds) {
  struct Case {
    std::string fmt, taxTp, tax;
  };
  const std::vector<Case> cases = {
      {"21", "1", "0000000050"}, {"22", "1", "0000000000"}, {"24", "1", "0000000000"}, {"27", "1", "0000000000"},
      {"32", "1", "0000000000"}, {"34", "1", "0000000000"}, {"31", "1", "0000000050"}, {"25", "1", "0000000050"},
      {"21", "2", "0000000000"}, {"21", "3", "0000000000"}, {"21", "D", "0000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fmt + "/" + c.taxTp);
    TTaxEntry e = Purchase();
    // The text after the code is arbitrary, which shows that the format is taken from the first
    // two characters.
    e.InvFmt = c.fmt + " x";
    e.TaxTp = c.taxTp;
    const std::string line = Enter(e);
    // The ten tax digits start at 62, right behind the one-character tax kind at 61.
    EXPECT_EQ(line.substr(62, 10), c.tax);
    EXPECT_EQ(line.substr(61, 1), c.taxTp);
  }
}

// Gregorian years lose 1911, so 202006 is filed as 10906 and "2020/5" as 10905, its month filled
// to two digits. An ROC year below 100 gets a leading zero: 9106 becomes 09106.
TEST_F(TaxRules, TheDataMonthIsAlwaysTheFiveCharacterRocMonth) {
  struct Case {
    const char* name;
    std::string style, taxYm, dataYm, serial, want;
  };
  const std::vector<Case> cases = {
      {"ROC, data month given", "C", "11506", "11505", "0000001", "11505"},
      {"ROC, data month blank", "C", "10906", "", "0000001", "10906"},
      {"ROC year below 100", "C", "9106", "", "0000001", "09106"},
      {"Gregorian, data month given", "U", "202006", "2020/5", "0000001", "10905"},
      {"Gregorian, data month blank", "U", "202006", "", "0000002", "10906"},
  };
  // The serials follow the filing month. The two Gregorian rows share 202006 and get 1 and 2,
  // while that count starts at 1 although a 10906 row was entered before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    YmdType = YmdStyle = c.style;
    TTaxEntry e = Purchase();
    e.TaxYm = c.taxYm;
    e.DataYm = c.dataYm;
    EXPECT_EQ(Enter(e), "21123456789" + c.serial + c.want + "1234567887654321AB12345678000000001000100000000501        ");
  }
  // The page's edits get the normalised year-months back.
  EXPECT_EQ(win.taxYmBack, "202006");
  // A stored row built later: a four-character data month takes the filing month.
  YmdType = YmdStyle = "C";
  Exec("insert into Tax (CoNo, Tp, Ym, Sno, DataYm, Mny, Tax) values ('1', 'A', ' 10907', 1, '9107', '5', '0')");
  // The row was inserted by SQL behind the open table, so it is read again before Locate looks for
  // it.
  dm->Tax_.Refresh();
  ASSERT_TRUE(dm->Tax_.Locate("Ym;Sno", {" 10907", 1}));
  dm->Tax_.Edit();
  // The argument is the serial to file, so FlowNo becomes 0000003 although Sno is 1. The twelve
  // characters from position 11 are that serial followed by the data month.
  dm->BuildTaxMediaRecord(3);
  dm->Tax_.Post();
  EXPECT_EQ(TDm::TaxMediaLine(dm->Tax_).substr(11, 12), "000000310907");
}

TEST_F(TaxRules, ANormalRowKeepsTheSellerNumberAsText) {
  TTaxEntry e = Purchase();
  e.SalerUniNo = "12345";
  const std::string line = Enter(e);
  EXPECT_EQ(line.substr(31, 8), "00012345");  // the page writes it in eight digits
  // As typed into the row and rebuilt: trimmed and padded, shown as blanks.
  dm->Tax_.Edit();
  dm->Tax_.FieldByName("SalerUniNo").SetAsString("12345");
  dm->BuildTaxMediaRecord(1);
  // The field itself holds underscores as padding; TaxMediaLine is what turns them into blanks.
  EXPECT_EQ(dm->Tax_.FieldByName("SalerUniNo").AsString(), "12345___");
  EXPECT_EQ(TDm::TaxMediaLine(dm->Tax_).substr(31, 8), "12345   ");
  dm->Tax_.Cancel();
}

TEST_F(TaxRules, AmountsTheRecordCannotHoldAreRefusedNamingTheRow) {
  // From the page: the new row is not made.
  TTaxEntry e = Purchase();
  // Thirteen digits, one more than the amount field of the record can take.
  e.Mny = "1234567890123";
  win.tax = e;
  EXPECT_THROW(dm->Tax_.Append(), db::EAbort);
  // This message has no serial part, unlike the two below, because the refusal comes before the
  // row has a number.
  EXPECT_EQ(dialogs->Messages(),
            std::vector<std::string>{"媒體申報 [ 11506] 發票 [AB12345678] 金額 [1234567890123] 不能為負數或超過 12 位"});
  EXPECT_EQ(dm->Tax_.State(), db::DataSetState::Browse);

  // A stored row: the builder refuses and leaves it as it was.
  Exec("insert into Tax (CoNo, Tp, Ym, Sno, Fmt, TaxTp, InvNoHead, InvNoBody, Mny, Tax) values "
       "('1', 'A', ' 11506', 4, '21', '1', 'CD', '00000001', '-5', '3')");
  dm->Tax_.Refresh();
  ASSERT_TRUE(dm->Tax_.Locate("Sno", {4}));
  dialogs->Clear();
  dm->Tax_.Edit();
  EXPECT_THROW(dm->BuildTaxMediaRecord(1), db::EAbort);
  EXPECT_EQ(dialogs->Messages(),
            std::vector<std::string>{"媒體申報 [ 11506] 序號 [4] 發票 [CD00000001] 金額 [-5] 不能為負數或超過 12 位"});
  // Both fields show that the refusal leaves no half-built row: the format is still there and the
  // serial 1 has not been written.
  EXPECT_EQ(dm->Tax_.FieldByName("Fmt").AsString(), "21");
  EXPECT_EQ(dm->Tax_.FieldByName("FlowNo").AsString(), "");
  dm->Tax_.Cancel();

  // At a post the message comes after the write is rolled back; the row stays to correct.
  win.tax.reset();
  // With win.tax empty, Append starts a blank row that the test fills field by field, so the check
  // is met at Post instead.
  dialogs->Clear();
  dm->Tax_.Append();
  dm->Tax_.FieldByName("Ym").SetAsString(" 11506");
  dm->Tax_.FieldByName("TaxTp").SetAsString("1");
  dm->Tax_.FieldByName("Tax").SetAsString("-1");
  EXPECT_THROW(dm->Tax_.Post(), db::EAbort);
  // The number 5 follows the stored row 4, so the row is numbered before its amounts are checked.
  EXPECT_EQ(dialogs->Messages(),
            std::vector<std::string>{"媒體申報 [ 11506] 序號 [5] 發票 [] 營業稅額 [-1] 不能為負數或超過 10 位"});
  EXPECT_EQ(dm->Tax_.State(), db::DataSetState::Insert);
  dm->Tax_.FieldByName("Tax").SetAsString("1");
  dm->Tax_.Post();
  // Two rows: the stored one and the corrected one. The first entry of the test left none.
  EXPECT_EQ(One("select count(*) from Tax").AsInteger(), 2);
}

// ---------------------------------------------------------------------------------------
// Numbering and the file run
// ---------------------------------------------------------------------------------------

TEST_F(TaxRules, RowsAreNumberedPerFilingMonthOnlyWhenNew) {
  // Two traps for the numbering: a row 5 in the month used first, and a row 9 in month 11507 that
  // belongs to company 2. New rows must get 6 and 7, then 1, since the other company's 9 does not
  // count.
  Exec("insert into Tax (CoNo, Tp, Ym, Sno) values ('1', 'A', ' 11506', 5), ('2', 'A', ' 11507', 9)");
  auto sno = [&] { return dm->Tax_.FieldByName("Sno").AsInteger(); };
  TTaxEntry e = Purchase();
  Enter(e);
  EXPECT_EQ(sno(), 6);
  Enter(e);
  EXPECT_EQ(sno(), 7);
  e.TaxYm = "11507";
  Enter(e);
  EXPECT_EQ(sno(), 1);
  // An edit neither renumbers nor rebuilds.
  dm->Tax_.Edit();
  dm->Tax_.FieldByName("InvNoBody").SetAsString("9");
  dm->Tax_.Post();
  EXPECT_EQ(sno(), 1);
  EXPECT_EQ(dm->Tax_.FieldByName("InvNoBody").AsString(), "9");
  // With the rules off a new row is neither numbered nor built.
  RulesOn = false;
  win.tax = Purchase();
  dm->Tax_.Append();
  // Typed by hand, and it must survive Post: no next number replaces it while the rules are off.
  dm->Tax_.FieldByName("Sno").SetAsInteger(50);
  dm->Tax_.Post();
  EXPECT_EQ(sno(), 50);
  EXPECT_EQ(dm->Tax_.FieldByName("FlowNo").AsString(), "");
}

TEST_F(TaxRules, TheFileRunRebuildsEachRowWithItsSerialInFileOrder) {
  // The entry order differs from the file order on purpose. The 22 row gets Sno 1 but sorts behind
  // both 21 rows, so its serial in the file must be 3.
  for (const char* fmt : {"22 x", "21 x", "21 x"}) {
    TTaxEntry e = Purchase();
    e.InvFmt = fmt;
    Enter(e);
  }
  // As the filing-file writer does: rules off, rows in format, volume, number order.
  dm->Tax_.Close();
  dm->Tax_.SetIndexFieldNames("Cono;Tp;Ym;Fmt;VolNo;Sno");
  dm->Tax_.Open();
  // The range covers the first three index fields, leaving Fmt, VolNo and Sno to order the rows
  // within one filing month.
  dm->Tax_.SetRange({CurCoNo, CurTp, " 11506"}, {CurCoNo, CurTp, " 11506"});
  RulesOn = false;
  std::vector<std::string> lines;
  int serial = 1;
  // Posting inside the loop is possible because FlowNo is not part of the index: a new serial does
  // not move the row, so Next goes on from the right place.
  for (dm->Tax_.First(); !dm->Tax_.Eof(); dm->Tax_.Next()) {
    dm->Tax_.Edit();
    dm->BuildTaxMediaRecord(serial++);
    dm->Tax_.Post();
    lines.push_back(TDm::TaxMediaLine(dm->Tax_));
  }
  // Switched back before the ASSERT below, which leaves the test at once when it fails.
  RulesOn = true;
  ASSERT_EQ(lines.size(), 3u);
  const std::vector<std::pair<std::string, std::string>> want = {
      {"21", "0000001"}, {"21", "0000002"}, {"22", "0000003"}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[i].size(), 81u);
    EXPECT_EQ(lines[i].substr(0, 2), want[i].first);
    EXPECT_EQ(lines[i].substr(11, 7), want[i].second);
  }
  EXPECT_EQ(One("select FlowNo from Tax where Sno = 1").AsString(), "0000003");
  EXPECT_EQ(One("select TaxAdrsNo from Tax where Sno = 1").AsString(), "123456789");
}

// ---------------------------------------------------------------------------------------
// Invoices of cashier lines
// ---------------------------------------------------------------------------------------

TEST_F(TaxRules, AnInvoiceStartsFromTheOpenCompanyAndTheCurrentLine) {
  // Company 0 comes first in the table, so taking the first row instead of the open company's
  // would show up as zeros.
  Exec("insert into Co (CoNo, TaxAdrsNo, UniNo) values ('0', '000000000', '00000000'), ('1', '111111111', "
       "'11111111'), ('2', '222222222', '22222222')");
  OpenVoucherTables();
  NewVoucher("收", " 1150105");
  AddLine("現收", "1101", 10010);
  dm->Inv_.Open();
  dm->Inv_.Append();
  auto s = [&](const std::string& f) { return dm->Inv_.FieldByName(f).AsString(); };
  EXPECT_EQ(s("CoNo"), "1");
  EXPECT_EQ(s("TaxAdrsNo"), "111111111");
  EXPECT_EQ(s("BuyerUniNo"), "11111111");
  EXPECT_EQ(s("InvDate"), " 1150105");
  // The data month is the invoice date without its day; the leading blank stays.
  EXPECT_EQ(s("DataYm"), " 11501");
  EXPECT_EQ(dm->Inv_.FieldByName("Mnyf").AsFloat(), 10010);
  dm->Inv_.Cancel();
  // The table stays open here, so the company's numbers have to be looked up at each Append.
  CurCoNo = "2";
  dm->Inv_.Append();
  EXPECT_EQ(s("TaxAdrsNo"), "222222222");
  EXPECT_EQ(s("BuyerUniNo"), "22222222");
  dm->Inv_.Cancel();
}

TEST_F(TaxRules, InvoiceNumberCodesAndTax) {
  dm->Inv_.Open();
  dm->Inv_.Append();
  auto s = [&](const std::string& f) { return dm->Inv_.FieldByName(f).AsString(); };
  // SetText takes the path of typed text through the field's handler, which splits numbers, cuts
  // codes and computes the tax.
  auto type = [&](const std::string& f, const std::string& t) { dm->Inv_.FieldByName(f).SetText(t); };
  type("InvNo", "AB12345678");
  EXPECT_EQ(s("InvNoHead"), "AB");
  EXPECT_EQ(s("InvNoBody"), "12345678");
  EXPECT_EQ(s("InvNoHead") + s("InvNoBody"), s("InvNo"));
  type("Fmt", "21 進項 三聯式 , 電子計算機統一發票");
  EXPECT_EQ(s("Fmt"), "21");
  type("SubTpNo", "2  固定資產之扣抵");
  EXPECT_EQ(s("SubTpNo"), "2");
  type("TaxTp", "D  作廢及空白");
  EXPECT_EQ(s("TaxTp"), "D");
  // Back from void to taxable, so that the amounts below compute a tax.
  type("TaxTp", "1  應稅");
  // Five percent, with halves rounded up: 10010 gives 500.5 and so 501, 10009 gives 500.45 and so
  // 500, 1010 gives 50.5 and so 51.
  const std::vector<std::pair<std::string, double>> taxes = {{"10010", 501}, {"10009", 500}, {"1010", 51}, {"0", 0}};
  for (const auto& [mny, tax] : taxes) {
    type("Mnyf", mny);
    EXPECT_EQ(dm->Inv_.FieldByName("Taxf").AsFloat(), tax) << mny;
  }
  // A zero-rated amount leaves the tax as it was.
  type("Mnyf", "1010");
  type("TaxTp", "2  零稅率");
  // Five percent of 5000 would be 250; the 51 computed from 1010 has to stay.
  type("Mnyf", "5000");
  EXPECT_EQ(dm->Inv_.FieldByName("Mnyf").AsFloat(), 5000);
  EXPECT_EQ(dm->Inv_.FieldByName("Taxf").AsFloat(), 51);
  dm->Inv_.Post();
  EXPECT_EQ(One("select InvNoHead || InvNoBody from Inv").AsString(), "AB12345678");
}

TEST_F(TaxRules, AnInvoiceOfALineCarriesTheLineKey) {
  OpenVoucherTables();
  const int no = NewVoucher("收", " 1150105");
  AddLine("現收", "1101", 10);
  AddLine("現收", "1101", 20);
  dm->IoInv_.Open();
  dm->IoInv_.Append();
  EXPECT_EQ(dm->IoInv_.FieldByName("IoDate").AsString(), " 1150105");
  EXPECT_EQ(dm->IoInv_.FieldByName("IoDayNo").AsInteger(), no);
  // The second line was added last and is the current one, so its number is taken.
  EXPECT_EQ(dm->IoInv_.FieldByName("IoItemNo").AsInteger(), 2);
  dm->IoInv_.FieldByName("InvDate").SetText("115.1.6");
  EXPECT_EQ(dm->IoInv_.FieldByName("InvDate").AsString(), " 1150106");
  // There is no month 13. The message appears, but the text stays in the field as typed instead of
  // being cleared.
  dm->IoInv_.FieldByName("InvDate").SetText("115.13.1");
  EXPECT_EQ(dialogs->Messages(), std::vector<std::string>{"Wrong Date [115.13.1]"});
  EXPECT_EQ(dm->IoInv_.FieldByName("InvDate").AsString(), "115.13.1");
  dm->IoInv_.Cancel();
}

// Handlers taken off on purpose must stay off: Open may not attach BeforePost again, while the
// new-row handler and the field handlers are still in place afterwards.
TEST_F(TaxRules, ReopeningTheTaxRowsDoesNotBringBackADetachedNumbering) {
  dm->Tax_.BeforePost = nullptr;
  dm->Tax_.Close();
  dm->Tax_.Open();
  EXPECT_TRUE(dm->Tax_.BeforePost == nullptr);
  EXPECT_TRUE(dm->Tax_.OnNewRecord != nullptr);
  EXPECT_TRUE(dm->Tax_.FieldByName("Fmt").OnSetText != nullptr);
}

}  // namespace
