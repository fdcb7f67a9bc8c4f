// The cashier window's stored settings: one table of the keys of Quillon.ini the window reads
// and writes, the reader and writer that walk it, and the settings page that shows them.
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <vector>

#include "cashier/Io.h"
#include "foundation/BaseDmUnit.h"
#include "foundation/MyRegistry.h"
#include "foundation/RadioGroup.h"
#include "foundation/Util_Fun.h"
#include "foundation/sTable_Edits.h"
#include "foundation/sTable_Grid.h"

// Loads and saves the window's settings by walking one table that ties an ini section and key to a
// default and to a control's object name. Controls are found by that name, so their pages must be
// built before the walk. The paper choices are also copied into globals, on loading and on a page
// change, and the printed forms get the paper names from there. The rest builds the settings page
// and sees to extra columns in several grids.
int IoRepPaperIndex = 3;
// Agrees with index 3 above: counted from 0, the fourth choice of IoRepRg is A4.
std::string IoRepPaperName = "A4";
// Replaced on loading by Default_Tkt_AcNo, a key read apart from the table, so the saving walk
// does not write it.
std::string DefaultTktAcNo = "2121";

namespace {

enum class Kind { Text, Int, Bool };

// One stored setting. Only the pointers are kept, so the texts must last as long as the program,
// as string literals do.
struct Key {
  const char* section;
  const char* key;
  Kind kind;
  // Held as text for numbers too. For a radio group it goes through std::stoi, so it must begin
  // with digits there.
  const char* def;
  const char* control;  // null: no control yet, the value is kept as read
  // When true, a stored 0 is read as the default: with a default of "10", "0" shows as 10.
  bool zeroIsDefault = false;
};

const char* const kMailPlaceholder = "someone@example.com";

const std::vector<Key>& SettingsTable() {
  // The lambda runs once, on the first call; later calls return the same vector, so both walks see
  // the same rows in the same order.
  static const std::vector<Key> t = [] {
    std::vector<Key> v{
        {"IoRep", "IoRepRg_i", Kind::Int, "3", "IoRepRg"},
        {"IoRep", "TopMargin", Kind::Text, "9.91", "IoRep_TopMarginEd"},
        {"IoRep", "BottomMargin", Kind::Text, "9.91", "IoRep_BottomMarginEd"},
        {"IoRep", "PrnDateChk", Kind::Bool, "TRUE", "IoRep_DateChk"},
        {"Init", "Tkt_SrcEmail", Kind::Text, kMailPlaceholder, "Tkt_SrcEmailEd"},
        {"Init", "Tkt_TrgEmail", Kind::Text, kMailPlaceholder, "Tkt_TrgEmailEd"},
        {"Init", "ExcelRg", Kind::Int, "1", "ExcelRg"},
        {"Init", "AutoIme", Kind::Bool, "FALSE", nullptr},
        {"IoDailyRep", "Y3", Kind::Text, "320", "IoDailyRep_Y3Ed"},
        {"IoDailyRep", "Y4", Kind::Text, "428", "IoDailyRep_Y4Ed"},
        {"IoDailyRep", "Y5", Kind::Text, "536", "IoDailyRep_Y5Ed"},
        {"IoDailyRep", "Y6", Kind::Text, "646", "IoDailyRep_Y6Ed"},
    };
    // The journal print's columns: key, its control on the journal page.
    for (auto [k, c] : std::initializer_list<std::pair<const char*, const char*>>{
             {"AcNoChk", "IoDailyRep_AcNoChk"},
             {"AcNameChk", "IoDailyRep_AcNameChk"},
             {"NoteChk", "IoDailyRep_NoteChk"},
             {"MnyChk", "IoDailyRep_MnyChk"},
             {"CustomerChk", "IoDailyRep_CustomerChk"},
             {"BankAccountChk", "IoDailyRep_BankAccountChk"},
             {"RmnyChk", "IoDailyRep_RmnyChk"}})
      v.push_back({"IoDailyRep", k, Kind::Bool, "TRUE", c});
    v.push_back({"IoDaily", "IoDaily_Note_CsChk", Kind::Bool, "TRUE", "IoDaily_Note_CsChk"});
    // Its order is key, default, control, unlike Key, where the kind stands between key and
    // default.
    struct W {
      const char *key, *def, *control;
    };
    for (const W& w : {W{"AcNo_WidthEd", "50", "IoDailyRep_AcNo_WidthEd"},
                       W{"AcName_WidthEd", "110", "IoDailyRep_AcName_WidthEd"},
                       W{"Note_WidthEd", "165", "IoDailyRep_Note_WidthEd"},
                       W{"Mny_WidthEd", "71", "IoDailyRep_Mny_WidthEd"},
                       W{"Customer_WidthEd", "43", "IoDailyRep_Customer_WidthEd"},
                       W{"BankAccount_WidthEd", "61", "IoDailyRep_BankAccount_WidthEd"},
                       W{"Rmny_WidthEd", "70", "IoDailyRep_Rmny_WidthEd"}})
      v.push_back({"IoDailyRep", w.key, Kind::Text, w.def, w.control});
    v.push_back({"Init", "Io_PaperRg_i", Kind::Int, "1", "Io_PaperRg"});
    // The one row that treats a stored 0 as its default.
    v.push_back({"Init", "Io_Paper_BottomMargine", Kind::Text, "10", "Io_Paper_BottomMarginEd", true});
    v.push_back({"Init", "IoFlow_CalcRg", Kind::Int, "0", "Flow_CalcRg"});
    v.push_back({"Init", "Io_PrnDateChk", Kind::Bool, "TRUE", "Io_PrnDateChk"});
    return v;
  }();
  return t;
}

}  // namespace

void TIoForm::LoadWindowSettings() {
  TMyRegistry ini(IniFileName);
  ini.Open();
  // The grids' layouts live in the same ini file but outside the table, so they have their own
  // restoring call here and a saving one in SaveWindowSettings.
  RestoreGridLayouts(ini, this, "");
  for (const Key& k : SettingsTable()) {
    // A key absent from the file yields its default, so a first start fills the controls from the
    // table.
    std::string value = ini.ReadString(k.section, k.key, k.def);
    // The blanks are trimmed first, so " 0 " counts as zero, while "0.0" is kept as written.
    if (k.zeroIsDefault && Trim(value) == "0") value = k.def;
    if (!k.control) {
      // Remembered under section and key so that saving can write the value back unchanged.
      keptKeys_[{k.section, k.key}] = value;
      continue;
    }
    // A name that matches no control gives null; the casts below then all fail and the key is
    // passed over.
    QObject* c = findChild<QObject*>(k.control);
    if (auto* e = qobject_cast<TsEdit*>(c)) {
      e->setText(QString::fromStdString(value));
    } else if (auto* b = qobject_cast<QCheckBox*>(c)) {
      // Case does not matter, but only the word counts: "true" ticks the box, "1" does not.
      b->setChecked(QString::fromStdString(value).toUpper() == "TRUE");
    } else if (auto* r = qobject_cast<TsRadioGroup*>(c)) {
      // Read again as a number, with the default converted: "3" becomes 3, which selects A4 in
      // IoRepRg.
      r->SetItemIndex(ini.ReadInteger(k.section, k.key, std::stoi(k.def)));
    }
  }
  DefaultTktAcNo = ini.ReadString("Init", "Default_Tkt_AcNo", "2121");
  ini.Close();
  // Follows the walk, so the globals take the choices just loaded. Both radio groups must exist by
  // now.
  IoRepPaperIndex = IoRepRg->ItemIndex();
  IoRepPaperName = IoRepRg->CurrentText();
  IoPaperName = Io_PaperRg->CurrentText();
}

void TIoForm::SaveWindowSettings() {
  TMyRegistry ini(IniFileName);
  ini.Open();
  SaveGridLayouts(ini, this, "");
  for (const Key& k : SettingsTable()) {
    if (!k.control) {
      auto it = keptKeys_.find({k.section, k.key});
      // If nothing was loaded, no kept value is found and the key is not written.
      if (it != keptKeys_.end()) ini.WriteString(k.section, k.key, it->second);
      continue;
    }
    QObject* c = findChild<QObject*>(k.control);
    // The voucher paper is saved from the global index, last set by loading or a page change. This
    // test has to come before the casts, since IoRepRg would also match the radio group branch.
    if (c == IoRepRg) {
      ini.WriteInteger(k.section, k.key, IoRepPaperIndex);
    } else if (auto* e = qobject_cast<TsEdit*>(c)) {
      ini.WriteString(k.section, k.key, e->text().toStdString());
    } else if (auto* b = qobject_cast<QCheckBox*>(c)) {
      ini.WriteBool(k.section, k.key, b->isChecked());
    } else if (auto* r = qobject_cast<TsRadioGroup*>(c)) {
      ini.WriteInteger(k.section, k.key, r->ItemIndex());
    }
  }
  ini.Close();
}

// Hands each listed field to EnsureGridColumn with its grid and title. Grids are found by object
// name, so this belongs after the pages are built.
void TIoForm::EnsureGridColumns() {
  struct Entry {
    const char *grid, *field, *title;
  };
  static const Entry table[] = {{"BankAccDg", "PRN", "列印"},     {"IoCoDg", "PAYTKTACNO", "應付票據科目"},
                                {"IoCoDg", "CASHACNO", "現金科目"}, {"IoCoDg", "RECEIPTTITLE", "收據表頭"},
                                {"IoChkrDg", "AMT", "Amt"},        {"IoChkrDg", "PRICE", "單價"},
                                {"IoDailyDg", "AMT", "Amt"},       {"IoDailyDg", "PRICE", "單價"},
                                {"IoFlowDg", "DMNY", "借方金額"},  {"IoFlowDg", "CMNY", "貸方金額"},
                                {"FirmDg", "ATEL", "手機"},        {"FirmDg", "EMAIL", "Email"},
                                {"CustDg", "ATEL", "手機"},        {"CustDg", "EMAIL", "Email"}};
  for (const Entry& e : table) {
    auto* grid = findChild<TsDbGrid*>(e.grid);
    if (!grid) continue;  // the page that holds it comes later
    // The field's own spelling, when the table has it, names the new column.
    std::string field = e.field;
    // Without a data set, or when the field is not found, the upper-case name from the table is
    // used.
    if (db::DataSet* ds = grid->DataSet())
      if (db::Field* f = ds->FindField(e.field)) field = f->FieldName();
    EnsureGridColumn(*grid, field, e.title, std::string("出納增加顯示欄位 ") + e.grid + " " + e.field + " " + e.title);
  }
}

// Copies the choices on the settings page into the globals, so that a print started from another
// page gets the paper last chosen.
void TIoForm::ManPgcChanging() {
  IoRepPaperIndex = IoRepRg->ItemIndex();
  IoRepPaperName = IoRepRg->CurrentText();
  IoPaperName = Io_PaperRg->CurrentText();
}

void TIoForm::BuildSettingsPage() {
  QWidget* page = Page("BatchTs");
  auto* grid = new QGridLayout(page);
  // The choice is stored by position, so a new one belongs at the end: put first, it would turn a
  // stored 3 from A4 into A4中一刀.
  IoRepRg = new TsRadioGroup("憑單列印", {"中一刀", "Letter", "A4中一刀", "A4", "A5"}, page);
  IoRepRg->setObjectName("IoRepRg");
  Io_PaperRg = new TsRadioGroup("一般報表", {"中一刀", "Letter", "A4中一刀", "A4"}, page);
  Io_PaperRg->setObjectName("Io_PaperRg");
  // The default of 1 selects 2002. The notes workbook export receives the button's text, not its
  // position.
  ExcelRg = new TsRadioGroup("Excel", {"2000", "2002", "2003", "2007~"}, page);
  ExcelRg->setObjectName("ExcelRg");
  auto edit = [page](const char* name) {
    auto* e = new TsEdit(page);
    // These names must equal the control names in the settings table; a mismatch means the setting
    // is neither loaded nor saved, with no message.
    e->setObjectName(name);
    return e;
  };
  IoRep_TopMarginEd = edit("IoRep_TopMarginEd");
  IoRep_BottomMarginEd = edit("IoRep_BottomMarginEd");
  Io_Paper_BottomMarginEd = edit("Io_Paper_BottomMarginEd");
  Tkt_SrcEmailEd = edit("Tkt_SrcEmailEd");
  Tkt_TrgEmailEd = edit("Tkt_TrgEmailEd");
  for (TsEdit* e : {Tkt_SrcEmailEd, Tkt_TrgEmailEd}) e->setMinimumWidth(260);
  IoRep_DateChk = new QCheckBox("列印日期時間", page);
  IoRep_DateChk->setObjectName("IoRep_DateChk");
  Io_PrnDateChk = new QCheckBox("列印日期時間", page);
  Io_PrnDateChk->setObjectName("Io_PrnDateChk");
  // Has no row in the settings table, so the walk neither loads nor stores this choice.
  Io_noPreviewChk = new QCheckBox("直接列印，不要預覽", page);
  Io_noPreviewChk->setObjectName("Io_noPreviewChk");
  IoDaily_Note_CsChk = new QCheckBox("日記帳 摘要 搜尋時，區分大小寫。", page);
  IoDaily_Note_CsChk->setObjectName("IoDaily_Note_CsChk");
  // Ticked from the start, the same as the table's default for it.
  IoDaily_Note_CsChk->setChecked(true);
  TxtIn_FirmBn = new QPushButton("廠商名單轉入", page);
  TxtIn_FirmBn->setObjectName("TxtIn_FirmBn");
  CopyFirmToCustBn = new QPushButton("複製廠商到客戶", page);
  CopyFirmToCustBn->setObjectName("CopyFirmToCustBn");
  ReReadInifBn = new QPushButton("重讀 設定檔", page);
  ReReadInifBn->setObjectName("ReReadInifBn");
  ReWriteInifBn = new QPushButton("重寫 設定檔", page);
  ReWriteInifBn->setObjectName("ReWriteInifBn");

  grid->addWidget(IoRepRg, 0, 0, 4, 1);
  grid->addWidget(new QLabel("憑單頂距", page), 0, 1);
  grid->addWidget(IoRep_TopMarginEd, 0, 2);
  grid->addWidget(new QLabel("憑單底距", page), 1, 1);
  grid->addWidget(IoRep_BottomMarginEd, 1, 2);
  grid->addWidget(IoRep_DateChk, 2, 1, 1, 2);
  grid->addWidget(Io_PaperRg, 4, 0, 4, 1);
  grid->addWidget(new QLabel("底距(mm)", page), 4, 1);
  grid->addWidget(Io_Paper_BottomMarginEd, 4, 2);
  grid->addWidget(Io_PrnDateChk, 5, 1, 1, 2);
  grid->addWidget(Io_noPreviewChk, 6, 1, 1, 2);
  grid->addWidget(IoDaily_Note_CsChk, 7, 1, 1, 2);
  {
    // 出納明細表: the left edges of its four money columns.
    auto* box = new QGroupBox("出納明細表", page);
    auto* g = new QGridLayout(box);
    const char* captions[4] = {"現金左", "銀存左", "應收左", "應付左"};
    // Addresses of the member pointers, so that the loop can fill the members themselves.
    TsEdit** edits[4] = {&IoDailyRep_Y3Ed, &IoDailyRep_Y4Ed, &IoDailyRep_Y5Ed, &IoDailyRep_Y6Ed};
    // The name is numbered from 3: i = 0 makes IoDailyRep_Y3Ed and i = 3 makes IoDailyRep_Y6Ed,
    // the names the settings table uses.
    for (int i = 0; i < 4; ++i) {
      *edits[i] = edit(("IoDailyRep_Y" + std::to_string(i + 3) + "Ed").c_str());
      (*edits[i])->setFixedWidth(50);
      g->addWidget(new QLabel(captions[i], box), 0, 2 * i);
      // The layout moves the edit from the page into the box; findChild searches nested children
      // too, so the settings walk still finds it.
      g->addWidget(*edits[i], 0, 2 * i + 1);
    }
    grid->addWidget(box, 0, 3, 3, 1, Qt::AlignLeft | Qt::AlignTop);
  }
  grid->addWidget(ExcelRg, 8, 0, 2, 1);
  grid->addWidget(new QLabel("票據寄件人", page), 8, 1);
  grid->addWidget(Tkt_SrcEmailEd, 8, 2);
  grid->addWidget(new QLabel("票據收件人", page), 9, 1);
  grid->addWidget(Tkt_TrgEmailEd, 9, 2);
  grid->addWidget(ReReadInifBn, 10, 0);
  grid->addWidget(ReWriteInifBn, 10, 1);
  grid->addWidget(TxtIn_FirmBn, 11, 0);
  grid->addWidget(CopyFirmToCustBn, 11, 1);
  grid->setColumnStretch(3, 1);
  grid->setRowStretch(12, 1);
  // Rereading replaces whatever the controls show, including changes not yet written to the file.
  connect(ReReadInifBn, &QPushButton::clicked, this, [this] { LoadWindowSettings(); });
  connect(ReWriteInifBn, &QPushButton::clicked, this, [this] { SaveWindowSettings(); });
  connect(TxtIn_FirmBn, &QPushButton::clicked, this, [this] { TxtIn_FirmBnClick(); });
  connect(CopyFirmToCustBn, &QPushButton::clicked, this, [this] { CopyFirmToCustBnClick(); });
}
