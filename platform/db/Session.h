// Sessions and databases.
//
// A Session holds the network folder (where the table-lock file lives) and the private
// folder, can be switched off and on, and owns its databases; several sessions may exist at
// once. A Database is a folder: all its tables live in one SQLite file in it
// ("quillon.sqlite"), so a copy of the folder is a copy of the database. Every table and
// query on a Database shares its one connection, so a write through one cursor is seen by
// every other at its next move.
//
// Transactions: every post and delete is its own write transaction, committed (on disk)
// before its after-event, unless a batch opened one with StartTransaction; then the posts
// join it and Commit or Rollback ends all of them together. While a write transaction is
// open this process holds the database's write lock and every other workstation's write
// waits; WriteTransactionOpen says so, and WhenUnlocked keeps what must not happen meanwhile
// (a message box) until the last one has ended.
//
// Waiting: every wait for another workstation (its write transaction, its table lock, its
// posts in the way of a LockTable) ends by one deadline, the session's WaitTimeout (30 s
// unless the program sets another) after the operation began; then the operation raises
// ELockError naming what it waited for ("資料表 … 正被其他使用者寫入，請稍後再試"), and nothing
// of it is written. Writers take their turn in the order they came: before its write
// transaction a writer takes a blocking lock on its database's "turn" byte of the lock file,
// through a "door" byte it holds only while it waits at the turn, so one that has just
// written queues behind the one already waiting; the turn is held until the commit or
// rollback (for a batch, from StartTransaction to Commit or Rollback). A commit holds the
// database's "commit" byte, on which a read the engine keeps out waits, so it goes on the
// moment the commit ends.
//
// Table locks (LockTable/UnlockTable): a write lock per table, re-entrant within the process,
// held as an open-file-description lock on one byte of the lock file "quillon.lck" in the
// network folder (or in the database folder when the session has none), the byte chosen by
// the database folder's name and the table name; the kernel drops it when the holder process
// ends, so a dead holder never blocks. The holder writes its name in a small file beside the
// lock file, which a refusal quotes. Each write (post, delete, ExecSQL statement) holds a
// shared lock on the same byte while it writes, and inside a batch every table it reads or
// writes keeps that shared lock until the commit or rollback. Readers are never blocked; a
// write on a table write-locked by another process raises ELockError naming the table and
// its holder at once. LockTable refuses at once a table another process holds, and waits
// (to the deadline) for posts and batches in progress; while it waits, the table's "pending"
// byte keeps new writes from overtaking it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/Backend.h"
#include "platform/db/Schema.h"

namespace db {

class Session;
class DataSet;

class Database {
 public:
  static constexpr const char* kFileName = "quillon.sqlite";

  Database(Session& session, std::string name, std::string folder);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  const std::string& DatabaseName() const { return name_; }
  const std::string& Directory() const { return folder_; }
  std::string FilePath() const;
  Session& GetSession() const { return session_; }

  void Open();  // creates the folder's file when missing
  void Close();
  bool Connected() const { return conn_ != nullptr; }
  Connection& Conn();          // opens on first use
  Connection& ReadOnlyConn();  // a second, read-only connection for statements users type

  // Batch transactions.
  void StartTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const { return userTxn_; }

  // Schema.
  bool TableExists(std::string_view table);
  std::vector<std::string> TableNames();
  void CreateTable(const TableDef& def);  // replaces an existing table of that name
  TableDef DescribeTable(std::string_view table);
  // The structure of a table by its stored name, kept until the file's schema changes
  // (opening a cursor costs no catalog reads).
  const TableDef& CachedDef(const std::string& actualName);
  // New structure, keeping the data of the fields that stay (copied by name), in one
  // transaction.
  void RestructureTable(std::string_view table, const TableDef& def);
  void EmptyTable(std::string_view table);
  void DeleteTable(std::string_view table);

  // The engine's consistency check of a table and its indexes ("" when sound), and the
  // rebuild of its indexes from its rows.
  std::string CheckTable(std::string_view table);
  void RebuildIndexes(std::string_view table);

  // Copies the folder's database into the file destPath while other processes go on reading
  // and writing it (their commits wait while the copy runs): the copy is one committed state.
  // False, with no file left at destPath, when *stop became true during the copy. Raises
  // EDatabaseError when the folder holds no database or the copy fails (nothing left either).
  // Needs no active session: it uses a connection of its own.
  bool BackupTo(const std::string& destPath, const CopyProgress& progress = {},
                const std::atomic<bool>* stop = nullptr) const;
  static bool BackupFolderTo(const std::string& folder, const std::string& destPath,
                             const CopyProgress& progress = {},
                             const std::atomic<bool>* stop = nullptr);
  static std::string FileIn(const std::string& folder);
  // Whether any database object (of this process or another) has the folder's database open.
  static bool InUse(const std::string& folder);

  // Runs SQL of the layer's own (already in the engine's dialect) and returns rows changed.
  int64_t ExecDirect(const std::string& sql, const std::vector<Value>& params = {});

  // --- for the layer's datasets ---
  // A write scope on the tables a write touches: waits for the turn and starts a write
  // transaction unless one is open (the outermost scope commits), and takes each table's
  // shared lock, kept until the transaction ends. Raises ELockError when another process
  // holds a table's write lock, or at the deadline.
  class WriteScope {
   public:
    WriteScope(Database& db, const std::string& table);
    WriteScope(Database& db, std::vector<std::string> tables);
    ~WriteScope();  // rolls back when not committed
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;
    void Commit();

   private:
    const std::string& Name() const;

    Database& db_;
    std::vector<std::string> tables_;
    bool turn_ = false;         // this scope took the turn and owns the transaction
    bool done_ = false;
    Clock::time_point before_;  // the connection's wait deadline before this scope
  };
  // This database's connection has a write transaction open.
  bool WriteTransactionOpen() const;
  // A read inside a batch: the table keeps its shared lock until the batch ends (when
  // another process's table lock does not stand in the way; reads never wait).
  void NoteRead(const std::string& table);
  // Bumped on every write through this process; cursors re-read when it moved.
  uint64_t Serial() const;
  void Touch();
  int64_t DataVersion();  // changes when another connection committed

 private:
  friend class Session;
  Clock::time_point Deadline() const;
  // Waits for the turn, then starts the engine's write transaction; ELockError naming table
  // at the deadline, with nothing taken.
  void BeginWriteTxn(const std::string& table, Clock::time_point deadline);
  // Commits (rolling back when that fails) or rolls back, then drops the transaction's table
  // locks and the turn.
  void EndWriteTxn(bool commit, const std::string& table);
  bool HoldsForTxn(const std::string& table) const;

  Session& session_;
  std::string name_;
  std::string folder_;
  std::unique_ptr<Connection> conn_;
  std::unique_ptr<Connection> roConn_;
  bool userTxn_ = false;
  std::vector<std::string> txnLocks_;  // tables whose shared lock the open transaction keeps
  int writeDepth_ = 0;
  std::map<std::string, TableDef> defs_;
  int64_t schemaVersion_ = -1;
  uint64_t* serial_ = nullptr;
};

class Session {
 public:
  explicit Session(std::string name = "");
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const std::string& SessionName() const { return name_; }
  const std::string& NetFileDir() const { return netDir_; }
  void SetNetFileDir(const std::string& dir) { netDir_ = dir; }
  const std::string& PrivateDir() const { return privDir_; }
  void SetPrivateDir(const std::string& dir) { privDir_ = dir; }

  // Switching a session off closes its databases (and the datasets on them); on again lets
  // them be opened anew.
  bool Active() const { return active_; }
  void SetActive(bool on);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }

  // The database named name (case-insensitive), created on the folder when new; a second
  // call with another folder re-points it (closing it first).
  Database& AddDatabase(const std::string& name, const std::string& folder);
  Database* FindDatabase(const std::string& name) const;
  // The database of a folder, by name or folder path; one is made for an unknown folder.
  Database& DatabaseFor(const std::string& nameOrFolder);
  void RemoveDatabase(const std::string& name);

  // How long a wait for another workstation may last, in milliseconds (see above).
  static constexpr int kDefaultWaitTimeoutMs = 30000;
  int WaitTimeout() const { return waitTimeoutMs_; }
  void SetWaitTimeout(int ms);

  // Table write locks (see above). LockTable raises ELockError naming the table when another
  // process holds it, or when posts in progress outlast the deadline.
  void LockTable(Database& db, const std::string& table);
  void UnlockTable(Database& db, const std::string& table);
  bool HoldsLock(const Database& db, const std::string& table) const;
  void UnlockAll();
  // The name a lock refusal shows for this session's locks (default: user@host and process).
  void SetHolderName(const std::string& name) { holder_ = name; }
  std::string HolderName() const;

  // Datasets register so that switching off closes them.
  void RegisterDataSet(DataSet* ds);
  void UnregisterDataSet(DataSet* ds);

 private:
  friend class Database;
  std::string LockFilePath(const Database& db) const;
  std::string LockKey(const Database& db, const std::string& table) const;
  std::string HolderFile(const Database& db, const std::string& table) const;
  // The database's turn to write (see above): false at the deadline. Re-entrant within the
  // process.
  bool TakeTurn(const Database& db, Clock::time_point deadline);
  void EndTurn(const Database& db);
  // A commit holds its database's commit byte; a reader the engine keeps out waits on it
  // (true), or learns at once that no commit of the layer is in progress (false).
  bool BeginCommit(const Database& db);
  void EndCommit(const Database& db);
  bool WaitForCommit(const Database& db, Clock::time_point limit);
  // Raises ELockError at once when another process holds the table's write lock.
  void CheckTableLock(const Database& db, const std::string& table) const;
  // Takes a shared lock on the table's byte for a write, after a LockTable of another
  // process waiting for the table; ELockError when another process holds the write lock, or
  // at the deadline. Only counted when this process holds a lock on the table already.
  void BeginTableWrite(const Database& db, const std::string& table, Clock::time_point deadline);
  // The same for a read, without waiting: false when another process holds the write lock.
  bool BeginTableRead(const Database& db, const std::string& table);
  void EndTableWrite(const Database& db, const std::string& table);

  std::string name_;
  std::string netDir_;
  std::string privDir_;
  std::string holder_;
  int waitTimeoutMs_ = kDefaultWaitTimeoutMs;
  bool active_ = true;
  std::vector<std::unique_ptr<Database>> databases_;
  std::map<std::string, int> locks_;  // lock key -> depth
  std::vector<DataSet*> datasets_;
};

// The program's default session (created on first use).
Session& DefaultSession();

// True while a write transaction of this process is open on any of its databases (a post,
// a delete, a batch, a write scope): the process then holds that database's write lock.
// Costs one look per open database.
bool WriteTransactionOpen();

// Runs f at once when WriteTransactionOpen() is false, else as soon as this process's last
// write transaction has ended (commit or rollback), in the order given. f must not throw
// (an exception out of it is dropped), because it may run while a rollback unwinds.
void WhenUnlocked(std::function<void()> f);

}  // namespace db
