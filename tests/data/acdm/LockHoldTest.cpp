// A refusal inside a post or delete shows its message only after the write transaction has
// ended: while the box is up, another workstation can write.
#include <sqlite3.h>

#include "tests/data/acdm/AcDmFixture.h"

namespace {

// Records each message and whether another connection could take the write lock meanwhile.
class ProbeDialogs : public ui::DialogService {
 public:
  explicit ProbeDialogs(std::string file) : file_(std::move(file)) {}
  std::vector<std::pair<std::string, bool>> shown;

  // BEGIN IMMEDIATE asks SQLite for the write lock at once instead of at the first write. This
  // connection sets no busy timeout, so a lock held elsewhere makes the call fail right away
  // instead of waiting, and the result is stored beside the text.
  void Message(const std::string& text, const std::string&, ui::MsgKind) override {
    sqlite3* c = nullptr;
    bool free = false;
    if (sqlite3_open_v2(file_.c_str(), &c, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
      free = sqlite3_exec(c, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
      // The probe gives the lock back before returning, or it would itself block the writes that
      // follow in the test.
      if (free) sqlite3_exec(c, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    // Closing is outside the success branch because sqlite3_open_v2 can hand back a handle even
    // when it fails, and closing a null handle does nothing.
    sqlite3_close(c);
    shown.emplace_back(text, free);
  }
  bool Confirm(const std::string&, const std::string&) override { return false; }
  int ConfirmCancel(const std::string&, const std::string&) override { return -1; }
  std::optional<std::string> Input(const std::string&, const std::string&, const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> OpenFile(const std::string&, const std::string&, const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> SaveFile(const std::string&, const std::string&, const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override { return std::nullopt; }
  std::optional<std::string> ChoosePrinter(const std::string&) override { return std::nullopt; }
  std::optional<std::string> ChooseFont(const std::string&, const std::string&) override { return std::nullopt; }

 private:
  std::string file_;
};

}  // namespace

TEST_F(AcDmTest, RefusalsAreShownAfterTheWriteLockIsReleased) {
  AddVoucher(" 1130105", 1, 1);
  OpenVouchers();
  dm->Ano_.Open();
  auto probe = std::make_unique<ProbeDialogs>(Data().FilePath());
  // The raw pointer is taken before ownership moves to SetDialogs, as the recorded list is read at
  // the end.
  ProbeDialogs* p = probe.get();
  auto previous = ui::SetDialogs(std::move(probe));

  ASSERT_TRUE(FindVoucher(" 1130105", 1));
  dm->Ac_.Edit();
  dm->Ac_.FieldByName("CoNo").SetAsString("9");
  EXPECT_THROW(dm->Ac_.Post(), db::EAbort);
  dm->Ac_.Cancel();
  // The lock reaches to January 31, so the voucher of January 5 falls under it and its deletion is
  // refused.
  LockAcYmd = " 1130131";
  EXPECT_THROW(dm->Ac_.Delete(), db::EAbort);
  dm->Ano_.Insert();
  dm->Ano_.FieldByName("科目").SetAsString("X");
  EXPECT_THROW(dm->Ano_.Post(), db::EAbort);

  auto used = ui::SetDialogs(std::move(previous));  // keeps the probe alive
  const std::vector<std::pair<std::string, bool>> want{
      {"公司別 [9] <> [1]", true},
      {"已鎖住  1130131 以前的傳票", true},
      {"Ano_BeforePost() [X][] : 科目首碼 不可為空白或文字", true},
  };
  EXPECT_EQ(p->shown, want);
}
