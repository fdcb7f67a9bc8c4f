// The cashier posting; what it leaves is described in IoPost.h.
//
// The walk keeps each chart account's working balance in memory and writes each row it
// changes once: the lines as it goes, the chart and bank rows at the end. The SQL runs on the
// data folder's connection inside the posting's transaction, with values as parameters.
#include "cashier/IoPost.h"

#include <memory>
#include <optional>
#include <unordered_map>

#include "foundation/Util_Fun.h"
#include "platform/db/Db.h"

namespace {

// The four tables in the order they are locked, with the words of their refusal.
const std::vector<TLockedTable> kLocked = {
    {"IoChkr.DB", "[分錄檔] 被他人鎖定中, 請稍後再試, 謝謝 !"},
    {"Ano.DB", "[科目表] 被他人鎖定中, 請稍後再試, 謝謝 !"},
    {"IoRmny.DB", "[餘額檔] 被他人鎖定中, 請稍後再試, 謝謝 !"},
    {"BankAc.DB", "[銀行帳戶檔] 被他人鎖定中, 請稍後再試, 謝謝 !"},
};

struct TAccount {
  int64_t rowId = 0;
  std::string acNo, name;
  double opening = 0;
  double work = 0;                // 計算金額
  std::optional<double> last;     // the balance after its last posted line (出納餘額)
};

class TPosting {
 public:
  TPosting(db::Database& data, const TIoPostRun& run) : data_(data), conn_(data.Conn()), run_(run) {}

  TIoPostResult Run() {
    ReadChart();
    const std::string afterBase = AddDays(run_.BaseDate, 1);
    std::string start = afterBase;
    bool full = Trim(run_.StartYm).empty();
    if (!full) {
      // From the start month's first day, on the month rows of the month before; lines after
      // the base date must lie before it, or the walk would be the full one anyway.
      const std::string fromMonth = run_.StartYm + "01";
      if (fromMonth <= afterBase || !AnyLineBetween(afterBase, fromMonth)) {
        full = true;
      } else if (!OpenFromMonthRows(PrevYearMonth(run_.StartYm, ""), afterBase, fromMonth)) {
        full = true;
        result_.MadeFull = true;
      } else {
        start = fromMonth;
        result_.PrevYm = PrevYearMonth(run_.StartYm, "");
      }
    }
    if (full) {
      start = afterBase;
      for (auto& a : accounts_) {
        a.work = a.opening;
        a.last.reset();
      }
    }
    const std::string firstDate = FirstLineFrom(start);
    result_.FirstYm = firstDate.empty() ? std::string() : firstDate.substr(0, 6);
    if (full) result_.PrevYm = firstDate.empty() ? std::string() : PrevYearMonth(result_.FirstYm, "");
    result_.Full = full;
    if (run_.Started) run_.Started(result_);

    // A partial posting rewrites every month from its start month (months without lines
    // included); a full one from its first line's month.
    const std::string firstMonth = full ? (firstDate.empty() ? start.substr(0, 6) : result_.FirstYm) : run_.StartYm;
    data_.ExecDirect("DELETE FROM IoRmny WHERE CoNo = ?1 AND Tp = ?2 AND (\"年月\" >= ?3 OR \"年月\" < ?4)",
                     {run_.CoNo, run_.Tp, firstMonth, run_.BaseDate.substr(0, 6)});
    if (!firstDate.empty()) Walk(start, firstMonth);
    WriteChartAndBanks();
    return result_;
  }

 private:
  void ReadChart() {
    auto st = conn_.Prepare(
        "SELECT rowid, \"科目\", \"科目名稱\", \"出納期初金額\" FROM Ano WHERE CoNo = ?1 AND Tp = ?2 "
        "ORDER BY CoNo, Tp, \"科目\"");
    st->Bind(1, run_.CoNo);
    st->Bind(2, run_.Tp);
    while (st->Step()) {
      TAccount a;
      a.rowId = st->Column(0).AsInteger();
      a.acNo = st->Column(1).AsString();
      a.name = st->Column(2).AsString();
      a.opening = st->Column(3).AsFloat();
      index_.emplace(a.acNo, accounts_.size());
      accounts_.push_back(std::move(a));
    }
  }

  // The date of the pair's first line on or after from ("" when there is none).
  std::string FirstLineFrom(const std::string& from) {
    auto st = conn_.Prepare(
        "SELECT \"憑單日期\" FROM IoChkr WHERE CoNo = ?1 AND Tp = ?2 AND \"憑單日期\" >= ?3 "
        "ORDER BY CoNo, Tp, \"憑單日期\", \"憑單日張\", \"憑單項號\" LIMIT 1");
    st->Bind(1, run_.CoNo);
    st->Bind(2, run_.Tp);
    st->Bind(3, from);
    return st->Step() ? st->Column(0).AsString() : std::string();
  }

  bool AnyLineBetween(const std::string& from, const std::string& before) {
    auto st = conn_.Prepare(
        "SELECT 1 FROM IoChkr WHERE CoNo = ?1 AND Tp = ?2 AND \"憑單日期\" >= ?3 AND \"憑單日期\" < ?4 LIMIT 1");
    st->Bind(1, run_.CoNo);
    st->Bind(2, run_.Tp);
    st->Bind(3, from);
    st->Bind(4, before);
    return st->Step();
  }

  // Working balances from the month rows of ym, and each account's last balance before the
  // walk from its last line; false when an account has no row for ym.
  bool OpenFromMonthRows(const std::string& ym, const std::string& from, const std::string& before) {
    std::unordered_map<std::string, double> rows;
    auto st = conn_.Prepare(
        "SELECT \"科目\", \"出納餘額\" FROM IoRmny WHERE CoNo = ?1 AND Tp = ?2 AND \"年月\" = ?3");
    st->Bind(1, run_.CoNo);
    st->Bind(2, run_.Tp);
    st->Bind(3, ym);
    while (st->Step()) rows[st->Column(0).AsString()] = st->Column(1).AsFloat();
    for (auto& a : accounts_) {
      auto it = rows.find(a.acNo);
      if (it == rows.end()) return false;
      a.work = it->second;
    }
    ReadLastLines(from, before);
    return true;
  }

  // last := the 餘額 of each account's last ordinary line dated in [from, before).
  void ReadLastLines(const std::string& from, const std::string& before) {
    db::Statement& st = conn_.Cached(
        "SELECT \"餘額\" FROM IoChkr WHERE CoNo = ?1 AND Tp = ?2 AND \"科目\" = ?3 AND \"憑單日期\" >= ?4 AND "
        "\"憑單日期\" < ?5 AND \"金額別\" <> '----' ORDER BY \"憑單日期\" DESC, \"憑單日張\" DESC, "
        "\"憑單項號\" DESC LIMIT 1");
    for (auto& a : accounts_) {
      st.Bind(1, run_.CoNo);
      st.Bind(2, run_.Tp);
      st.Bind(3, a.acNo);
      st.Bind(4, from);
      st.Bind(5, before);
      a.last.reset();
      if (st.Step()) a.last = st.Column(0).AsFloat();
      st.Reset();
    }
  }

  void Walk(const std::string& start, const std::string& firstMonth) {
    // The walked lines' balances are kept and written after the read has ended.
    struct TWrite {
      int64_t rowId;
      double balance;
    };
    std::vector<TWrite> writes;
    std::string month = firstMonth;
    {
      auto st = conn_.Prepare(
          "SELECT rowid, \"憑單日期\", \"科目\", \"金額\", \"增減\", \"金額別\" FROM IoChkr WHERE CoNo = ?1 AND "
          "Tp = ?2 AND \"憑單日期\" >= ?3 ORDER BY CoNo, Tp, \"憑單日期\", \"憑單日張\", \"憑單項號\"");
      st->Bind(1, run_.CoNo);
      st->Bind(2, run_.Tp);
      st->Bind(3, start);
      long seen = 0;
      while (st->Step()) {
        const std::string date = st->Column(1).AsString();
        if (run_.Progress && (seen++ & 1023) == 0) run_.Progress(date);
        if (st->Column(5).AsString() == "----") continue;
        const std::string ym = date.substr(0, 6);
        if (ym > month) {
          CloseMonth(month);
          for (std::string next = NextYearMonth(month, ""); ym > next; next = NextYearMonth(next, ""))
            CloseMonth(next);
          month = ym;
        }
        auto it = index_.find(st->Column(2).AsString());
        if (it == index_.end()) continue;
        TAccount& a = accounts_[it->second];
        const double amount = st->Column(3).AsFloat();
        a.work += st->Column(4).AsString() == "-" ? -amount : amount;
        a.last = a.work;
        writes.push_back({st->Column(0).AsInteger(), a.work});
      }
    }
    CloseMonth(month);
    db::Statement& update = conn_.Cached("UPDATE IoChkr SET \"餘額\" = ?1 WHERE rowid = ?2");
    for (const auto& w : writes) {
      update.Bind(1, w.balance);
      update.Bind(2, w.rowId);
      db::StepOnce(update);
    }
    data_.Touch();  // the open cursors read the lines again
    result_.Lines = static_cast<long>(writes.size());
  }

  // Appends month ym's row for every account. The rows from the walk's first month on were
  // deleted before the walk, so none exists yet; one that cannot be appended is undone to its
  // savepoint and noted.
  void CloseMonth(const std::string& ym) {
    for (const auto& a : accounts_) {
      data_.ExecDirect("SAVEPOINT io_rmny_row");
      try {
        data_.ExecDirect(
            "INSERT INTO IoRmny (CoNo, Tp, \"科目\", \"年月\", \"科目名稱\", \"出納餘額\", \"出納別\") "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, '')",
            {run_.CoNo, run_.Tp, a.acNo, ym, a.name, a.work});
      } catch (const db::EDatabaseError&) {
        data_.ExecDirect("ROLLBACK TO io_rmny_row");
        result_.Errors.push_back("過帳錯誤 : 餘額檔 Append_Post " + ym + "/" + a.acNo);
      }
      data_.ExecDirect("RELEASE io_rmny_row");
    }
  }

  void WriteChartAndBanks() {
    for (const auto& a : accounts_)
      data_.ExecDirect("UPDATE Ano SET \"計算金額\" = ?1, \"出納餘額\" = ?2 WHERE rowid = ?3",
                       {a.work, a.last ? *a.last : 0.0, a.rowId});
    std::vector<std::pair<int64_t, double>> banks;
    {
      auto st = conn_.Prepare("SELECT rowid, \"科目\" FROM BankAc WHERE CoNo = ?1 AND Tp = ?2");
      st->Bind(1, run_.CoNo);
      st->Bind(2, run_.Tp);
      while (st->Step()) {
        auto it = index_.find(st->Column(1).AsString());
        if (it != index_.end()) banks.emplace_back(st->Column(0).AsInteger(), accounts_[it->second].work);
      }
    }
    for (const auto& [rowId, work] : banks)
      data_.ExecDirect("UPDATE BankAc SET \"餘額\" = ?1 WHERE rowid = ?2", {work, rowId});
  }

  db::Database& data_;
  db::Connection& conn_;
  const TIoPostRun& run_;
  std::vector<TAccount> accounts_;
  std::unordered_map<std::string, size_t> index_;
  TIoPostResult result_;
};

}  // namespace

TTableLocks::TTableLocks(db::Database& data, const std::vector<TLockedTable>& tables) : data_(data) {
  for (const auto& t : tables) {
    try {
      data_.GetSession().LockTable(data_, t.table);
    } catch (const db::ELockError&) {
      Release();
      throw EIoPostLocked(t.refusal);
    }
    held_.push_back(t.table);
  }
}

TTableLocks::~TTableLocks() { Release(); }

// A failure to release is ignored: the lock file's byte goes with the process anyway.
void TTableLocks::Release() {
  for (auto it = held_.rbegin(); it != held_.rend(); ++it) {
    try {
      data_.GetSession().UnlockTable(data_, *it);
    } catch (...) {
    }
  }
  held_.clear();
}

TIoPostResult IoPost(db::Database& data, const TIoPostRun& run) {
  TTableLocks locks(data, kLocked);
  data.StartTransaction();
  try {
    TIoPostResult result = TPosting(data, run).Run();
    data.Commit();
    return result;
  } catch (...) {
    if (data.InTransaction()) data.Rollback();
    throw;
  }
}

void IoEmptyRmny(db::Database& data, const std::string& coNo, const std::string& tp) {
  data.StartTransaction();
  try {
    data.ExecDirect("DELETE FROM IoRmny WHERE CoNo = ?1 AND Tp = ?2", {coNo, tp});
    data.Commit();
  } catch (...) {
    if (data.InTransaction()) data.Rollback();
    throw;
  }
}
