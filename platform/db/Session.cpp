#include "platform/db/Session.h"

#include <fcntl.h>
#include <sys/stat.h>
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

// Process-wide state of the table locks: one open lock file per path (its descriptor stays
// open: OFD locks live as long as it), and per table the depth of LockTable calls and of
// posts in progress.
struct LockState {
  int writeDepth = 0;
  int readDepth = 0;
};
struct LockTables {
  std::map<std::string, int> fds;
  std::map<std::string, LockState> states;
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
    t.owner = getpid();
  }
  return t;
}
std::map<std::string, LockState>& LockStates() { return Locks().states; }

int LockFd(const std::string& path) {
  auto& fds = Locks().fds;
  auto it = fds.find(path);
  if (it != fds.end()) return it->second;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) throw EDatabaseError("Cannot open the lock file " + path);
  fds[path] = fd;
  return fd;
}

off_t LockOffset(const std::string& key) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : key) h = (h ^ c) * 1099511628211ull;
  return static_cast<off_t>(h % (1ull << 30)) + 1;
}

// short lock type: F_RDLCK, F_WRLCK or F_UNLCK; false when another process holds a
// conflicting lock.
bool SetLock(int fd, off_t off, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = off;
  fl.l_len = 1;
  fl.l_pid = 0;
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return false;
    throw EDatabaseError("Table lock failed");
  }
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
    : session_(session), name_(std::move(name)), folder_(std::move(folder)) {}

Database::~Database() { Close(); }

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
  serial_ = &Serials()[NormalizeFolder(folder_)];
}

void Database::Close() {
  if (!conn_) return;
  if (userTxn_) {
    conn_->Rollback();
    userTxn_ = false;
  }
  roConn_.reset();
  conn_.reset();
  defs_.clear();
  schemaVersion_ = -1;
}

Connection& Database::Conn() {
  if (!conn_) Open();
  return *conn_;
}

Connection& Database::ReadOnlyConn() {
  Conn();
  if (!roConn_) roConn_ = Connection::OpenSqlite(FilePath(), true);
  return *roConn_;
}

void Database::StartTransaction() {
  Connection& c = Conn();
  if (userTxn_ || writeDepth_ > 0) throw EDatabaseError("A transaction is already active");
  c.BeginWrite();
  userTxn_ = true;
}

void Database::Commit() {
  if (!userTxn_) throw EDatabaseError("No transaction is active");
  conn_->Commit();
  userTxn_ = false;
  Touch();
}

void Database::Rollback() {
  if (!userTxn_) return;
  conn_->Rollback();
  userTxn_ = false;
  Touch();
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

Database::WriteScope::WriteScope(Database& db, const std::string& table) : db_(db), table_(table) {
  Connection& c = db.Conn();
  if (!table.empty()) {
    if (!db.session_.BeginTableWrite(db, table, readLocked_))
      throw ELockError(table, LockMessage(table, db.session_.HolderFile(db, table)));
  }
  if (!db.userTxn_ && db.writeDepth_ == 0) {
    try {
      c.BeginWrite();
    } catch (...) {
      if (readLocked_) db.session_.EndTableWrite(db, table_);
      throw;
    }
    owner_ = true;
  }
  ++db.writeDepth_;
}

void Database::WriteScope::Commit() {
  if (done_) return;
  if (owner_) db_.conn_->Commit();
  done_ = true;
  --db_.writeDepth_;
  db_.Touch();
  if (readLocked_) {
    db_.session_.EndTableWrite(db_, table_);
    readLocked_ = false;
  }
}

Database::WriteScope::~WriteScope() {
  if (!done_) {
    --db_.writeDepth_;
    if (owner_ && db_.conn_) db_.conn_->Rollback();
    db_.Touch();
  }
  if (readLocked_) db_.session_.EndTableWrite(db_, table_);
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
std::string Session::LockKey(const Database& db, const std::string& table) const {
  std::string folder = std::filesystem::path(NormalizeFolder(db.folder_)).filename().string();
  return LockFilePath(db) + "|" + FoldName(folder) + "|" + FoldName(BaseTableName(table));
}

void Session::LockTable(Database& db, const std::string& table) {
  std::string key = LockKey(db, table);
  LockState& st = LockStates()[key];
  if (st.writeDepth == 0) {
    int fd = LockFd(LockFilePath(db));
    off_t off = LockOffset(key.substr(key.find('|') + 1));
    // Another process's post holds its shared lock only for the write: wait briefly.
    bool ok = false;
    for (int i = 0; i < 100 && !ok; ++i) {
      ok = SetLock(fd, off, F_WRLCK);
      if (!ok) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ok)
      throw ELockError(BaseTableName(table), LockMessage(BaseTableName(table), HolderFile(db, table)));
    if (std::FILE* f = std::fopen(HolderFile(db, table).c_str(), "wb")) {
      std::fputs(HolderName().c_str(), f);
      std::fclose(f);
    }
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
    std::remove(HolderFile(db, table).c_str());
    int fd = LockFd(LockFilePath(db));
    SetLock(fd, LockOffset(key.substr(key.find('|') + 1)), st.readDepth > 0 ? F_RDLCK : F_UNLCK);
  }
}

std::string Session::HolderFile(const Database& db, const std::string& table) const {
  std::string key = LockKey(db, table);
  return HolderPath(LockFilePath(db), LockOffset(key.substr(key.find('|') + 1)));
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
      off_t off = LockOffset(key.substr(key.find('|') + 1));
      std::remove(HolderPath(path, off).c_str());
      SetLock(LockFd(path), off, st.readDepth > 0 ? F_RDLCK : F_UNLCK);
    }
  }
  locks_.clear();
}

bool Session::BeginTableWrite(const Database& db, const std::string& table, bool& locked) {
  std::string key = LockKey(db, table);
  LockState& st = LockStates()[key];
  locked = false;
  if (st.writeDepth > 0 || st.readDepth > 0) {
    ++st.readDepth;
    locked = true;
    return true;
  }
  int fd = LockFd(LockFilePath(db));
  if (!SetLock(fd, LockOffset(key.substr(key.find('|') + 1)), F_RDLCK)) return false;
  ++st.readDepth;
  locked = true;
  return true;
}

void Session::EndTableWrite(const Database& db, const std::string& table) {
  std::string key = LockKey(db, table);
  LockState& st = LockStates()[key];
  if (st.readDepth > 0 && --st.readDepth == 0 && st.writeDepth == 0)
    SetLock(LockFd(LockFilePath(db)), LockOffset(key.substr(key.find('|') + 1)), F_UNLCK);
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
