// The ledger data module's components, after-open installers, field formatters, chart rules
// and company-table rules, on real tables.
#include "foundation/Util_Fun.h"
#include "tests/data/acdm/AcDmFixture.h"

// Checks the wiring of a freshly built module before anything has opened: file, display name,
// index, data source and master of each listed table, then the queries and their SQL text.
TEST_F(AcDmTest, CreationNamesEveryComponentAndOpensNothing) {
  struct Want {
    TsTable* t;
    const char* file;
    const char* chName;
    const char* index;
    db::DataSource* ds;
    db::DataSource* master;
  };
  const Want want[] = {
      {&dm->Ac_, "Ac.DB", "傳票", "", &dm->AcDs, nullptr},
      {&dm->AcF_, "Ac.DB", "傳票", "", nullptr, nullptr},
      {&dm->AcChkr_, "AcChkr.DB", "傳票分錄", "", &dm->AcChkrDs, &dm->AcDs},
      {&dm->AcChkrF_, "AcChkr.DB", "傳票分錄-尋找", "", nullptr, &dm->AcDs},
      {&dm->Chkr_, "AcChkr.DB", "傳票分錄-計算", "", &dm->ChkrDs, nullptr},
      {&dm->Daily_, "AcChkr.DB", "日記帳", "", &dm->DailyDs, nullptr},
      {&dm->Ano_, "Ano.db", "科目表", "", &dm->AnoDs, nullptr},
      {&dm->Ano1_, "Ano.db", "科目表", "", &dm->Ano1Ds, nullptr},
      {&dm->AnoF_, "Ano.db", "科目表", "", nullptr, nullptr},
      {&dm->AnoF2_, "Ano.db", "科目表", "", nullptr, nullptr},
      {&dm->Rmny_, "Rmny.DB", "餘額檔", "", &dm->RmnyDs, nullptr},
      {&dm->Rmny1_, "Rmny.db", "餘額檔", "", &dm->Rmny1Ds, nullptr},
      {&dm->RptTp_, "RptTp.db", "報表別", "", &dm->RptTpDs, nullptr},
      {&dm->RptAju_, "RptAju.DB", "資/損表調整", "", &dm->RptAjuDs, &dm->RptTpDs},
      {&dm->RptAjuF_, "RptAju.DB", "資/損表調整", "", nullptr, nullptr},
      {&dm->AcRelTkt_, "TktRel.db", "票據關連", "", &dm->AcRelTktDs, &dm->AcChkrDs},
      {&dm->AcTkt_, "Tkt.DB", "出納票據檔", "", &dm->AcTktDs, &dm->AcRelTktDs},
      {&dm->AcInv_, "Inv.db", "發票", "CoNo;Tp;AcDate;AcDayNo;AcItemNo;InvNo", &dm->AcInvDs, &dm->AcChkrDs},
      {&dm->PaidRec_, "PaidRec.DB", "傳票分錄-沖帳紀錄", "Cono;Tp;AcDate;AcDayno;AcItemno;PaidDate;PaidDayno;PaidItemno",
       &dm->PaidRecDs, nullptr},
      {&dm->Co_, "Co.DB", "公司", "CoNo", &dm->CoDs, nullptr},
      {&dm->Dt_, "Co.DB", "Dt_", "CoNo", nullptr, nullptr},
      {&dm->Dt1_, "Co.DB", "Dt_", "CoNo", nullptr, nullptr},
      {&dm->Dt2_, "Co.DB", "Dt_", "CoNo", nullptr, nullptr},
      {&dm->T1_, "Co.DB", "Dt_", "CoNo", &dm->T1Ds, nullptr},
      {&dm->T2_, "Co.DB", "Dt_", "CoNo", &dm->T2Ds, nullptr},
      {&dm->CoYear_, "CoYear.DB", "CoYear", "CoNo", &dm->CoYearDs, nullptr},
      {&dm->CoBranch_, "CoBranch.DB", "CoYear", "CoNo", &dm->CoBranchDs, nullptr},
      {&dm->Dep_, "Dep.DB", "Dep", "", &dm->DepDs, nullptr},
      {&dm->Budg_, "Budg.db", "預算", "", &dm->BudgDs, nullptr},
      {&dm->BudgYear_, "BudgYear.db", "預算年度", "", &dm->BudgYearDs, nullptr},
      {&dm->DepRmny_, "DepRmny.DB", "部門餘額檔", "", &dm->DepRmnyDs, nullptr},
      {&dm->Pwd_, "pwd.DB", "密碼", "ID;PWD", &dm->PwdDs, nullptr},
      {&dm->Phrase_, "Phrase.db", "片語檔", "", &dm->PhraseDs, nullptr},
  };
  // A null master in the table is an expectation, while a null data source is not: it just skips
  // the check of the source's data set below.
  for (const auto& w : want) {
    SCOPED_TRACE(w.t->Name);
    EXPECT_FALSE(w.t->Active());
    EXPECT_EQ(w.t->TableName(), w.file);
    EXPECT_EQ(w.t->chName, w.chName);
    EXPECT_EQ(w.t->IndexFieldNames(), w.index);
    EXPECT_TRUE(w.t->SaveNow);
    EXPECT_FALSE(w.t->isMaster);
    EXPECT_EQ(w.t->GetDatabase(), &Data());
    EXPECT_EQ(w.t->MasterSource(), w.master);
    if (w.ds) {
      EXPECT_EQ(w.ds->GetDataSet(), w.t);
    }
    // Each table is closed again before the next row, so a detail such as AcChkr_ has to open
    // without error while its master is closed.
    EXPECT_NO_THROW(w.t->Open());
    w.t->Close();
  }
  for (TsQuery* q : {&dm->DailyQ_, &dm->Detail_, &dm->RmnyQ_, &dm->Q_, &dm->Q2_, &dm->Q3_, &dm->Q8_, &dm->Q9_}) {
    SCOPED_TRACE(q->Name);
    EXPECT_FALSE(q->Active());
    EXPECT_FALSE(q->SaveNow);
    EXPECT_EQ(q->GetDatabase(), &Data());
  }
  EXPECT_EQ(dm->DailyQ_.SQL(), "select * from AcChkr");
  EXPECT_TRUE(dm->DailyQ_.RequestLive);
  EXPECT_EQ(dm->Detail_.SQL(), "select * from AcChkr\norder by Cono,Tp,科目,傳票日期,傳票日張,傳票項號");
  EXPECT_EQ(dm->RmnyQ_.SQL(), dm->Detail_.SQL());
  EXPECT_TRUE(dm->Q8_.UniDirectional && dm->Q9_.UniDirectional);
  EXPECT_EQ(dm->DetailDs.GetDataSet(), &dm->Detail_);
  EXPECT_TRUE(BudgExists);

  // The flag is expected right after construction, so the module is destroyed, the table dropped
  // and a second module built. With Budg.db present the flag was true; without it, it must be
  // false.
  dm.reset();
  Data().DeleteTable("Budg.db");
  dm = std::make_unique<TAcDm>(&Data());
  EXPECT_FALSE(BudgExists);
}

TEST_F(AcDmTest, OpeningRangesOnTheCurrentPair) {
  // Both companies get the same rows, differing only in CoNo. A table opened without a range would
  // therefore count 2 rows where the cases expect 1.
  for (const char* co : {"1", "2"}) {
    Data().ExecDirect("insert into Ano (CoNo, Tp, 科目) values (?, 'A', '1101')", {co});
    Data().ExecDirect("insert into Rmny (CoNo, Tp, 科目, 年月) values (?, 'A', '1101', ' 11301')", {co});
    Data().ExecDirect("insert into Ac (CoNo, Tp, 傳票日期, 傳票日張) values (?, 'A', ' 1130105', 1)", {co});
  }
  // The current company must be set before the tables open, because the range is laid during
  // opening. Company 2 is chosen so that a range fixed on company 1 would show up in the CoNo
  // check.
  CurCoNo = "2";
  struct Case {
    TsTable* t;
    const char* index;
    int64_t rows;
  };
  const Case cases[] = {
      {&dm->Ac_, "CoNo;Tp;傳票日期;傳票日張", 1}, {&dm->AcF_, "CoNo;Tp;傳票日期;傳票日張", 1},
      {&dm->Ano_, "CoNo;Tp;科目", 1},            {&dm->Ano1_, "CoNo;Tp;科目", 1},
      {&dm->Rmny_, "CoNo;Tp;科目;年月", 1},       {&dm->Rmny1_, "CoNo;Tp;科目;年月", 1},
      {&dm->Daily_, "CoNo;Tp;傳票日期", 0},       {&dm->Chkr_, "CoNo;Tp;傳票日期", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t->Name);
    c.t->SetIndexFieldNames(c.index);
    c.t->Open();
    // Daily_ and Chkr_ are just opened here, since no entries were seeded to count. They differ
    // from the rest and from each other, and are checked after the loop: Chkr_ gets a range,
    // Daily_ does not.
    if (c.t != &dm->Daily_ && c.t != &dm->Chkr_) {
      EXPECT_TRUE(c.t->HasRange());
      EXPECT_EQ(c.t->RecordCount(), c.rows);
      EXPECT_EQ(c.t->FieldByName("CoNo").AsString(), "2");
    }
  }
  EXPECT_TRUE(dm->Chkr_.HasRange());
  EXPECT_FALSE(dm->Daily_.HasRange());
  // Opening AnoF2_ ranges AnoF_ and leaves itself unranged.
  dm->AnoF_.SetIndexFieldNames("CoNo;Tp;科目");
  dm->AnoF_.Open();
  // The range that AnoF_ got from its own opening is removed, so the range found on it further
  // down can only come from opening AnoF2_.
  dm->AnoF_.CancelRange();
  dm->AnoF2_.SetIndexFieldNames("CoNo;Tp;科目");
  dm->AnoF2_.Open();
  EXPECT_FALSE(dm->AnoF2_.HasRange());
  // Two rows are the accounts of both companies, seen through the unranged table; AnoF_ over the
  // same file sees one.
  EXPECT_EQ(dm->AnoF2_.RecordCount(), 2);
  EXPECT_TRUE(dm->AnoF_.HasRange());
  EXPECT_EQ(dm->AnoF_.RecordCount(), 1);
}

// Each money column is shown at 0 and at 2 decimals while its data set stays open. The formatter
// must therefore use the setting in force when the text is asked for, not the one at opening.
TEST_F(AcDmTest, MoneyFieldsShowWithTheMoneyDecimals) {
  // One row per file is enough: after Open the cursor stands on it and no search is needed.
  // Columns left out of the insert, such as 貸方金額, serve as the blank money fields.
  Data().ExecDirect("insert into Ac (CoNo, Tp, 傳票日期, 傳票日張, 借方金額) values ('1','A',' 1130105',1,1234.5)");
  Data().ExecDirect("insert into AcChkr (CoNo, Tp, 傳票日期, 傳票日張, 傳票項號, 金額, 餘額, MnyLeft) values "
                    "('1','A',' 1130105',1,1,1234.5,1234.5,-20)");
  Data().ExecDirect("insert into Ano (CoNo, Tp, 科目, 餘額, 出納餘額) values ('1','A','1101',1234.5,7)");
  Data().ExecDirect("insert into Rmny (CoNo, Tp, 科目, 年月, 月結額) values ('1','A','1101',' 11301',1234.5)");
  Data().ExecDirect("insert into DepRmny (CoNo, Tp, DepNo, AcNo, Ym, MonRmny) values ('1','A','D','1101',' 11301',1234.5)");
  Data().ExecDirect("insert into Budg (Cono, Tp, BudgYear, AcNo, BudgMny) values ('1','A',' 113','1101',1234.5)");
  Data().ExecDirect("insert into PaidRec (Cono, Tp, AcDate, AcDayno, AcItemno, PaidDate, PaidDayno, PaidItemno, "
                    "PaidedMny) values ('1','A',' 1130105',1,1,' 1130106',1,1,1234.5)");
  struct Case {
    db::DataSet* ds;
    const char* index;  // tables only
    const char* field;  // holds 1234.5
    const char* blank;  // a money field left blank, or null
  };
  const Case cases[] = {
      {&dm->Ac_, "CoNo;Tp;傳票日期;傳票日張", "借方金額", "貸方金額"},
      {&dm->Chkr_, "CoNo;Tp;傳票日期;傳票日張;傳票項號", "餘額", nullptr},
      {&dm->Daily_, "CoNo;Tp;傳票日期;傳票日張;傳票項號", "金額", "借方金額"},
      {&dm->Ano_, "CoNo;Tp;科目", "餘額", "期初金額"},
      {&dm->Ano1_, "CoNo;Tp;科目", "餘額", "預算餘額"},
      {&dm->Rmny_, "CoNo;Tp;科目;年月", "月結額", "餘額"},
      {&dm->DepRmny_, "CoNo;Tp;DepNo;AcNo;Ym", "MonRmny", "Rmny"},
      {&dm->Budg_, "", "BudgMny", "Rmny"},
      {&dm->PaidRec_, "", "PaidedMny", "AcLeftMny"},
      {&dm->Detail_, nullptr, "金額", nullptr},
      {&dm->RmnyQ_, nullptr, "餘額", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ds->Name);
    // Null marks the queries, which must not reach the cast to TsTable. An empty string marks a
    // table that is opened with the index it already has.
    if (c.index) {
      auto* t = static_cast<TsTable*>(c.ds);
      if (*c.index) t->SetIndexFieldNames(c.index);
    }
    c.ds->Open();
    // RoundMnyd and the money format are changed as a pair, for 0 and then for 2 decimals. The
    // value 1234.5 first shows as 1,235, rounded up and grouped, and then as 1,234.50.
    RoundMnyd = 0;
    SetMoneyFormat(0);
    EXPECT_EQ(c.ds->FieldByName(c.field).DisplayText(), "1,235");
    RoundMnyd = 2;
    SetMoneyFormat(2);
    EXPECT_EQ(c.ds->FieldByName(c.field).DisplayText(), "1,234.50");
    // A blank amount shows as a plain 0 even with two decimals set, so it can be told from a
    // stored zero, which is not tested here.
    if (c.blank) {
      EXPECT_EQ(c.ds->FieldByName(c.blank).DisplayText(), "0");
    }
    EXPECT_EQ(c.ds->FieldByName(c.field).Text(), "1234.5");  // edited as the plain number
    c.ds->Close();
  }
  // The last pass of the loop left two decimals in force, which is why -20 shows as -20.00 here
  // and 7 as 7.00 below.
  dm->AcChkr_.Open();
  EXPECT_EQ(dm->AcChkr_.FieldByName("MnyLeft").DisplayText(), "-20.00");
  EXPECT_EQ(dm->AcChkr_.FieldByName("餘額").DisplayText(), "1234.5");  // not a money field of the entries
  dm->Ano_.Open();
  EXPECT_EQ(dm->Ano_.FieldByName("出納餘額").DisplayText(), "7.00");
}

// The range guard warns but does not refuse: a date outside the range is still stored.
TEST_F(AcDmTest, DateEntryGuardsTheDateRange) {
  struct Case {
    bool guardOn;
    const char* typed;
    const char* stored;
    std::vector<std::string> messages;
  };
  // A date typed without the leading blank is stored with it, so 1121231 becomes a blank and
  // 1121231, and 114.1.1 loses its dots and gains zeros. Both ends of the range are allowed:
  // 1130101 gives no message. Month 13 is no date, so 1131301 stays as typed, without the blank,
  // and is reported as wrong; empty input is accepted silently.
  const std::vector<Case> cases = {
      {false, "1121231", " 1121231", {}},
      {true, "1121231", " 1121231", {"日期範圍防誤檢查 :  1121231 <  1130101"}},
      {true, "114.1.1", " 1140101", {"日期範圍防誤檢查 :  1140101 >  1131231"}},
      {true, "1130615", " 1130615", {}},
      {true, "1130101", " 1130101", {}},
      {true, "1131301", "1131301", {"Wrong Date [1131301]"}},
      {true, "", "", {}},
  };
  DateRangeFrom = " 1130101";
  DateRangeTo = " 1131231";
  // The cases are a function of the table, so the helper can run the same list on whatever table
  // it passes in.
  EditHeaderAndEntry([&](TsTable& t) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.typed);
      ClearMessages();
      DateRangeOn = c.guardOn;
      // SetText takes the route of typed input, which reformats and checks. SetAsString, used in
      // other tests, puts a value in the field without this conversion.
      t.FieldByName(FldAcDate).SetText(c.typed);
      EXPECT_EQ(t.FieldByName(FldAcDate).AsString(), c.stored);
      EXPECT_EQ(Messages(), c.messages);
    }
  });
}

// A year and month has no day, so the guard compares a day built from it: day 31 against the lower
// bound and day 01 against the upper one. A month that overlaps the range at either end passes.
TEST_F(AcDmTest, YearMonthEntryGuardsTheRangeAsTheMonthsLastAndFirstDay) {
  struct Case {
    const char* style;
    const char* from;
    const char* to;
    const char* typed;
    const char* stored;
    std::vector<std::string> messages;
  };
  // With the range 1130101 to 1131231, 11212 becomes 1121231 and lies below, while 11401 becomes
  // 1140101 and lies above. 11312 passes because its first day, 1131201, is not past the upper
  // bound. The day 31 is used for February too, as the text 2024.02.31 shows. Month 13 is kept as
  // typed and reported with an error of its own.
  const std::vector<Case> cases = {
      {"C", " 1130101", " 1131231", "11212", " 11212", {"日期範圍防誤檢查 :  1121231 <  1130101"}},
      {"C", " 1130101", " 1131231", "11301", " 11301", {}},
      {"C", " 1130101", " 1131231", "11312", " 11312", {}},
      {"C", " 1130101", " 1131231", "11401", " 11401", {"日期範圍防誤檢查 :  1140101 >  1131231"}},
      {"C", " 1130101", " 1131231", "11213", "11213", {"年月錯誤[11213] Invalid argument to date encode"}},
      {"U.", "2024.03.01", "2024.12.31", "2024.02", "202402", {"日期範圍防誤檢查 : 2024.02.31 < 2024.03.01"}},
      {"U.", "2024.03.01", "2024.12.31", "2024.03", "202403", {}},
      {"U.", "2024.03.01", "2024.12.31", "2025.01", "202501", {"日期範圍防誤檢查 : 2025.01.01 > 2024.12.31"}},
  };
  DateRangeOn = true;
  EditHeaderAndEntry([&](TsTable& t) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.style) + " " + c.typed);
      YmdType = c.style;
      // StartUp runs after the date style changes and before anything is typed. The bounds below
      // are written in the same style, with dots for the second one, though the field stores
      // 202402 without a dot.
      ufo.StartUp();
      DateRangeFrom = c.from;
      DateRangeTo = c.to;
      ClearMessages();
      t.FieldByName(FldAcYm).SetText(c.typed);
      EXPECT_EQ(t.FieldByName(FldAcYm).AsString(), c.stored);
      EXPECT_EQ(Messages(), c.messages);
    }
  });
}

// Unlike voucher dates, a company date that is not valid is not stored: the field keeps its former
// value.
TEST_F(AcDmTest, CompanyDatesRefuseWhatIsNotADate) {
  Data().ExecDirect("insert into Co (CoNo, LockAcYmd, IoInitDate) values ('1', ' 1121231', ' 1120101')");
  // The guard is switched on with a range of year 113 to show that it has no say here: 1000101
  // goes into IoInitDate without a warning.
  DateRangeOn = true;
  DateRangeFrom = " 1130101";
  DateRangeTo = " 1131231";
  dm->Co_.Open();
  dm->Co_.Edit();
  struct Case {
    const char* field;
    const char* typed;
    const char* stored;
    std::vector<std::string> messages;
  };
  // The order of the rows matters, as a refused value is expected to leave what an earlier row
  // stored. After 113.1.31 is accepted, 9 and 1130230 (February 30) both leave 1130131 in
  // LockAcYmd.
  const std::vector<Case> cases = {
      {"LockAcYmd", "113.1.31", " 1130131", {}},  // no date-range warning here
      {"LockAcYmd", "9", " 1130131", {"Wrong Date [9]"}},
      {"LockAcYmd", "1130230", " 1130131", {"Wrong Date [1130230]"}},
      {"IoInitDate", "1000101", " 1000101", {}},
      {"IoInitDate", "abc", " 1000101", {"Wrong Date [abc]"}},
      {"LockAcYmd", "", "", {}},  // a blank lock date lifts the lock
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.typed);
    ClearMessages();
    dm->Co_.FieldByName(c.field).SetText(c.typed);
    EXPECT_EQ(dm->Co_.FieldByName(c.field).AsString(), c.stored);
    EXPECT_EQ(Messages(), c.messages);
  }
  // The blank lock date must also get through the post, not just through the entry.
  dm->Co_.Post();
}

TEST_F(AcDmTest, CompanyYearBranchAndDepartmentRows) {
  Data().ExecDirect("insert into Co (CoNo) values ('1'), ('2')");
  dm->Co_.Open();
  // The cursor stands on company 2 while the current company is set to 1. The new rows must take
  // their CoNo from the current row of Co_, so 2 is expected and not 1.
  dm->Co_.Last();
  ASSERT_EQ(dm->Co_.FieldByName("CoNo").AsString(), "2");
  CurCoNo = "1";
  for (TsTable* t : {&dm->Dep_, &dm->CoYear_, &dm->CoBranch_}) {
    SCOPED_TRACE(t->Name);
    t->Open();
    t->Insert();
    EXPECT_EQ(t->FieldByName("CoNo").AsString(), "2");
    t->Cancel();
  }
  dm->Co_.Insert();
  EXPECT_EQ(dm->Co_.FieldByName("RepFootWithUserId").AsString(), "N");
  dm->Co_.Cancel();

  // CoYear_ is still open from the loop above, where its insert was cancelled.
  dm->CoYear_.Insert();
  dm->CoYear_.FieldByName("StartYear").SetText("113");
  EXPECT_EQ(dm->CoYear_.FieldByName("StartYear").AsString(), " 113");
  EXPECT_TRUE(Messages().empty());
  // An invalid year is reported but kept in the field, as with voucher dates. A valid one such as
  // 113 is padded on the left to four places.
  dm->CoYear_.FieldByName("EndYear").SetText("9999");
  EXPECT_EQ(dm->CoYear_.FieldByName("EndYear").AsString(), "9999");
  EXPECT_EQ(Messages(), std::vector<std::string>{"年份錯誤[9999]"});
  dm->CoYear_.Cancel();
}

// Typing an account code fills three other fields: 可輸入 from its length, 虛實 and 正項方 from its first
// character.
TEST_F(AcDmTest, AccountCodeSetsPostabilityKindAndNormalSide) {
  struct Case {
    const char* code;
    const char* canInput;
    const char* virtReal;
    const char* side;
  };
  // In these cases a code of four characters gets 可輸入 1 and a shorter one gets 0, whatever it
  // starts with. First digits 1, 2 and 3 give 虛實 1, and 4, 5 and 6 give 0. The normal side is 借
  // for 1, 5 and 6 and 貸 for 2, 3 and 4, so 31 yields 0, 1 and 貸. Other first characters leave the
  // last two fields alone.
  const Case cases[] = {
      {"1101", "1", "1", "借"}, {"110", "0", "1", "借"}, {"2101", "1", "1", "貸"}, {"31", "0", "1", "貸"},
      {"4101", "1", "0", "貸"}, {"5101", "1", "0", "借"}, {"6101", "1", "0", "借"},
      {"7101", "1", "?", "?"},  // unchanged
      {"A101", "1", "?", "?"},  {"9", "0", "?", "?"},
  };
  dm->Ano_.SetIndexFieldNames("CoNo;Tp;科目");
  dm->Ano_.Open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    dm->Ano_.Insert();
    EXPECT_EQ(dm->Ano_.FieldByName("CoNo").AsString(), "1");
    EXPECT_EQ(dm->Ano_.FieldByName("Tp").AsString(), "A");
    // The marks go in before the code is typed, because the rule runs on entry. A mark that is
    // still there afterwards proves that the rule did not touch the field.
    dm->Ano_.FieldByName("虛實").SetAsString("?");
    dm->Ano_.FieldByName("正項方").SetAsString("?");
    dm->Ano_.FieldByName("科目").SetText(c.code);
    EXPECT_EQ(dm->Ano_.FieldByName("科目").AsString(), c.code);
    EXPECT_EQ(dm->Ano_.FieldByName("可輸入").AsString(), c.canInput);
    EXPECT_EQ(dm->Ano_.FieldByName("虛實").AsString(), c.virtReal);
    EXPECT_EQ(dm->Ano_.FieldByName("正項方").AsString(), c.side);
    // Cancelling drops the row, so A101, which is accepted on entry, never reaches the check made
    // at post.
    dm->Ano_.Cancel();
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(AcDmTest, AccountCodeNotStartingWithADigitIsRefused) {
  dm->Ano_.SetIndexFieldNames("CoNo;Tp;科目");
  dm->Ano_.Open();
  struct Case {
    const char* code;
    bool rulesOn;
    const char* message;  // null: accepted
  };
  // The row with the rules switched off expects the same refusal, so this check does not depend on
  // RulesOn. A leading blank counts as a wrong first character, just like a letter or an empty
  // code.
  const Case cases[] = {
      {"A101", true, "Ano_BeforePost() [A101][現金] : 科目首碼 不可為空白或文字"},
      {" 101", true, "Ano_BeforePost() [ 101][現金] : 科目首碼 不可為空白或文字"},
      {"", true, "Ano_BeforePost() [][現金] : 科目首碼 不可為空白或文字"},
      {"現金", false, "Ano_BeforePost() [現金][現金] : 科目首碼 不可為空白或文字"},
      {"1101", true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    ClearMessages();
    window.memo.clear();
    RulesOn = c.rulesOn;
    dm->Ano_.Insert();
    dm->Ano_.FieldByName("科目").SetAsString(c.code);
    dm->Ano_.FieldByName("科目名稱").SetAsString("現金");
    if (c.message) {
      EXPECT_THROW(dm->Ano_.Post(), db::EAbort);
      EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
      // The refusal is written to the window's memo as well as shown, with the same text.
      EXPECT_EQ(window.memo, std::vector<std::string>{c.message});
      // A refused account is dropped at once, so the next pass can insert without a cancel of its
      // own. Refused voucher headers behave differently and may stay open for correction.
      EXPECT_EQ(dm->Ano_.State(), db::DataSetState::Browse);  // the change is cancelled
    } else {
      dm->Ano_.Post();
      EXPECT_TRUE(Messages().empty());
    }
  }
  RulesOn = true;
  // Five posts were tried and one was accepted. Its company and account set were never assigned in
  // this test; they come from the defaults of the insert.
  EXPECT_EQ(Count("select count(*) from Ano"), 1);
  EXPECT_EQ(Count("select count(*) from Ano where CoNo = '1' and Tp = 'A' and 科目 = '1101'"), 1);
}
