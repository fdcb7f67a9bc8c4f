// The program entry: creation order, the start-up notice, the no-display exit and the demo
// folder.
#define QUILLON_ENTRY_NO_MAIN
#include "app/Quillon.cpp"

#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdlib>
#include <functional>
#include <map>
#include <set>

#include "foundation/PriDmUnit.h"
#include "tests/fixtures/TestDialogs.h"
#include "tests/fixtures/StartFolder.h"

namespace {

// Each name is recorded when its variable has just been set: the variables of the names
// recorded before are set too, those of the names still to come are not yet (the leading
// five pickers are made together).
TEST(StartUp, ModulesAndWindowsInTheirOrder) {
  StartFolder start;
  start.WriteInit();
  TestDialogs dlg;
  // The names in the order they must be recorded. The checks below use positions in this list, so
  // a name's place matters as much as its presence.
  const std::vector<std::string> order{
      "BaseDm", "QlnForm", "AbackForm", "AcDm", "Dm", "PriDm", "TransForm", "IoForm",
      "PhraseForm", "AcnoForm", "BankAccForm", "FlowForm", "DocForm",
      "AcTktForm", "InvForm", "EraseForm", "PaidForm", "WaitForm", "CalendarForm", "FirmForm",
      "IoCopyForm", "IoTktForm", "CustForm", "MsgForm", "ReceiptDlgForm", "MsgDialogForm",
      "InputQueryForm", "AcForm", "AcRepA_Pos_Form", "AcRepAForm", "DepNoForm"};
  // Getters instead of pointers, because each variable has to be read anew at every step. These
  // are kept apart from the windows below, whose QObject type also lets their objectName be
  // compared.
  const std::map<std::string, std::function<const void*()>> modules{
      {"BaseDm", [] { return BaseDm; }}, {"AcDm", [] { return AcDm; }},
      {"Dm", [] { return Dm; }}, {"PriDm", [] { return PriDm; }},
      {"AcRepA_Pos_Form", [] { return AcRepA_Pos_Form; }}, {"AcRepAForm", [] { return AcRepAForm; }}};
  const std::map<std::string, std::function<const QObject*()>> windows{
      {"QlnForm", [] { return QlnForm; }}, {"AbackForm", [] { return AbackForm; }},
      {"TransForm", [] { return TransForm; }}, {"IoForm", [] { return IoForm; }},
      {"PhraseForm", [] { return PhraseForm; }}, {"AcnoForm", [] { return AcnoForm; }},
      {"BankAccForm", [] { return BankAccForm; }}, {"FlowForm", [] { return FlowForm; }},
      {"DocForm", [] { return DocForm; }}, {"AcTktForm", [] { return AcTktForm; }},
      {"InvForm", [] { return InvForm; }}, {"EraseForm", [] { return EraseForm; }},
      {"PaidForm", [] { return PaidForm; }}, {"WaitForm", [] { return WaitForm; }},
      {"CalendarForm", [] { return CalendarForm; }}, {"FirmForm", [] { return FirmForm; }},
      {"IoCopyForm", [] { return IoCopyForm; }}, {"IoTktForm", [] { return IoTktForm; }},
      {"CustForm", [] { return CustForm; }}, {"MsgForm", [] { return MsgForm; }},
      {"ReceiptDlgForm", [] { return ReceiptDlgForm; }}, {"MsgDialogForm", [] { return MsgDialogForm; }},
      {"InputQueryForm", [] { return InputQueryForm; }}, {"AcForm", [] { return AcForm; }},
      {"DepNoForm", [] { return DepNoForm; }}};
  // 6 modules and 25 windows make the 31 names in order. A name added to order alone stops the
  // test here, before isSet could throw from at().
  ASSERT_EQ(modules.size() + windows.size(), order.size());
  auto isSet = [&](const std::string& name) {
    return windows.count(name) ? windows.at(name)() != nullptr : modules.at(name)() != nullptr;
  };
  const std::set<std::string> together{"PhraseForm", "AcnoForm", "BankAccForm", "FlowForm", "DocForm"};
  // Starts from nothing: a variable left set by an earlier test would make the checks during
  // creation meaningless.
  for (const auto& name : order) EXPECT_FALSE(isSet(name)) << name;
  size_t at = 0;
  quillon_entry::OnCreated = [&](const std::string& name) {
    // Guards order[at] against more names than expected. A failed ASSERT leaves only this
    // callback, so creation itself goes on.
    ASSERT_LT(at, order.size());
    EXPECT_EQ(name, order[at]);
    for (size_t i = 0; i < order.size(); ++i) {
      // When PhraseForm is recorded, at is 8: FlowForm at 11 must be set already, since both are
      // in together, but AcTktForm at 13 must not. When AcTktForm is recorded the exception no
      // longer applies and only positions up to 13 count.
      const bool made = i <= at || (together.count(order[i]) && together.count(order[at]));
      EXPECT_EQ(isSet(order[i]), made) << order[i] << " when " << name << " is recorded";
    }
    ++at;
  };
  quillon_entry::CreateForms();
  // The callback holds references to this test's locals, so it must be gone before they are.
  quillon_entry::OnCreated = nullptr;
  // Catches a creation that ends early: the callback checks the names it is given but cannot
  // notice those that never arrive.
  EXPECT_EQ(quillon_entry::CreationOrder, order);
  // Each window is the one of its name.
  for (const auto& [name, get] : windows) EXPECT_EQ(get()->objectName().toStdString(), name);
  ASSERT_NE(BaseDm, nullptr);
  EXPECT_TRUE(BaseDm->dbm.Connected());
  ASSERT_NE(QlnForm, nullptr);
  ASSERT_NE(PriDm, nullptr);
  ASSERT_NE(Dm, nullptr);
  ASSERT_NE(AcDm, nullptr);
  ASSERT_NE(ReceiptDlgForm, nullptr);
  ASSERT_NE(MsgForm, nullptr);
  EXPECT_TRUE(TransFormReady);
  EXPECT_TRUE(IoFormReady);
  EXPECT_TRUE(static_cast<bool>(LookupCmdHook));  // look-ups answer from the interpreter
  // The start window launches the windows created after it.
  EXPECT_EQ(QlnTransWindow, TransForm);
  EXPECT_EQ(QlnIoWindow, IoForm);
  EXPECT_EQ(QlnAbackWindow, AbackForm);
  for (QWidget* w : {static_cast<QWidget*>(AbackForm), static_cast<QWidget*>(TransForm), static_cast<QWidget*>(IoForm)})
    EXPECT_FALSE(w->isVisible());
  // Freeing must also put the globals back to null and drop the look-up hook, since later tests
  // create the forms again in the same process.
  quillon_entry::FreeForms();
  EXPECT_FALSE(static_cast<bool>(LookupCmdHook));
  EXPECT_EQ(BaseDm, nullptr);
  EXPECT_EQ(QlnForm, nullptr);
  EXPECT_EQ(TransForm, nullptr);
  EXPECT_EQ(Dm, nullptr);
  EXPECT_EQ(AcDm, nullptr);
  EXPECT_EQ(QlnTransWindow, nullptr);
  EXPECT_EQ(QlnAbackWindow, nullptr);
  EXPECT_FALSE(TransFormReady);
  for (const auto& name : order) EXPECT_FALSE(isSet(name)) << name;
  EXPECT_TRUE(dlg->Log().empty());
}

// Qt's own buttons read Traditional Chinese once the entry has loaded the translations, and
// English again without them.
TEST(StartUp, QtButtonsSpeakTraditionalChinese) {
  // The caller owns the returned translator. Deleting it further down also takes it out of the
  // application, which is how the second box gets its English text back.
  QTranslator* zh = quillon_entry::InstallQtTranslations();
  ASSERT_NE(zh, nullptr) << "no qtbase_zh_TW in " << QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString();
  const auto buttons = QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No;
  {
    QMessageBox box(QMessageBox::Information, "Quillon", "x", buttons);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text().toStdString(), "確定");
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().toStdString(), "取消");
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().toStdString(), "是(&Y)");  // Alt+Y as in English
    EXPECT_EQ(box.button(QMessageBox::No)->text().toStdString(), "否(&N)");
  }
  delete zh;
  QMessageBox box(QMessageBox::Information, "Quillon", "x", buttons);
  EXPECT_EQ(box.button(QMessageBox::Ok)->text().toStdString(), "OK");
}

TEST(StartUp, NoticeIsBlueWithYellowText) {
  quillon_entry::TStartNotice notice;
  EXPECT_EQ(notice.size(), QSize(500, 200));
  EXPECT_TRUE(notice.windowFlags() & Qt::SplashScreen);
  // grab() paints the widget into a pixmap without showing it, so the colours do not depend on
  // what is on the screen.
  const QImage img = notice.grab().toImage();
  EXPECT_EQ(img.pixelColor(5, 5), QColor(Qt::blue));
  EXPECT_EQ(img.pixelColor(60, 70), QColor(Qt::blue));  // left of the text
  // The area scanned is 410 by 50, or 20,500 pixels. Smoothed glyph edges blend into the blue and
  // are not counted, and the exact number varies with the font, so a low threshold is used.
  int yellow = 0;
  for (int y = 60; y < 110; ++y)
    for (int x = 70; x < 480; ++x)
      if (img.pixelColor(x, y) == QColor(Qt::yellow)) ++yellow;
  EXPECT_GT(yellow, 200);
  EXPECT_STREQ(quillon_entry::TStartNotice::kText, "Quillon  啟動中  請稍候");
}

TEST(StartUp, WithoutADisplayItSaysSoAndFails) {
  // Kept in the same order as names, because the restoring loop pairs them by index. A variable
  // that was unset or empty stays unset afterwards.
  const QByteArray saved[] = {qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"), qgetenv("QT_QPA_PLATFORM")};
  const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
  for (const char* n : names) qunsetenv(n);
  char arg0[] = "quillon";
  char* argv[] = {arg0, nullptr};
  testing::internal::CaptureStderr();
  // The message is expected on stderr, hence the capture around this call. The environment is put
  // back before the results are checked, so the tests that follow have their display settings
  // again.
  const int rc = quillon_entry::Main(1, argv);
  const std::string err = testing::internal::GetCapturedStderr();
  for (int i = 0; i < 3; ++i)
    if (!saved[i].isEmpty()) qputenv(names[i], saved[i]);
  EXPECT_NE(rc, 0);
  EXPECT_NE(err.find("no display"), std::string::npos);
}

TEST(StartUp, DemoFolderStartsWithTheDemoUser) {
  QTemporaryDir tmp;
  const std::string dir = tmp.path().toStdString() + "/QuillonDemo";
  quillon_entry::CreateDemo(dir);
  for (const char* f : {"/Quillon.ini", "/Aback.ini", "/Data/quillon.sqlite", "/Pri/quillon.sqlite", "/Net"})
    EXPECT_TRUE(std::filesystem::exists(dir + f)) << f;

  // TBaseDm is created without a path, so the working directory is what leads it to the demo
  // folder. It belongs to the whole process and is restored at the end.
  const QString previous = QDir::currentPath();
  QDir::setCurrent(QString::fromStdString(dir));
  // A fixed index keeps the test independent of the printers installed on the machine; the real
  // probe is put back at the end.
  const auto probe = TBaseDm::CurrentPrinterIndex;
  TBaseDm::CurrentPrinterIndex = [] { return 0; };
  {
    TestDialogs dlg;
    TBaseDm dm;
    EXPECT_EQ(DataDir, dir + "/Data");
    EXPECT_EQ(PriDir, dir + "/Pri");
    EXPECT_EQ(UpdatedVer, TTransForm::kFileVersion);
    dm.BaseDmDt_.SetTableName("Co.DB");
    dm.BaseDmDt_.Open();
    ASSERT_TRUE(dm.BaseDmDt_.Locate("CoNo", {db::Value("1")}));
    dm.BaseDmDt_.Close();
    TMyRegistry& ini = dm.Inif;
    EXPECT_EQ(ini.ReadString("Co", "AcCono", ""), "1");
    EXPECT_EQ(ini.ReadString("Co", "AcTp", ""), "A");
    EXPECT_EQ(ini.ReadString("Co", "IoCono", ""), "1");
    EXPECT_EQ(ini.ReadString("Co", "IoTp", ""), "A");

    // The demo user logs in with the password of the README; the stored value is a hash.
    dm.BaseDmDt_.SetTableName("Pwd.DB");
    dm.BaseDmDt_.Open();
    ASSERT_TRUE(dm.BaseDmDt_.Locate("ID", {db::Value(quillon_entry::kDemoUserId)}));
    const std::string stored = dm.BaseDmDt_.FieldByName("PWD").AsString();
    EXPECT_TRUE(IsPasswordHash(stored));
    EXPECT_EQ(stored.find(quillon_entry::kDemoPassword), std::string::npos);
    dm.BaseDmDt_.Close();
    // The login form works through the global BaseDm, which here points to a local object. It is
    // set back to null before the block ends so that it does not dangle.
    BaseDm = &dm;
    LoggedIn = false;
    TQlnForm qln;
    qln.IdEd->setText(quillon_entry::kDemoUserId);
    qln.PwdEd->setText(quillon_entry::kDemoPassword);
    EXPECT_TRUE(qln.CheckLogin());
    EXPECT_EQ(UserTabSheets, "ALL");
    LoggedIn = false;
    BaseDm = nullptr;
    EXPECT_TRUE(dlg->Log().empty());
  }
  // A second start finds the folder and keeps it as it is.
  const auto size = std::filesystem::file_size(dir + "/Data/quillon.sqlite");
  // Size and time are taken after the block above has destroyed its TBaseDm, so only the second
  // CreateDemo lies between the two readings.
  const auto stamp = std::filesystem::last_write_time(dir + "/Quillon.ini");
  quillon_entry::CreateDemo(dir);
  EXPECT_EQ(std::filesystem::file_size(dir + "/Data/quillon.sqlite"), size);
  EXPECT_EQ(std::filesystem::last_write_time(dir + "/Quillon.ini"), stamp);
  TBaseDm::CurrentPrinterIndex = probe;
  QDir::setCurrent(previous);
}

}  // namespace

namespace {

// The demo folder's books: the chart, the company's accounts and three months of vouchers to
// today, each header equal to its entries and numbered by the rules; a second start adds
// nothing.
TEST(StartUp, DemoFolderGetsItsBooksOnce) {
  QTemporaryDir tmp;
  const std::string dir = tmp.path().toStdString() + "/QuillonDemo";
  quillon_entry::CreateDemo(dir);
  const QString previous = QDir::currentPath();
  QDir::setCurrent(QString::fromStdString(dir));
  const auto probe = TBaseDm::CurrentPrinterIndex;
  TBaseDm::CurrentPrinterIndex = [] { return 0; };
  // The books run up to today, so the clock must be fixed before they are filled. 20 March 2020 is
  // what makes the counts and the 109 dates below predictable.
  SetUtilClock([] { return QDateTime(QDate(2020, 3, 20), QTime(9, 0)); });
  {
    TestDialogs dlg;
    quillon_entry::CreateForms();
    // Gives each row as its trimmed fields joined by "|". A failed statement comes back as one
    // "error ..." row, so it cannot pass for an empty result.
    auto rows = [](const std::string& sql) {
      TsQuery q(AcDm->Data());
      std::vector<std::string> out;
      if (!q.OpenSql(sql, {})) return q.SqlError().empty() ? out : std::vector<std::string>{"error " + q.SqlError()};
      for (q.First(); !q.Eof(); q.Next()) {
        std::string row;
        for (int i = 0; i < q.FieldCount(); ++i) row += (i ? "|" : "") + Trim(q.Fields(i).AsString());
        out.push_back(row);
      }
      return out;
    };
    // The same expectations hold after both rounds: a second fill that added its vouchers again
    // would give 96 entries instead of 48.
    for (int run = 0; run < 2; ++run) {
      quillon_entry::FillDemoBooks(*TransForm);
      EXPECT_EQ(rows("select count(*), sum(case when 可輸入 = '1' then 1 else 0 end) from Ano"),
                std::vector<std::string>{"19|13"});
      EXPECT_EQ(rows("select count(*) from Ano where substr(科目, 1, 1) between '1' and '6' and length(科目) = 1"),
                std::vector<std::string>{"6"});
      EXPECT_EQ(rows("select ThisIoAcno, SumIoAcno, CashAcno from Co where CoNo = '1'"),
                std::vector<std::string>{"3301|3302|1101"});
      // The 5th, 15th and 25th of January to March 2020 up to the 20th, each with a receipt, a
      // payment and a transfer.
      EXPECT_EQ(rows("select 傳票年月, count(*), min(傳票月張), max(傳票月張), count(distinct InputTp) from Ac "
                     "group by 傳票年月 order by 傳票年月"),
                (std::vector<std::string>{"10901|9|1|9|3", "10902|9|1|9|3", "10903|6|1|6|3"}));
      // The stored date has a leading space, which the condition needs; rows trims it from the
      // result. The day's three vouchers are numbered from 1.
      EXPECT_EQ(rows("select 傳票日期, group_concat(傳票日張) from Ac where 傳票日期 = ' 1090105' group by 傳票日期"),
                std::vector<std::string>{"1090105|1,2,3"});
      // Counts the vouchers that break a rule, so 0 is the good answer: both sides equal, the
      // amount above zero, and the debit total equal to the sum of the voucher's 借 entries.
      EXPECT_EQ(rows("select count(*) from Ac a where 借方金額 <> 貸方金額 or 借方金額 <= 0 or 借方金額 <> "
                     "(select sum(金額) from AcChkr c where c.CoNo = a.CoNo and c.Tp = a.Tp and c.傳票日期 = a.傳票日期 "
                     "and c.傳票日張 = a.傳票日張 and c.借貸 = '借')"),
                std::vector<std::string>{"0"});
      // The months hold 9, 9 and 6 vouchers, 24 in all, so 48 entries is two a voucher on average.
      EXPECT_EQ(rows("select count(*) from AcChkr"), std::vector<std::string>{"48"});
    }
    quillon_entry::FreeForms();
    LoggedIn = false;
    EXPECT_EQ(dlg->Messages(), std::vector<std::string>{});
  }
  // The clock is shared by the whole process, so the fixed date is dropped once the forms are
  // gone.
  SetUtilClock(nullptr);
  TBaseDm::CurrentPrinterIndex = probe;
  QDir::setCurrent(previous);
}

}  // namespace
