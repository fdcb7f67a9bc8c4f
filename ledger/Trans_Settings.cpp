// The ledger window's stored settings: one table of every key of Quillon.ini the window
// reads and writes, and the reader and writer that walk it.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <vector>

#include "foundation/BaseDmUnit.h"
#include "foundation/MyRegistry.h"
#include "foundation/PaperSet.h"
#include "foundation/RadioGroup.h"
#include "foundation/RepSettings.h"
#include "foundation/Util_Fun.h"
#include "foundation/sTable_Grid.h"
#include "ledger/Trans.h"

namespace {

// Where a value lives: a control of the window by name, a program-wide value, or the
// window's own font.
enum class Kind { Text, Int, Bool, Font, Real };
// R keys are skipped by the save pass and W keys by the load pass; RW keys take part in both.
enum class Rw { R, RW, W };

// One stored setting and where its value lives. Each entry has one holder: a control, a global or
// the window's font. Entries are filled by position, so a new field belongs at the end with a
// default, or every braced list here must change.
struct Key {
  std::string section;
  std::string key;
  Kind kind;
  std::string def;              // the default as text ("" for fonts: keep the holder's)
  std::string control;          // held in this control, or
  // Carries no type; kind alone picks the cast, so the two must agree. Kind::Int over a double
  // would write the wrong bytes.
  void* global;                 // in this global (std::string, int, bool, double, FontSpec), or
  bool windowFont;              // the window's font
  Rw rw;
  // Applies on loading only: a stored 0 for Paper_BottomMargine comes back as 10.
  bool zeroIsDefault = false;   // a stored "0" reads as the default
  bool trimOnWrite = false;
  // Tested against the live box, so the box's own key must stand earlier in the table.
  const char* onlyWhenTicked = nullptr;  // read only while this box is ticked
};

// Makes a key held in a control. The name must equal the control's object name to the letter; if
// none is found, both passes skip the key without a message.
Key C(const char* section, const char* key, Kind kind, std::string def, const char* control, Rw rw = Rw::RW) {
  return Key{section, key, kind, std::move(def), control, nullptr, false, rw};
}
// Makes a key held in a global. There is no default for rw, so each call states whether the window
// may write it back.
Key G(const char* section, const char* key, Kind kind, std::string def, void* global, Rw rw) {
  return Key{section, key, kind, std::move(def), "", global, false, rw};
}

// Every stored key in the order it is read. Built at each use: two defaults follow YmdType.
std::vector<Key> SettingsTable() {
  // The two date forms have the same length: "  880101" pads its year to four places just as
  // 20000101 fills them. YmdType has to be set before the table is built.
  const bool roc = YmdType.substr(0, 1) == "C";
  std::vector<Key> t;
  // Reaching this key also makes the load pass restore the grid layouts, before any other setting
  // is read.
  t.push_back(Key{"TransForm", "Font", Kind::Font, "", "", nullptr, true, Rw::RW});

  const char* A = "AcRep";
  // Each triple is key, default, control name. All three are plain text, so a swapped pair would
  // compile and go wrong only at run time.
  for (auto [key, def, ed] : std::initializer_list<std::tuple<const char*, const char*, const char*>>{
           {"TopMargin", "9.91", "AcRep_TopMarginEd"},
           {"BottomMargin", "9.91", "AcRep_BottomMarginEd"},
           {"LeftMargin", "10", "AcRep_LeftMarginEd"},
           {"RightMargin", "10", "AcRep_RightMarginEd"},
           {"Name_Left", "2.1", "AcRep_Name_LeftEd"},
           {"Name_Width", "42.6", "AcRep_Name_WidthEd"},
           {"No_Left", "45.8", "AcRep_No_LeftEd"},
           {"No_Width", "15.3", "AcRep_No_WidthEd"},
           {"Note_Left", "62.2", "AcRep_Note_LeftEd"},
           {"Note_Width", "74.1", "AcRep_Note_WidthEd"},
           {"Price_Left", "0", "AcRep_Price_LeftEd"},
           {"Price_Width", "0", "AcRep_Price_WidthEd"}})
    t.push_back(C(A, key, Kind::Text, def, ed));
  t.push_back(C(A, "Price_Chk", Kind::Bool, "FALSE", "AcRep_Price_Chk"));
  t.push_back(C(A, "Amt_Left", Kind::Text, "0", "AcRep_Amt_LeftEd"));
  t.push_back(C(A, "Amt_Width", Kind::Text, "0", "AcRep_Amt_WidthEd"));
  t.push_back(C(A, "Amt_Chk", Kind::Bool, "FALSE", "AcRep_Amt_Chk"));
  for (auto [key, def, ed] : std::initializer_list<std::tuple<const char*, const char*, const char*>>{
           {"Space", "0.1", "AcRep_SpaceEd"},
           {"Dmny_Left", "137.3", "AcRep_Dmny_LeftEd"},
           {"Dmny_Width", "25", "AcRep_Dmny_WidthEd"},
           {"Cmny_Left", "162.5", "AcRep_Cmny_LeftEd"},
           {"Cmny_Width", "25", "AcRep_Cmny_WidthEd"},
           {"LinesPerPage", "9", "AcRep_LinesPerPageEd"},
           {"LineHeight", "6.4", "Acrep_LineHeightEd"}})
    t.push_back(C(A, key, Kind::Text, def, ed));
  t.push_back(C(A, "AcRep_PaperRg_i", Kind::Int, "0", "AcRep_PaperRg"));
  // One text serves as both key and control name, so renaming a box here would lose its stored
  // value.
  for (const char* box : {"AcRep_InputTpChk", "AcRep_FrameChk", "AcRep_FlowNoChk", "AcRep_FlowNameChk",
                          "AcRep_DupChk", "AcRep_WrapChk", "AcRep_PieceNo_RightChk", "AcRep_AcYmNoChk"})
    t.push_back(C(A, box, Kind::Bool, "FALSE", box));
  t.push_back(C(A, "AcRep_OutBinRg", Kind::Int, "0", "AcRep_OutBinRg"));
  t.push_back(G(A, "AcRep_PieceNo_Coordinate", Kind::Bool, "FALSE", &AcRepPieceNoCoordinate, Rw::R));
  // Real keys must stay R, because the save pass writes nothing for that kind.
  t.push_back(G(A, "PieceNoTLb_Left", Kind::Real, "5.3", &PieceNoTLbLeft, Rw::R));
  t.push_back(G(A, "PieceNoTLb_Top", Kind::Real, "14.8", &PieceNoTLbTop, Rw::R));
  t.push_back(G(A, "PieceNoTLb_Width", Kind::Real, "18", &PieceNoTLbWidth, Rw::R));
  t.push_back(G(A, "PieceNoLb_Left", Kind::Real, "25.1", &PieceNoLbLeft, Rw::R));
  t.push_back(G(A, "PieceNoLb_Top", Kind::Real, "14.8", &PieceNoLbTop, Rw::R));
  t.push_back(G(A, "PieceNoLb_Width", Kind::Real, "31.8", &PieceNoLbWidth, Rw::R));
  t.push_back(G(A, "Font_Title", Kind::Font, "", &AcRepTitleFont, Rw::RW));
  t.push_back(G(A, "Font", Kind::Font, "", &AcRepFont, Rw::RW));

  const char* D = "DetailRep";
  t.push_back(C(D, "DetailRep_PrnDateCheck", Kind::Bool, "TRUE", "DetailRep_PrnDateCheck"));
  t.push_back(C(D, "ForceNewPage", Kind::Bool, "TRUE", "DetailRep_ForceNewPageCheck"));
  t.push_back(G(D, "NeedFoot", Kind::Bool, "TRUE", &DetailRepNeedFoot, Rw::R));
  t.push_back(C(D, "LeftMargin", Kind::Text, "5.08", "DetailRep_LeftMarginEd"));
  t.push_back(G(D, "Font_Title", Kind::Font, "", &DetailRepTitleFont, Rw::RW));
  t.push_back(G(D, "Font", Kind::Font, "", &DetailRepFont, Rw::RW));

  t.push_back(G("DailyRep", "NeedFoot", Kind::Bool, "TRUE", &DailyRepNeedFoot, Rw::R));
  t.push_back(C("DailyRep", "DailyRep_RepDateChk", Kind::Bool, "TRUE", "DailyRep_RepDateChk"));
  t.push_back(C("DailyRep", "LeftMargin", Kind::Text, "5.08", "DailyRep_LeftMarginEd"));

  t.push_back(G("RmnyRep", "NeedFoot", Kind::Bool, "TRUE", &RmnyRepNeedFoot, Rw::R));

  const char* I = "Init";
  t.push_back(C(I, "DateRangeChk", Kind::Bool, "FALSE", "DateRangeChk"));
  t.push_back(C(I, "ChkDateRange1Ed", Kind::Text, roc ? "  880101" : "20000101", "ChkDateRange1Ed"));
  t.push_back(C(I, "ChkDateRange2Ed", Kind::Text, roc ? " 1021231" : "20141231", "ChkDateRange2Ed"));
  t.push_back(C(I, "AcRmnyChk", Kind::Bool, "FALSE", "AcRmnyChk"));
  t.push_back(C(I, "AcRep_IndentChk", Kind::Bool, "FALSE", "AcRep_IndentChk"));
  t.push_back(C(I, "AcRep_PieceNoClearChk", Kind::Bool, "FALSE", "AcRep_PieceNoClearChk"));
  t.push_back(C(I, "AcFlow_CalcRg", Kind::Int, "1", "Flow_CalcRg"));
  t.push_back(C(I, "AdrsRpt_PaperRg", Kind::Int, "1", "AdrsRpt_PaperRg"));
  t.push_back(C(I, "UsbPrinter", Kind::Bool, "FALSE", "UsbPrinterChk"));
  t.push_back(C(I, "AutoIme", Kind::Bool, "FALSE", "AutoImeChk"));
  t.push_back(C(I, "PaperRg_i", Kind::Int, "1", "PaperRg"));
  Key bottom = C(I, "Paper_BottomMargine", Kind::Text, "10", "Paper_BottomMarginEd");
  bottom.zeroIsDefault = true;
  t.push_back(bottom);
  t.push_back(C(I, "Receipt_PaperRg_i", Kind::Int, "1", "Receipt_PaperRg"));
  t.push_back(G(I, "ReceiptTp", Kind::Text, "1", &ReceiptTp, Rw::R));
  t.push_back(C(I, "ReceiptA2Chk", Kind::Bool, "FALSE", "ReceiptA2Chk"));
  t.push_back(C(I, "ReceiptNoChk", Kind::Bool, "FALSE", "ReceiptNoChk"));
  t.push_back(C(I, "ReceiptB_High", Kind::Text, "889", "ReceiptB_HighEd"));
  t.push_back(C(I, "Flow_New_FlowTp", Kind::Text, "", "Flow_New_FlowTpEd"));
  t.push_back(C(I, "Flow_GenNo_Chk", Kind::Bool, "FALSE", "Flow_GenNo_Chk"));
  t.push_back(C(I, "Flow_FlowNo_Len", Kind::Text, "", "Flow_FlowNo_LenEd"));
  t.push_back(G(I, "FlowNo_Label_Left", Kind::Int, "10", &FlowNoLabelLeft, Rw::R));
  t.push_back(C(I, "RsDetail_Title", Kind::Text, "年度流量明細表", "RsDetail_TitleEd"));
  t.push_back(C(I, "ExcelRg", Kind::Int, "1", "ExcelRg"));
  t.push_back(C(I, "Rep_PrnDateChk", Kind::Bool, "TRUE", "Rep_PrnDateChk"));
  t.push_back(C(I, "Ac_YearTransChk", Kind::Bool, "TRUE", "Ac_YearTransChk"));
  t.push_back(C(I, "Ac_YearTrans87Chk", Kind::Bool, "FALSE", "Ac_YearTrans87Chk"));
  t.push_back(C(I, "Ac_YearTransCustomChk", Kind::Bool, "FALSE", "Ac_YearTransCustomChk"));
  Key begin = C(I, "Ac_YearTransCustom_BeginMon", Kind::Text, "", "Ac_YearTransCustom_BeginMonEd");
  // Ac_YearTransCustomChk is loaded by the row just above, so it already shows its stored state
  // here. While it is unticked, the stored month is not loaded.
  begin.onlyWhenTicked = "Ac_YearTransCustomChk";
  t.push_back(begin);
  Key years = C(I, "CalendarYear", Kind::Text, "102,101,100,99,98,97", "AcYearsEd");
  years.trimOnWrite = true;
  t.push_back(years);
  t.push_back(C(I, "AcCalc_DayChk", Kind::Bool, "TRUE", "AcCalc_DayChk"));
  // Has no control; the save pass stores whatever the program holds at that moment.
  t.push_back(G(I, "AcNo_Length", Kind::Int, "4", &AcNoLength, Rw::RW));
  // Write-only: the file receives the names in use, and loading never puts stored ones over them.
  t.push_back(G(I, "CoName", Kind::Text, "", &CoName, Rw::W));
  t.push_back(G(I, "CoFullName", Kind::Text, "", &CoFullName, Rw::W));
  t.push_back(G(I, "RepTitle", Kind::Text, "", &RepTitle, Rw::W));
  t.push_back(G(I, "RepFoot", Kind::Text, "", &RepFoot, Rw::W));
  // The voucher layout is chosen in the file only; the window never writes it.
  t.push_back(G(I, "RepTp_Trans", Kind::Text, "A", &RepTp_Trans, Rw::R));

  // Column positions of the balance sheet (assets, liabilities and capital) and the income
  // statement prints.
  struct Side {
    const char* prefix;
    // Defaults in the order of parts below; the two arrays are matched by index, and the loop runs
    // over seven.
    const char* defs[7];
  };
  const char* parts[7] = {"AcNoLeft", "AcNoWidth", "MnyLeft", "MnyWidth", "RMnyLeft", "RMnyWidth", "Offset"};
  // Three prefixes by seven parts give 21 keys. For RepAL_ and i = 2 the key is RepAL_MnyLeft, the
  // default 67 and the edit RepAL_MnyLeftEd.
  for (const Side& side : {Side{"RepAL_", {"6", "60", "67", "30", "0", "0", "5"}},
                           Side{"RepAR_", {"108", "60", "169", "30", "0", "0", "5"}},
                           Side{"RepB_", {"16", "56", "83", "38", "138", "38", "5"}}}) {
    for (int i = 0; i < 7; ++i) {
      const std::string key = std::string(side.prefix) + parts[i];
      std::string ed = key + "Ed";
      // Only the control name is changed; the stored key stays RepB_MnyWidth.
      if (ed == "RepB_MnyWidthEd") ed = "RepB_MnyWIdthEd";  // the edit's name as it has always been
      t.push_back(Key{"ARep", key, Kind::Text, side.defs[i], ed, nullptr, false, Rw::RW});
    }
  }
  return t;
}

}  // namespace

// Walks the table once to fill controls and globals, then applies what depends on several of them.
// The controls must already exist: those missing by name are skipped in the walk, but the later
// steps use the paper boxes and others directly.
void TTransForm::LoadWindowSettings() {
  TMyRegistry ini(IniFileName);
  ini.Open();
  for (const Key& k : SettingsTable()) {
    if (k.rw == Rw::W) continue;
    QWidget* control = k.control.empty() ? nullptr : findChild<QWidget*>(QString::fromStdString(k.control));
    if (!k.control.empty() && !control) continue;
    if (k.onlyWhenTicked) {
      auto* box = Ctl<QCheckBox>(k.onlyWhenTicked);
      if (!box || !box->isChecked()) continue;
    }
    switch (k.kind) {
      case Kind::Text: {
        std::string v = ini.ReadString(k.section, k.key, k.def);
        // Trim lets " 0 " count too, while "0.0" is kept as stored.
        if (k.zeroIsDefault && Trim(v) == "0") v = k.def;
        if (auto* ed = qobject_cast<QLineEdit*>(control))
          ed->setText(QString::fromStdString(v));
        else if (k.global)
          *static_cast<std::string*>(k.global) = v;
        break;
      }
      case Kind::Int: {
        const int v = ini.ReadInteger(k.section, k.key, StrToIntDef(k.def, 0));
        if (auto* rg = qobject_cast<TsRadioGroup*>(control))
          rg->SetItemIndex(v);
        else if (k.global)
          *static_cast<int*>(k.global) = v;
        break;
      }
      case Kind::Bool: {
        const bool v = ini.ReadBool(k.section, k.key, k.def == "TRUE");
        if (auto* box = qobject_cast<QCheckBox*>(control))
          box->setChecked(v);
        else if (k.global)
          *static_cast<bool*>(k.global) = v;
        break;
      }
      case Kind::Real:
        *static_cast<double*>(k.global) = ini.ReadFloat(k.section, k.key, SafeStrToFloat(k.def, 0));
        break;
      case Kind::Font:
        // Starts from the present font, and sets it only if the file has one. The layouts come
        // back in either case, and after the font.
        if (k.windowFont) {
          if (ini.ValueExists(k.section, k.key)) {
            FontSpec f = FontSpec::FromQFont(font());
            ini.ReadFont(k.section, k.key, f);
            setFont(f.ToQFont());
          }
          // The grids' column layouts follow the window's font.
          RestoreGridLayouts(ini, this, "TransForm");
        } else {
          // ReadFont gets the global itself, so whatever font the program set before is its
          // starting point.
          ini.ReadFont(k.section, k.key, *static_cast<FontSpec*>(k.global));
        }
        break;
    }
  }
  // The file is closed before the steps below, which work on the loaded values.
  ini.Close();

  // Values copied out of the controls for the print forms.
  if (auto* ed = Ctl<QLineEdit>("AcRep_LinesPerPageEd")) AcRepLinesPerPage = StrToIntDef(ed->text().toStdString(), 9);
  // Copies the caption, not the index, so the item texts of the radio group are part of what the
  // print forms receive.
  AcRepPaperName = AcRep_PaperRg->CurrentText();
  PaperName = PaperRg->CurrentText();
  ReceiptPaperIdx = Receipt_PaperRg->ItemIndex();
  ReceiptPaperName = Receipt_PaperRg->CurrentText();
  UsbPrinter = UsbPrinterChk->isChecked();

  // 1. The donation import's two boxes start cleared at every run.
  for (const char* name : {"DetailRep_NoteCutChk", "AcChkr_FlowNameToNoteChk"})
    if (auto* box = Ctl<QCheckBox>(name)) box->setChecked(false);
  // 2. The custom year's months, or the option off.
  if (Ac_YearTransCustomChk->isChecked() && !ApplyCustomStartMonth()) {
    // If the month cannot be applied, both box and field are cleared, so the option does not stay
    // on without a usable month.
    Ac_YearTransCustomChk->setChecked(false);
    Ac_YearTransCustom_BeginMonEd->clear();
  }
  // 3. The paper bin.
  AcRep_OutBinRgClick();
  // 4. The date-range guard.
  if (DateRangeChk->isChecked()) DateRangeChkClick();
  // 5. At most one fiscal-year option.
  ApplyYearOptionRule();
}

// Walks the same table as the load pass and writes each key that is not R. Keys of missing
// controls are passed over, so their stored values remain.
void TTransForm::SaveWindowSettings() {
  TMyRegistry ini(IniFileName);
  ini.Open();
  // Uses the same name, TransForm, as the restore in LoadWindowSettings; the two must match for
  // the layouts to be found.
  SaveGridLayouts(ini, this, "TransForm");
  for (const Key& k : SettingsTable()) {
    if (k.rw == Rw::R) continue;
    QWidget* control = k.control.empty() ? nullptr : findChild<QWidget*>(QString::fromStdString(k.control));
    if (!k.control.empty() && !control) continue;
    switch (k.kind) {
      case Kind::Text: {
        std::string v;
        // Unlike loading, there is no null test on the global here: a key held in a control must
        // have the control type its kind expects, or the fallback would follow a null pointer.
        if (auto* ed = qobject_cast<QLineEdit*>(control))
          v = ed->text().toStdString();
        else
          v = *static_cast<std::string*>(k.global);
        ini.WriteString(k.section, k.key, k.trimOnWrite ? Trim(v) : v);
        break;
      }
      case Kind::Int:
        // Stores the item's index, so reordering the choices of a radio group changes what stored
        // values mean.
        if (auto* rg = qobject_cast<TsRadioGroup*>(control))
          ini.WriteInteger(k.section, k.key, rg->ItemIndex());
        else
          ini.WriteInteger(k.section, k.key, *static_cast<int*>(k.global));
        break;
      case Kind::Bool:
        if (auto* box = qobject_cast<QCheckBox*>(control))
          ini.WriteBool(k.section, k.key, box->isChecked());
        else
          ini.WriteBool(k.section, k.key, *static_cast<bool*>(k.global));
        break;
      case Kind::Font:
        ini.WriteFont(k.section, k.key,
                      k.windowFont ? FontSpec::FromQFont(font()) : *static_cast<FontSpec*>(k.global));
        break;
      case Kind::Real: break;  // read-only positions
    }
  }
  ini.Close();
}
