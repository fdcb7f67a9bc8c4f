#include "platform/db/Session.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/codec/Big5.h"
#include "platform/db/DataSet.h"

namespace db {

namespace {

std::string NormalizeFolder(const std::string& folder) {
  std::string f = folder;
  while (f.size() > 1 && (f.back() == '/' || f.back() == '\\')) f.pop_back();
  std::error_code ec;
  auto canon = std::filesystem::weakly_canonical(f, ec);
  return ec ? f : canon.string();
}

// Write serials shared by every Database object on one file in this process.
std::map<std::string, uint64_t>& Serials() {
  static std::map<std::string, uint64_t> m;
  return m;
}

// Process-wide state of the locks: one open lock file per path (its descriptor stays open:
// OFD locks live as long as it), per table the depth of LockTable calls and of writes in
// progress, and per database the depth of write transactions holding its turn.
struct LockState {
  int writeDepth = 0;
  int readDepth = 0;
};
struct Turn {
  int depth = 0;
  Clock::time_point yieldUntil;  // see Session::TakeTurn
};
struct LockTables {
  std::map<std::string, int> fds;
  std::map<std::string, LockState> states;
  std::map<std::string, Turn> turns;
  pid_t owner = getpid();
};
LockTables& Locks() {
  static LockTables t;
  // A forked child shares its parent's open lock files (and so its locks): it starts afresh
  // with files of its own.
  if (t.owner != getpid()) {
    for (auto& [p, fd] : t.fds) ::close(fd);
    t.fds.clear();
    t.states.clear();
    t.turns.clear();
    t.owner = getpid();
  }
  return t;
}
std::map<std::string, LockState>& LockStates() { return Locks().states; }

// Every Database object of the process, for WriteTransactionOpen. Never destroyed: static
// sessions close their databases after function-local statics made later are gone.
std::vector<const Database*>& LiveDatabases() {
  static auto* v = new std::vector<const Database*>;
  return *v;
}

// What WhenUnlocked keeps until the last write transaction has ended.
std::vector<std::function<void()>>& Unlocked() {
  static auto* v = new std::vector<std::function<void()>>;
  return *v;
}

// Called wherever a write transaction may have ended.
void RunUnlocked() {
  auto& queue = Unlocked();
  if (queue.empty() || WriteTransactionOpen()) return;
  std::vector<std::function<void()>> due;
  due.swap(queue);
  for (auto& f : due) {
    try {
      f();
    } catch (...) {
    }
  }
}

int LockFd(const std::string& path) {
  auto& fds = Locks().fds;
  auto it = fds.find(path);
  if (it != fds.end()) return it->second;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) throw EDatabaseError("Cannot open the lock file " + path);
  fds[path] = fd;
  return fd;
}

// Bytes of the lock file: a table's lock byte in 1 .. 2^30, its pending byte 2^30 above it,
// and per database a door, a turn and a commit byte from 2^31 on.
constexpr off_t kPendingShift = off_t{1} << 30;
constexpr off_t kTurnBase = off_t{1} << 31;

uint64_t KeyHash(const std::string& key) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : key) h = (h ^ c) * 1099511628211ull;
  return h;
}
// Keys are "lock file|folder|table" or "lock file|folder"; the bytes follow what comes after
// the lock file's path.
std::string ByteKey(const std::string& key) { return key.substr(key.find('|') + 1); }
off_t LockOffset(const std::string& key) {
  return static_cast<off_t>(KeyHash(ByteKey(key)) % (1ull << 30)) + 1;
}
off_t DoorOffset(const std::string& turnKey) {
  return kTurnBase + 4 * static_cast<off_t>(KeyHash(ByteKey(turnKey)) % (1ull << 28));
}
constexpr off_t kTurnByte = 1, kCommitByte = 2;  // after the door

struct flock Range(off_t off, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = off;
  fl.l_len = 1;
  fl.l_pid = 0;
  return fl;
}

// short lock type: F_RDLCK, F_WRLCK or F_UNLCK; false when another process holds a
// conflicting lock.
bool SetLock(int fd, off_t off, short type) {
  struct flock fl = Range(off, type);
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return false;
    throw EDatabaseError("Table lock failed");
  }
}

// The kind of another process's lock that stands in the way of type (F_UNLCK for none).
short Conflict(int fd, off_t off, short type) {
  struct flock fl = Range(off, type);
  if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) throw EDatabaseError("Table lock failed");
  return fl.l_type;
}

// A blocking lock wait ends at its deadline by a signal of the layer's own: a timer of the
// waiting thread sends it (and again every 20 ms, should the first come just before the wait
// began), and its handler does nothing, so the wait returns EINTR. The kernel wakes a
// blocked waiter the moment the lock is free, which polling would not.
#ifndef sigev_notify_thread_id
#define sigev_notify_thread_id _sigev_un._tid
#endif
int WakeSignal() { return SIGRTMIN + 5; }
void Wake(int) {}

timespec ToTimespec(Clock::duration d) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
  return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

struct WakeTimer {
  timer_t id{};
  pid_t pid = 0;  // timers do not survive a fork
  ~WakeTimer() {
    if (pid == getpid()) timer_delete(id);
  }
  void Arm(Clock::time_point deadline) {
    if (pid != getpid()) {
      static const bool installed = [] {
        struct sigaction sa {};
        sa.sa_handler = Wake;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;  // no SA_RESTART: the wait must return
        return sigaction(WakeSignal(), &sa, nullptr) == 0;
      }();
      if (!installed) throw EDatabaseError("Cannot wait for a lock");
      struct sigevent ev {};
      ev.sigev_notify = SIGEV_THREAD_ID;
      ev.sigev_signo = WakeSignal();
      ev.sigev_notify_thread_id = static_cast<pid_t>(gettid());
      if (timer_create(CLOCK_MONOTONIC, &ev, &id) != 0) throw EDatabaseError("Cannot wait for a lock");
      pid = getpid();
    }
    itimerspec ts{};
    ts.it_value = ToTimespec(std::max(deadline - Clock::now(), Clock::duration(std::chrono::microseconds(1))));
    ts.it_interval = ToTimespec(std::chrono::milliseconds(20));
    timer_settime(id, 0, &ts, nullptr);
  }
  // Stops the timer and takes back a signal it sent meanwhile.
  void Disarm() {
    itimerspec ts{};
    timer_settime(id, 0, &ts, nullptr);
    sigset_t set, old;
    sigemptyset(&set);
    sigaddset(&set, WakeSignal());
    pthread_sigmask(SIG_BLOCK, &set, &old);
    timespec zero{};
    while (sigtimedwait(&set, nullptr, &zero) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }
};

// Waits for the lock until the deadline; false when it passed.
bool WaitLock(int fd, off_t off, short type, Clock::time_point deadline) {
  if (SetLock(fd, off, type)) return true;
  if (Clock::now() >= deadline) return false;
  thread_local WakeTimer timer;
  sigset_t set, old;
  sigemptyset(&set);
  sigaddset(&set, WakeSignal());
  timer.Arm(deadline);
  pthread_sigmask(SIG_UNBLOCK, &set, &old);
  bool ok = false;
  int err = 0;
  for (;;) {
    struct flock fl = Range(off, type);
    if (::fcntl(fd, F_OFD_SETLKW, &fl) == 0) {
      ok = true;
      break;
    }
    if (errno != EINTR) {
      err = errno;
      break;
    }
    if (Clock::now() >= deadline) break;
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  timer.Disarm();
  if (err) throw EDatabaseError("Table lock failed");
  return ok;
}

std::string HolderPath(const std::string& lockFile, off_t off) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "-%08llx", static_cast<unsigned long long>(off));
  return lockFile + buf;
}

// The holder's name as the holder wrote it beside the lock file, when it did.
std::string LockMessage(const std::string& table, const std::string& holderFile = "") {
  std::string holder;
  if (!holderFile.empty()) {
    std::FILE* f = std::fopen(holderFile.c_str(), "rb");
    if (f) {
      char buf[200];
      size_t n = std::fread(buf, 1, sizeof buf - 1, f);
      std::fclose(f);
      holder.assign(buf, n);
    }
  }
  return "Table " + table + " is locked by " + (holder.empty() ? std::string("another user") : holder);
}

}  // namespace

// ---------------------------------------------------------------- Database

Database::Database(Session& session, std::string name, std::string folder)
    : session_(session), name_(std::move(name)), folder_(std::move(folder)) {
  LiveDatabases().push_back(this);
}

Database::~Database() {
  Close();
  auto& live = LiveDatabases();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

bool Database::WriteTransactionOpen() const { return conn_ && conn_->InWriteTransaction(); }

bool WriteTransactionOpen() {
  for (const Database* d : LiveDatabases())
    if (d->WriteTransactionOpen()) return true;
  return false;
}

void WhenUnlocked(std::function<void()> f) {
  if (!f) return;
  if (!WriteTransactionOpen()) {
    f();
    return;
  }
  Unlocked().push_back(std::move(f));
}

std::string Database::FilePath() const {
  std::string f = folder_;
  if (f.empty()) f = ".";
  if (f.back() != '/') f += '/';
  return f + kFileName;
}

void Database::Open() {
  if (conn_) return;
  if (!session_.Active()) throw EDatabaseError("Session " + session_.SessionName() + " is not active");
  std::error_code ec;
  if (!std::filesystem::is_directory(folder_.empty() ? "." : folder_, ec))
    throw EDatabaseError("Folder does not exist: " + folder_);
  conn_ = Connection::OpenSqlite(FilePath(), false);
  conn_->SetWaitTimeout(std::chrono::milliseconds(session_.WaitTimeout()));
  conn_->SetCommitWaiter([this](Clock::time_point limit) { return session_.WaitForCommit(*this, limit); });
  serial_ = &Serials()[NormalizeFolder(folder_)];
}

void Database::Close() {
  if (!conn_) return;
  const bool ended = userTxn_ || conn_->InWriteTransaction();
  if (userTxn_) {
    userTxn_ = false;
    EndWriteTxn(false, "");
  }
  roConn_.reset();
  conn_.reset();
  defs_.clear();
  schemaVersion_ = -1;
  if (ended) RunUnlocked();
}

Connection& Database::Conn() {
  if (!conn_) Open();
  return *conn_;
}

Connection& Database::ReadOnlyConn() {
  Conn();
  if (!roConn_) {
    roConn_ = Connection::OpenSqlite(FilePath(), true);
    roConn_->SetWaitTimeout(std::chrono::milliseconds(session_.WaitTimeout()));
    roConn_->SetCommitWaiter([this](Clock::time_point limit) { return session_.WaitForCommit(*this, limit); });
  }
  return *roConn_;
}

Clock::time_point Database::Deadline() const {
  return Clock::now() + std::chrono::milliseconds(session_.WaitTimeout());
}

void Database::BeginWriteTxn(const std::string& table, Clock::time_point deadline) {
  if (!session_.TakeTurn(*this, deadline)) throw ELockError(table, WaitMessage(table));
  try {
    conn_->BeginWrite();
  } catch (const EWaitTimeout&) {
    session_.EndTurn(*this);
    throw ELockError(table, WaitMessage(table));
  } catch (...) {
    session_.EndTurn(*this);
    throw;
  }
}

void Database::EndWriteTxn(bool commit, const std::string& table) {
  struct Release {
    Database& db;
    ~Release() {
      for (const auto& t : db.txnLocks_) db.session_.EndTableWrite(db, t);
      db.txnLocks_.clear();
      db.session_.EndTurn(db);
    }
  } release{*this};
  if (!conn_) return;
  if (!commit) {
    conn_->Rollback();
    return;
  }
  // Readers kept out by the commit wait on its byte, and go on the moment it ends.
  struct Committing {
    Database& db;
    bool on = db.session_.BeginCommit(db);
    ~Committing() {
      if (on) db.session_.EndCommit(db);
    }
  } committing{*this};
  try {
    conn_->Commit();
  } catch (const EWaitTimeout&) {
    conn_->Rollback();
    throw ELockError(table, WaitMessage(table));
  } catch (...) {
    conn_->Rollback();
    throw;
  }
}

bool Database::HoldsForTxn(const std::string& table) const {
  for (const auto& t : txnLocks_)
    if (SameName(t, table)) return true;
  return false;
}

void Database::NoteRead(const std::string& table) {
  if (!userTxn_ || HoldsForTxn(table)) return;
  if (session_.BeginTableRead(*this, table)) txnLocks_.push_back(table);
}

void Database::StartTransaction() {
  Connection& c = Conn();
  if (userTxn_ || writeDepth_ > 0) throw EDatabaseError("A transaction is already active");
  const Clock::time_point deadline = Deadline(), before = c.WaitDeadline();
  c.SetWaitDeadline(std::min(before, deadline));
  try {
    BeginWriteTxn("", deadline);
  } catch (...) {
    c.SetWaitDeadline(before);
    throw;
  }
  c.SetWaitDeadline(before);
  userTxn_ = true;
}

// A commit that fails (its wait for readers reached the deadline) rolls the batch back: the
// batch's locks and turn never outlive it.
void Database::Commit() {
  if (!userTxn_) throw EDatabaseError("No transaction is active");
  userTxn_ = false;
  const Clock::time_point before = conn_->WaitDeadline();
  conn_->SetWaitDeadline(std::min(before, Deadline()));
  try {
    EndWriteTxn(true, "");
  } catch (...) {
    if (conn_) conn_->SetWaitDeadline(before);
    Touch();
    throw;
  }
  conn_->SetWaitDeadline(before);
  Touch();
  RunUnlocked();
}

void Database::Rollback() {
  if (!userTxn_) return;
  userTxn_ = false;
  EndWriteTxn(false, "");
  Touch();
  RunUnlocked();
}

uint64_t Database::Serial() const { return serial_ ? *serial_ : 0; }
void Database::Touch() {
  if (serial_) ++*serial_;
}

std::string Database::FileIn(const std::string& folder) {
  return (std::filesystem::path(folder.empty() ? "." : folder) / kFileName).string();
}

std::string Database::CheckTable(std::string_view table) { return Conn().CheckTable(BaseTableName(table)); }

void Database::RebuildIndexes(std::string_view table) {
  Connection& c = Conn();
  if (userTxn_ || writeDepth_ > 0) throw EDatabaseError("A transaction is already active");
  c.BeginWrite();
  try {
    c.RebuildIndexes(BaseTableName(table));
    c.Commit();
  } catch (...) {
    c.Rollback();
    throw;
  }
  Touch();
}

bool Database::InUse(const std::string& folder) { return Connection::InUse(FileIn(folder)); }

bool Database::BackupTo(const std::string& destPath, const CopyProgress& progress,
                        const std::atomic<bool>* stop) const {
  return BackupFolderTo(folder_, destPath, progress, stop);
}

bool Database::BackupFolderTo(const std::string& folder, const std::string& destPath,
                              const CopyProgress& progress, const std::atomic<bool>* stop) {
  const std::string src = FileIn(folder);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(src, ec)) throw EDatabaseError("No database in " + folder);
  auto conn = Connection::OpenSqlite(src, false);
  return conn->CopyTo(destPath, progress, stop);
}

int64_t Database::DataVersion() {
  Statement& st = Conn().Cached("PRAGMA data_version");
  int64_t v = st.Step() ? st.Column(0).AsInteger() : 0;
  st.Reset();
  return v;
}

bool Database::TableExists(std::string_view table) {
  return Conn().TableExists(BaseTableName(table));
}

std::vector<std::string> Database::TableNames() { return Conn().TableNames(); }

TableDef Database::DescribeTable(std::string_view table) {
  return Conn().Describe(BaseTableName(table));
}

const TableDef& Database::CachedDef(const std::string& actualName) {
  Statement& st = Conn().Cached("PRAGMA schema_version");
  int64_t v = st.Step() ? st.Column(0).AsInteger() : 0;
  st.Reset();
  if (v != schemaVersion_) {
    defs_.clear();
    schemaVersion_ = v;
  }
  auto it = defs_.find(actualName);
  if (it == defs_.end()) it = defs_.emplace(actualName, Conn().Describe(actualName)).first;
  return it->second;
}

void Database::CreateTable(const TableDef& def) {
  TableDef d = def;
  d.name = BaseTableName(def.name);
  if (d.name.empty()) throw EDatabaseError("A table needs a name");
  WriteScope w(*this, d.name);
  std::string actual = Conn().ActualTableName(d.name);
  if (!actual.empty()) Conn().DropTable(actual);
  Conn().CreateTable(d);
  w.Commit();
}

void Database::RestructureTable(std::string_view table, const TableDef& def) {
  std::string name = Conn().ActualTableName(BaseTableName(table));
  if (name.empty()) throw EDatabaseError("Table does not exist: " + std::string(table));
  TableDef old = Conn().Describe(name);
  TableDef nd = def;
  nd.name = name;
  WriteScope w(*this, name);
  Connection& c = Conn();
  const std::string tmp = "__old_" + name;
  for (const auto& ix : old.indexes)
    c.Exec("DROP INDEX IF EXISTS " + c.QuoteIdent(c.IndexSqlName(name, ix.primary ? "PK" : ix.name)));
  c.Exec("ALTER TABLE " + c.QuoteIdent(name) + " RENAME TO " + c.QuoteIdent(tmp));
  c.CreateTable(nd);
  // Copy the fields that stay, by name, each value in its new stored form.
  std::vector<std::pair<int, int>> map;  // old index -> new index
  for (size_t i = 0; i < nd.fields.size(); ++i) {
    int o = old.FieldIndex(nd.fields[i].name);
    if (o >= 0) map.emplace_back(o, static_cast<int>(i));
  }
  if (!map.empty()) {
    std::string sel = "SELECT ", ins = "INSERT INTO " + c.QuoteIdent(name) + " (", vals;
    for (size_t k = 0; k < map.size(); ++k) {
      if (k) sel += ", ", ins += ", ", vals += ", ";
      sel += c.QuoteIdent(old.fields[static_cast<size_t>(map[k].first)].name);
      ins += c.QuoteIdent(nd.fields[static_cast<size_t>(map[k].second)].name);
      vals += "?" + std::to_string(k + 1);
    }
    sel += " FROM " + c.QuoteIdent(tmp) + " ORDER BY rowid";
    ins += ") VALUES (" + vals + ")";
    auto rd = c.Prepare(sel);
    auto wr = c.Prepare(ins);
    while (rd->Step()) {
      for (size_t k = 0; k < map.size(); ++k) {
        const FieldDef& f = nd.fields[static_cast<size_t>(map[k].second)];
        Value v = rd->Column(static_cast<int>(k));
        Value out;
        if (IsTextType(f.type) || IsDateType(f.type)) {
          std::string s = v.AsString();
          if (f.type == FieldType::String) s = codec::CutBig5(s, static_cast<size_t>(f.size));
          if (f.type != FieldType::Memo)
            while (!s.empty() && s.back() == ' ') s.pop_back();
          out = Value(s);
        } else if (f.type == FieldType::Blob) {
          out = v.IsNull() ? Value() : Value(Bytes{v.AsString()});
        } else if (!v.IsNull()) {
          double d = 0;
          if (v.IsInteger() || v.IsReal())
            d = v.AsFloat();
          else if (!ParseNumber(v.AsString(), d)) {
            wr->Bind(static_cast<int>(k + 1), Value());
            continue;
          }
          if (IsIntegerType(f.type))
            out = Value(static_cast<int64_t>(d));
          else
            out = Value(d);
        }
        wr->Bind(static_cast<int>(k + 1), out);
      }
      wr->Step();
      wr->Reset();
    }
  }
  c.Exec("DROP TABLE " + c.QuoteIdent(tmp));
  w.Commit();
}

void Database::EmptyTable(std::string_view table) {
  std::string name = Conn().ActualTableName(BaseTableName(table));
  if (name.empty()) throw EDatabaseError("Table does not exist: " + std::string(table));
  WriteScope w(*this, name);
  Conn().Exec("DELETE FROM " + Conn().QuoteIdent(name));
  w.Commit();
}

void Database::DeleteTable(std::string_view table) {
  std::string name = Conn().ActualTableName(BaseTableName(table));
  if (name.empty()) throw EDatabaseError("Table does not exist: " + std::string(table));
  WriteScope w(*this, name);
  Conn().DropTable(name);
  w.Commit();
}

int64_t Database::ExecDirect(const std::string& sql, const std::vector<Value>& params) {
  Statement& st = Conn().Cached(sql);
  for (size_t i = 0; i < params.size(); ++i) st.Bind(static_cast<int>(i + 1), params[i]);
  while (st.Step()) {
  }
  st.Reset();
  if (!st.ReadOnly()) Touch();
  return Conn().Changes();
}

Database::WriteScope::WriteScope(Database& db, const std::string& table)
    : WriteScope(db, table.empty() ? std::vector<std::string>{} : std::vector<std::string>{table}) {}

// The order: a table another process has locked refuses at once; then the turn and the
// engine's write transaction, then the tables' shared locks (waiting behind a LockTable that
// waits for them). Taking the turn first means no process holds a table's shared lock while
// it queues for the turn, so a LockTable never waits on a writer that waits on it.
Database::WriteScope::WriteScope(Database& db, std::vector<std::string> tables)
    : db_(db), tables_(std::move(tables)) {
  Connection& c = db.Conn();
  Session& s = db.session_;
  for (const auto& t : tables_) s.CheckTableLock(db, t);
  const Clock::time_point deadline = db.Deadline();
  before_ = c.WaitDeadline();
  c.SetWaitDeadline(std::min(before_, deadline));
  try {
    if (!db.userTxn_ && db.writeDepth_ == 0) {
      db.BeginWriteTxn(Name(), deadline);
      turn_ = true;
    }
    for (const auto& t : tables_) {
      if (db.HoldsForTxn(t)) continue;
      s.BeginTableWrite(db, t, deadline);
      db.txnLocks_.push_back(t);
    }
  } catch (...) {
    if (turn_) db.EndWriteTxn(false, Name());
    turn_ = false;
    c.SetWaitDeadline(before_);
    throw;
  }
  ++db.writeDepth_;
}

const std::string& Database::WriteScope::Name() const {
  static const std::string none;
  return tables_.empty() ? none : tables_.front();
}

void Database::WriteScope::Commit() {
  if (done_) return;
  done_ = true;
  --db_.writeDepth_;
  {
    struct Finish {
      WriteScope& w;
      ~Finish() {
        w.db_.Touch();
        if (w.db_.conn_) w.db_.conn_->SetWaitDeadline(w.before_);
      }
    } finish{*this};
    if (turn_) {
      turn_ = false;
      db_.EndWriteTxn(true, Name());
    }
  }
  RunUnlocked();
}

Database::WriteScope::~WriteScope() {
  if (done_) return;
  --db_.writeDepth_;
  if (turn_) db_.EndWriteTxn(false, Name());
  db_.Touch();
  if (db_.conn_) db_.conn_->SetWaitDeadline(before_);
  RunUnlocked();
}

// ---------------------------------------------------------------- Session

Session::Session(std::string name) : name_(std::move(name)) {}

Session::~Session() {
  SetActive(false);
  for (DataSet* ds : datasets_) ds->DatabaseGone();
}

void Session::SetActive(bool on) {
  if (on == active_) return;
  if (!on) {
    auto copy = datasets_;
    for (DataSet* ds : copy) {
      try {
        ds->Close();
      } catch (...) {
      }
    }
    for (auto& d : databases_) d->Close();
    UnlockAll();
  }
  active_ = on;
}

Database& Session::AddDatabase(const std::string& name, const std::string& folder) {
  if (Database* d = FindDatabase(name)) {
    if (d->folder_ != folder) {
      d->Close();
      d->folder_ = folder;
      d->serial_ = nullptr;
    }
    return *d;
  }
  databases_.push_back(std::make_unique<Database>(*this, name, folder));
  return *databases_.back();
}

Database* Session::FindDatabase(const std::string& name) const {
  for (const auto& d : databases_)
    if (SameName(d->name_, name)) return d.get();
  return nullptr;
}

Database& Session::DatabaseFor(const std::string& nameOrFolder) {
  if (Database* d = FindDatabase(nameOrFolder)) return *d;
  std::string norm = NormalizeFolder(nameOrFolder);
  for (const auto& d : databases_)
    if (NormalizeFolder(d->folder_) == norm) return *d;
  return AddDatabase(nameOrFolder, nameOrFolder);
}

void Session::RemoveDatabase(const std::string& name) {
  for (auto it = databases_.begin(); it != databases_.end(); ++it) {
    if (SameName((*it)->name_, name)) {
      databases_.erase(it);
      return;
    }
  }
}

std::string Session::LockFilePath(const Database& db) const {
  std::string dir = netDir_;
  std::error_code ec;
  if (dir.empty() || !std::filesystem::is_directory(dir, ec)) dir = db.folder_;
  if (dir.empty()) dir = ".";
  if (dir.back() != '/') dir += '/';
  return dir + "quillon.lck";
}

// The lock file's path, then what the lock byte is chosen by: the database folder's own name
// and the table name, which read the same on every workstation whatever the mount point.
// Every write asks for a few keys: the folder's resolved name is kept per folder text.
std::string Session::LockKey(const Database& db, const std::string& table) const {
  static std::map<std::string, std::string> names;
  auto it = names.find(db.folder_);
  if (it == names.end())
    it = names.emplace(db.folder_, FoldName(std::filesystem::path(NormalizeFolder(db.folder_)).filename().string())).first;
  return LockFilePath(db) + "|" + it->second + "|" + FoldName(BaseTableName(table));
}

void Session::SetWaitTimeout(int ms) {
  waitTimeoutMs_ = std::max(0, ms);
  for (auto& d : databases_) {
    if (d->conn_) d->conn_->SetWaitTimeout(std::chrono::milliseconds(waitTimeoutMs_));
    if (d->roConn_) d->roConn_->SetWaitTimeout(std::chrono::milliseconds(waitTimeoutMs_));
  }
}

void Session::LockTable(Database& db, const std::string& table) {
  std::string key = LockKey(db, table);
  LockState& st = LockStates()[key];
  if (st.writeDepth == 0) {
    const std::string name = BaseTableName(table);
    const Clock::time_point deadline = db.Deadline();
    int fd = LockFd(LockFilePath(db));
    const off_t off = LockOffset(key), pending = off + kPendingShift;
    // Each refusal says what holds the table: another user's lock, or writes in progress.
    auto refuse = [&] {
      if (Conflict(fd, off, F_WRLCK) == F_WRLCK) throw ELockError(name, LockMessage(name, HolderFile(db, table)));
      throw ELockError(name, WaitMessage(name));
    };
    if (Conflict(fd, off, F_WRLCK) == F_WRLCK) refuse();
    // The pending byte, held while this waits, keeps new writes off the table; a LockTable
    // of another process ahead of this one holds it too.
    if (!WaitLock(fd, pending, F_WRLCK, deadline)) refuse();
    struct Pending {
      int fd;
      off_t off;
      ~Pending() { SetLock(fd, off, F_UNLCK); }
    } release{fd, pending};
    if (Conflict(fd, off, F_WRLCK) == F_WRLCK) refuse();
    // The name goes beside the lock file before the lock is taken: only the pending byte's
    // holder takes the lock, and none is refused by it before it has it, so a refusal always
    // reads its holder's name. It stays after the unlock, until the next holder writes its own.
    if (std::FILE* f = std::fopen(HolderFile(db, table).c_str(), "wb")) {
      std::fputs(HolderName().c_str(), f);
      std::fclose(f);
    }
    if (!WaitLock(fd, off, F_WRLCK, deadline)) refuse();
  }
  ++st.writeDepth;
  ++locks_[key];
}

void Session::UnlockTable(Database& db, const std::string& table) {
  std::string key = LockKey(db, table);
  auto mine = locks_.find(key);
  if (mine == locks_.end()) return;
  if (--mine->second == 0) locks_.erase(mine);
  LockState& st = LockStates()[key];
  if (st.writeDepth > 0 && --st.writeDepth == 0) {
    int fd = LockFd(LockFilePath(db));
    SetLock(fd, LockOffset(key), st.readDepth > 0 ? F_RDLCK : F_UNLCK);
  }
}

std::string Session::HolderFile(const Database& db, const std::string& table) const {
  return HolderPath(LockFilePath(db), LockOffset(LockKey(db, table)));
}

std::string Session::HolderName() const {
  if (!holder_.empty()) return holder_;
  char host[256] = "";
  gethostname(host, sizeof host - 1);
  const char* user = std::getenv("USER");
  return std::string(user ? user : "user") + "@" + host + " (process " + std::to_string(getpid()) + ")";
}

bool Session::HoldsLock(const Database& db, const std::string& table) const {
  return locks_.count(LockKey(db, table)) > 0;
}

void Session::UnlockAll() {
  for (auto& [key, depth] : locks_) {
    LockState& st = LockStates()[key];
    st.writeDepth = std::max(0, st.writeDepth - depth);
    if (st.writeDepth == 0) {
      std::string path = key.substr(0, key.find('|'));
      SetLock(LockFd(path), LockOffset(key), st.readDepth > 0 ? F_RDLCK : F_UNLCK);
    }
  }
  locks_.clear();
}

// The door is held only while waiting at the turn: the writer that has just had the turn and
// wants it again finds the door taken by the one waiting at the turn, and so queues behind it.
// The kernel queues blocked waiters in order but hands a freed lock to nobody: a waiter it
// woke must still run to take it, and a writer coming straight back from its own turn can
// take it first. So one that left its turn while others waited lets 0.3 ms (a wake-up, not a
// post) pass before it asks again: behind the others it loses nothing.
bool Session::TakeTurn(const Database& db, Clock::time_point deadline) {
  const std::string key = LockKey(db, "");  // no table: the database's own
  Turn& turn = Locks().turns[key];
  if (turn.depth > 0) {
    ++turn.depth;
    return true;
  }
  if (Clock::now() < turn.yieldUntil) std::this_thread::sleep_until(std::min(turn.yieldUntil, deadline));
  int fd = LockFd(LockFilePath(db));
  const off_t door = DoorOffset(key);
  if (!WaitLock(fd, door, F_WRLCK, deadline)) return false;
  bool ok = false;
  try {
    ok = WaitLock(fd, door + kTurnByte, F_WRLCK, deadline);
  } catch (...) {
    SetLock(fd, door, F_UNLCK);
    throw;
  }
  SetLock(fd, door, F_UNLCK);
  if (ok) turn.depth = 1;
  return ok;
}

void Session::EndTurn(const Database& db) {
  const std::string key = LockKey(db, "");  // no table: the database's own
  auto& turns = Locks().turns;
  auto it = turns.find(key);
  if (it == turns.end() || it->second.depth == 0) return;
  if (--it->second.depth > 0) return;
  const int fd = LockFd(LockFilePath(db));
  const off_t door = DoorOffset(key);
  SetLock(fd, door + kTurnByte, F_UNLCK);
  if (Conflict(fd, door, F_WRLCK) != F_UNLCK) it->second.yieldUntil = Clock::now() + std::chrono::microseconds(300);
}

bool Session::BeginCommit(const Database& db) {
  return SetLock(LockFd(LockFilePath(db)), DoorOffset(LockKey(db, "")) + kCommitByte, F_WRLCK);
}

void Session::EndCommit(const Database& db) {
  SetLock(LockFd(LockFilePath(db)), DoorOffset(LockKey(db, "")) + kCommitByte, F_UNLCK);
}

bool Session::WaitForCommit(const Database& db, Clock::time_point limit) {
  const int fd = LockFd(LockFilePath(db));
  const off_t off = DoorOffset(LockKey(db, "")) + kCommitByte;
  if (Conflict(fd, off, F_RDLCK) == F_UNLCK) return false;
  if (WaitLock(fd, off, F_RDLCK, limit)) SetLock(fd, off, F_UNLCK);
  return true;
}

void Session::CheckTableLock(const Database& db, const std::string& table) const {
  std::string key = LockKey(db, table);
  const LockState& st = LockStates()[key];
  if (st.writeDepth > 0 || st.readDepth > 0) return;
  if (Conflict(LockFd(LockFilePath(db)), LockOffset(key), F_RDLCK) == F_WRLCK)
    throw ELockError(table, LockMessage(table, HolderFile(db, table)));
}

void Session::BeginTableWrite(const Database& db, const std::string& table, Clock::time_point deadline) {
  std::string key = LockKey(db, table);
  LockState& st = LockStates()[key];
  if (st.writeDepth > 0 || st.readDepth > 0) {
    ++st.readDepth;
    return;
  }
  int fd = LockFd(LockFilePath(db));
  const off_t off = LockOffset(key), pending = off + kPendingShift;
  if (Conflict(fd, pending, F_RDLCK) != F_UNLCK) {
    // Another process's LockTable waits for the table: it goes first.
    if (!WaitLock(fd, pending, F_RDLCK, deadline)) throw ELockError(table, WaitMessage(table));
    SetLock(fd, pending, F_UNLCK);
  }
  if (!SetLock(fd, off, F_RDLCK)) throw ELockError(table, LockMessage(table, HolderFile(db, table)));
  ++st.readDepth;
}

bool Session::BeginTableRead(const Database& db, const std::string& table) {
  std::string key = LockKey(db, table);
  LockState& st = LockStates()[key];
  if (st.writeDepth == 0 && st.readDepth == 0 && !SetLock(LockFd(LockFilePath(db)), LockOffset(key), F_RDLCK))
    return false;
  ++st.readDepth;
  return true;
}

void Session::EndTableWrite(const Database& db, const std::string& table) {
  std::string key = LockKey(db, table);
  LockState& st = LockStates()[key];
  if (st.readDepth > 0 && --st.readDepth == 0 && st.writeDepth == 0)
    SetLock(LockFd(LockFilePath(db)), LockOffset(key), F_UNLCK);
}

void Session::RegisterDataSet(DataSet* ds) {
  if (std::find(datasets_.begin(), datasets_.end(), ds) == datasets_.end()) datasets_.push_back(ds);
}

void Session::UnregisterDataSet(DataSet* ds) {
  datasets_.erase(std::remove(datasets_.begin(), datasets_.end(), ds), datasets_.end());
}

Session& DefaultSession() {
  static Session s("Default");
  return s;
}

}  // namespace db
