// Invoices of journal entries and the invoice window, on real tables and a real window.
#include <QApplication>
#include <QCheckBox>
#include <QTest>

#include "data/Inv.h"
#include "tests/data/acrules/Fixture.h"

namespace {

// Reads the current row, so it also shows values of an invoice that is not posted yet.
std::string Str(const db::DataSet& ds, const std::string& f) { return ds.FieldByName(f).AsString(); }

}  // namespace

// Writes the whole number and each of its parts in turn, checking that the other side follows. The
// entry is posted first because the new invoice takes its key from it.
TEST_F(RulesTest, InvoiceNumberSplitsAndJoins) {
  NewVoucher();
  PostEntry("6101", "借", 100);
  // The fixture leaves the invoice table closed, so each test that needs it sets the index and
  // opens it.
  dm->AcInv_.SetIndexFieldNames("CoNo;Tp;AcDate;AcDayNo;AcItemNo;InvNo");
  dm->AcInv_.Open();
  auto& inv = dm->AcInv_;
  inv.Insert();
  inv.FieldByName("InvNo").SetText("AB12345678");
  EXPECT_EQ(Str(inv, "InvNoHead"), "AB");
  EXPECT_EQ(Str(inv, "InvNoBody"), "12345678");
  // Changing one part keeps the other: CD joins the existing 12345678.
  inv.FieldByName("InvNoHead").SetText("CD");
  EXPECT_EQ(Str(inv, "InvNo"), "CD12345678");
  inv.FieldByName("InvNoBody").SetText("87654321");
  EXPECT_EQ(Str(inv, "InvNo"), "CD87654321");
  // Two characters fill the head alone, and the old body 87654321 must be emptied rather than
  // kept.
  inv.FieldByName("InvNo").SetText("X1");
  EXPECT_EQ(Str(inv, "InvNoHead"), "X1");
  EXPECT_EQ(Str(inv, "InvNoBody"), "");
  // The new invoice belongs to the current entry.
  EXPECT_EQ(Str(inv, "AcDate"), kJan5);
  EXPECT_EQ(inv.FieldByName("AcDayNo").AsInteger(), 1);
  EXPECT_EQ(inv.FieldByName("AcItemNo").AsInteger(), 1);
  inv.Cancel();
}

// For each account, posts one filled invoice and then inserts a second to see which values it took
// over. The asset account comes last, so the values left by the earlier rounds are there to be
// cleared.
TEST_F(RulesTest, InvoiceDefaultsFollowTheKindOfAccount) {
  NewVoucher();
  dm->AcInv_.SetIndexFieldNames("CoNo;Tp;AcDate;AcDayNo;AcItemNo;InvNo");
  dm->AcInv_.Open();
  auto& inv = dm->AcInv_;
  struct Case {
    const char* account;
    bool inherits;
    const char* ownNumber;  // the uniform number carried: buyer's or seller's
  };
  // Accounts starting with 6 or 5 carry the buyer's number and the one starting with 4 the
  // seller's; 1101 carries nothing.
  const Case cases[] = {{"6101", true, "BuyerUniNo"}, {"5101", true, "BuyerUniNo"}, {"4101", true, "SalerUniNo"},
                        {"1101", false, ""}};
  int serial = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.account);
    PostEntry(c.account, "借", 100);
    inv.Insert();
    // The counter gives a new eight-digit body each round, AB10000001 first, so the posted numbers
    // do not repeat.
    inv.FieldByName("InvNo").SetText("AB" + std::to_string(10000000 + ++serial));
    for (const char* f : {"TaxAdrsNo", "DataYm", "BuyerUniNo", "SalerUniNo", "TaxTp", "SubTpNo"})
      inv.FieldByName(f).SetAsString(std::string(f) == "DataYm" ? "11301" : "1");
    inv.FieldByName("TaxAdrsNo").SetAsString("123456789");
    inv.Post();
    // This second invoice is the one under test; it is cancelled at the end of the round.
    inv.Insert();
    if (c.inherits) {
      EXPECT_EQ(Str(inv, "TaxAdrsNo"), "123456789");
      EXPECT_EQ(Str(inv, "DataYm"), "11301");
      EXPECT_EQ(Str(inv, c.ownNumber), "1");
      // Both numbers were posted as "1", so an empty one here proves that just one of them is
      // carried over.
      EXPECT_EQ(Str(inv, std::string(c.ownNumber) == "BuyerUniNo" ? "SalerUniNo" : "BuyerUniNo"), "");
      EXPECT_EQ(Str(inv, "TaxTp"), "1");
      EXPECT_EQ(Str(inv, "SubTpNo"), "1");
    } else {
      for (const char* f : {"TaxAdrsNo", "DataYm", "BuyerUniNo", "SalerUniNo", "TaxTp", "SubTpNo"})
        EXPECT_EQ(Str(inv, f), "") << f;
    }
    inv.Cancel();
  }
  // An asset entry's invoice cleared what an expense entry's left.
  EXPECT_EQ(LastInvTaxAdrsNo, "");
}

// Adds the invoice window to the ledger fixture, with a cashier line as its source and two
// companies whose numbers differ throughout, so a value taken from the wrong company shows at
// once.
struct InvFormTest : RulesTest {
  std::unique_ptr<TInvForm> form;
  TsTable lines;  // cashier lines as the source

  void SetUp() override {
    RulesTest::SetUp();
    Data().ExecDirect("insert into Co (CoNo, TaxAdrsNo, UniNo) values ('1','111111111','22222222'),"
                      "('2','999999999','88888888')");
    // The two dates differ by a day so a test can tell them apart: the invoice takes 1130220, the
    // caption shows 1130221.
    Data().ExecDirect("insert into IoChkr (CoNo, Tp, 憑單日期, 憑單日張, 憑單項號, 傳票日期, 傳票日張, 傳票項號, 摘要, 金額) "
                      "values ('1','A',' 1130220',3,2,' 1130221',4,5,'rent',10010)");
    // An invoice of another pair stays out of the list.
    Data().ExecDirect("insert into Inv (CoNo, Tp, InvNo) values ('2','A','ZZ00000001')");
    lines.SetDatabase(&Data());
    lines.SetTableName("IoChkr.DB");
    lines.Open();
    // The company table stands on another company than the open one.
    dm->Co_.Open();
    ASSERT_TRUE(dm->Co_.FindKey({db::Value("2")}));
    form = std::make_unique<TInvForm>(&Data());
    // The global must point at this window for code that reaches it that way; the fixture keeps
    // ownership.
    InvForm = form.get();
    form->SourceLine = &lines;
  }
  void TearDown() override {
    // Destroys the window while its source table still exists; lines is declared after form, so
    // default destruction would take it first.
    form.reset();
    RulesTest::TearDown();
  }
  template <class W>
  W* Find(const char* name) {
    // Looks up by Qt object name. A failed lookup is reported but does not stop the test, and the
    // caller still gets the null pointer.
    W* w = form->findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  void Type(const char* edit, const std::string& text) {
    auto* e = Find<TsDbEdit>(edit);
    e->setFocus();
    // Selecting everything first makes the typed text replace the old content instead of adding to
    // it.
    e->selectAll();
    QTest::keyClicks(e, QString::fromStdString(text));
    QTest::keyClick(e, Qt::Key_Return);
  }
};

TEST_F(InvFormTest, NewInvoiceTakesTheOpenCompanyAndTheSourceLine) {
  form->show();
  EXPECT_TRUE(InvFormShown);
  EXPECT_EQ(form->windowTitle().toStdString(), " 1130221 4 5 rent  10010  ");
  EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(form->Inv_.IsEmpty());
  form->Inv_.Insert();
  auto& inv = form->Inv_;
  EXPECT_EQ(Str(inv, "CoNo"), "1");
  // 111111111 belongs to company 1, although the company table was moved to company 2 in SetUp.
  EXPECT_EQ(Str(inv, "TaxAdrsNo"), "111111111");
  EXPECT_EQ(Str(inv, "BuyerUniNo"), "22222222");
  EXPECT_EQ(Str(inv, "InvDate"), " 1130220");
  // The year and month are the first six characters of the stored date, leading space included.
  EXPECT_EQ(Str(inv, "DataYm"), " 11302");
  EXPECT_EQ(inv.FieldByName("Mnyf").AsFloat(), 10010);
  inv.Cancel();
  auto* stay = Find<QCheckBox>("StayOnTopChk");
  // The box starts checked, so one click switches staying on top off.
  stay->click();
  EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  form->close();
  EXPECT_FALSE(InvFormShown);
  EXPECT_TRUE(Messages().empty());
}

// The rounds share one pending invoice, so the tax left by one round is the starting value of the
// next.
TEST_F(InvFormTest, TaxKindAndAmountGiveTheTax) {
  form->show();
  form->Inv_.Insert();
  auto* taxTp = Find<TInvChoiceBox>("Inv_TaxTpCb");
  auto* fmt = Find<TInvChoiceBox>("Inv_FmtCb");
  fmt->Choose(6);
  EXPECT_EQ(Str(form->Inv_, "Fmt"), "31");
  struct Case {
    int kind;  // item of the tax-kind box
    std::string typed;
    double tax;
  };
  // Kind 0 gives 5 percent with halves rounded up: 10010 gives 500.5 and so 501, 10009 gives
  // 500.45 and so 500, 1010 gives 50.5 and so 51. Kinds 1 and 3 leave the tax alone, so 51 stays
  // from the third case. The first amount also shows that a thousands comma is accepted.
  const Case cases[] = {{0, "10,010", 501}, {0, "10009", 500}, {0, "1010", 51}, {1, "20000", 51}, {3, "7", 51}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    taxTp->Choose(c.kind);
    Type("Inv_MnyfDe", c.typed);
    EXPECT_EQ(form->Inv_.FieldByName("Taxf").AsFloat(), c.tax);
  }
  EXPECT_EQ(Str(form->Inv_, "TaxTp"), "D");
  EXPECT_EQ(taxTp->currentIndex(), 3);
  Find<TInvChoiceBox>("Inv_SubTpNoCb")->Choose(1);
  EXPECT_EQ(Str(form->Inv_, "SubTpNo"), "2");
  form->Inv_.Cancel();
  EXPECT_TRUE(Messages().empty());
}

TEST_F(InvFormTest, EnterMovesThroughTheEditsAndPostsInTheLast) {
  form->show();
  form->activateWindow();
  form->Inv_.Insert();
  const char* order[] = {"Inv_TaxAdrsNoDe", "Inv_FlowNoiDe",   "Inv_DataYmDe", "Inv_BuyerUniNoDe",
                         "Inv_SalerUniNoDe", "Inv_InvNoHeadDe", "Inv_InvNoBodyDe", "Inv_MnyfDe",
                         "Inv_TaxfDe",       "Inv_RemDe",       "Inv_WineRemDe"};
  // Stops one short of the end, as each step checks the link to the following edit: eleven edits,
  // ten links.
  for (size_t i = 0; i + 1 < std::size(order); ++i)
    EXPECT_EQ(Find<TsDbEdit>(order[i])->NextEdit, Find<TsDbEdit>(order[i + 1])) << order[i];
  Type("Inv_InvNoHeadDe", "AB");
  form->Inv_.FieldByName("InvNo").SetText("AB12345678");
  // Return in the last edit posts the invoice, hence the browse state and the stored row checked
  // next.
  Type("Inv_WineRemDe", "Y");
  EXPECT_EQ(form->Inv_.State(), db::DataSetState::Browse);
  EXPECT_EQ(Scalar("select WineRem from Inv where InvNo = 'AB12345678' and CoNo = '1'").AsString(), "Y");
  EXPECT_EQ(form->Inv_.RecordCount(), 1);
  // Closing posts a pending invoice.
  form->Inv_.Insert();
  // A different number from the first invoice, so the count of 2 below shows that closing stored
  // this one as well.
  form->Inv_.FieldByName("InvNo").SetText("AB12345679");
  form->close();
  EXPECT_EQ(Scalar("select count(*) from Inv where CoNo = '1'").AsInteger(), 2);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(InvFormTest, EntryBrowsingRecaptionsTheShownWindow) {
  form->show();
  NewVoucher();
  PostEntry("6101", "借", 1234.5, 61.7);
  dm->AcInv_.SetIndexFieldNames("CoNo;Tp;AcDate;AcDayNo;AcItemNo;InvNo");
  dm->AcInv_.Open();
  // Sends the scroll event directly, as if the user had moved in the entry grid, without changing
  // the current entry.
  dm->AcChkrDs.Dispatch(db::DataEvent::DataSetScroll, nullptr);
  EXPECT_EQ(form->windowTitle().toStdString(), " 1130221 4 5 rent  10010  ");  // ledger window not ready
  TransFormReady = true;
  dm->AcChkrDs.Dispatch(db::DataEvent::DataSetScroll, nullptr);
  // The caption now comes from the journal entry: date, voucher 1, item 1, an empty summary that
  // leaves a gap, the amount and the tax.
  EXPECT_EQ(form->windowTitle().toStdString(), " 1130105 1 1   1234.5  61.7");
  // The flag is global, so it is put back before other tests run.
  TransFormReady = false;
}
