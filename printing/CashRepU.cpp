/*
 * Lays out a one-page-style cash statement from four amounts passed in by the caller, with no
 * dataset behind it. Fill places receipts in the left half and payments in the right half of a
 * single framed detail band. Since there are no rows to drive that band, beforePrint and needData
 * work together through oneRow_ to make it print. PrintStatement fills first and then prints or
 * previews.
 */
#include "printing/CashRepU.h"

#include "foundation/BaseDmUnit.h"
#include "foundation/CompanyLoad.h"
#include "foundation/PaperSet.h"
#include "foundation/Util_Fun.h"
#include "printing/RepHost.h"

using report::Align;
using report::BandKind;

TCashRepForm* CashRepForm = nullptr;

TCashRepForm::TCashRepForm() : rep_(std::make_unique<report::Report>("Rep")) {}

void TCashRepForm::Fill(const std::string& day1, const std::string& day2, double opening, double debits, double credits,
                        double closing) {
  printing::TRepHost* host = printing::CurrentRepHost();
  // Starts from an empty report so that a repeated Fill does not stack bands. A reference obtained
  // from Rep() before this point is no longer valid.
  rep_ = std::make_unique<report::Report>("Rep");
  report::Report& r = *rep_;
  SetPaperByName(r, host ? host->HostPaperName() : PaperName, 0, UsbPrinter, 0);
  r.SetMarginsMm(10, 10, 10, 10);
  r.font.name = "Arial";
  r.font.size = 11;
  // Read after the paper and margins are set, because the band's columns are placed from this
  // width.
  const int w = r.BandWidth();
  auto& head = r.AddBand(BandKind::Title, "Rep_Head", 100);
  int y = 0;
  // The three titles sit 32 units apart at tops 0, 32 and 64, so the last ends at 92 inside the
  // 100-unit band.
  for (auto [name, text] : {std::pair<const char*, std::string>{"FullNameLb", host ? host->HostRepTitle() : RepTitle},
                            {"RepNameLb", "現金出納表"}, {"DateRangeLb", "中華民國 " + day1 + "  ~   " + day2}}) {
    auto& l = head.Add<report::Label>(name, 0, y, w, 28, text);
    l.alignment = Align::Center;
    l.Font().size = 14;
    y += 32;
  }
  auto& body = r.AddBand(BandKind::Detail, "Rep_Body", 170);
  body.frame.All(true);
  const int half = w / 2;
  auto label = [&](const char* name, int x, int yy, int width, const std::string& text, Align a = Align::Left) {
    auto& l = body.Add<report::Label>(name, x, yy, width, 22, text);
    l.alignment = a;
    return &l;
  };
  auto money = [](double v) { return FormatMoney(v, "%.0n"); };
  label("InTLb", 0, 4, half, "現金收入", Align::Center);
  label("OutTLb", half, 4, half, "現金支出", Align::Center);
  label("InNameTLb", 8, 34, 150, "項目名稱");
  label("InMnyTLb", half - 160, 34, 150, "金額", Align::Right);
  label("OutNameTLb", half + 8, 34, 150, "項目名稱");
  label("OutMnyTLb", w - 160, 34, 150, "金額", Align::Right);
  label("LastTLb", 8, 64, 150, "上期結存");
  label("LastRmnyLb", half - 160, 64, 150, money(opening), Align::Right);
  label("ThisDTLb", 8, 94, 150, "本期收入");
  label("ThisDMnyLb", half - 160, 94, 150, money(debits), Align::Right);
  label("Sum1TLb", 8, 134, 150, "合        計");
  // Opening plus receipts. With opening 1000, receipts 500, payments 300 and closing 1200, this
  // side shows 1500 and the payments side shows 300 + 1200 = 1500. The sides match whenever
  // closing is opening + debits - credits; the amounts are printed as given.
  label("SumMny1Lb", half - 160, 134, 150, money(opening + debits), Align::Right);
  label("ThisCTLb", half + 8, 64, 150, "本期支出");
  label("ThisCMnyLb", w - 160, 64, 150, money(credits), Align::Right);
  label("ThisRTLb", half + 8, 94, 150, "本期結餘");
  label("ThisRmnyLb", w - 160, 94, 150, money(closing), Align::Right);
  label("Sum2TLb", half + 8, 134, 150, "合        計");
  label("SumMny2Lb", w - 160, 134, 150, money(credits + closing), Align::Right);
  body.Add<report::Shape>("MidLine", half - 1, 0, 2, 170, report::Shape::Kind::VertLine);
  body.Add<report::Shape>("SumLine", 0, 124, w, 4, report::Shape::Kind::HorLine);
  auto& foot = r.AddBand(BandKind::Summary, "Rep_Foot", 30);
  foot.Add<report::Label>("RepFootLb", 0, 6, w, 20, host ? host->HostRepFoot() : RepFoot);
  // The detail prints exactly once: the data request says "more" once, then "no more".
  r.beforePrint = [this](report::Report&, bool&) { oneRow_ = true; };
  // oneRow_ starts false, so beforePrint has to arm it or the detail would not appear. Arming it
  // at the start of a run also lets the same report be previewed and then printed.
  r.needData = [this](bool& more) {
    more = oneRow_;
    oneRow_ = false;
  };
}

void TCashRepForm::PrintStatement(const std::string& day1, const std::string& day2, double opening, double debits,
                                  double credits, double closing) {
  Fill(day1, day2, opening, debits, credits, closing);
  printing::TRepHost* host = printing::CurrentRepHost();
  // A missing host gives false, so the preview opens.
  rep_->PrintOrPreview(host && host->HostNoPreview());
}
