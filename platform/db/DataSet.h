// Datasets: the common cursor, state, fields, events and data sources of tables and queries.
//
// A DataSet has a current row (its record buffer, read and written through Fields), a state
// (Inactive, Browse, Edit, Insert) and events in the system's order:
//   Open:   BeforeOpen, (open), AfterOpen, then the first row is current (AfterScroll)
//   Close:  BeforeClose, (close), AfterClose
//   Insert/Append: BeforeInsert, BeforeScroll, (new buffer), OnNewRecord, AfterInsert, AfterScroll
//   Edit:   BeforeEdit, (edit), AfterEdit
//   Post:   BeforeWrite, (write transaction begins) BeforePost, InternalPost (the write),
//           commit, the row becomes current again (repositioned when it left the range or
//           filter), AfterPost
//   Cancel: BeforeCancel, (old buffer back), AfterCancel
//   Delete: BeforeDeleteWrite, (write transaction begins) BeforeDelete, InternalDelete,
//           commit, the next row becomes current, AfterDelete
//   Moves:  BeforeScroll, (move), AfterScroll; OnCalcFields whenever a row becomes current.
// Each event is raised through a protected virtual DoXxx (DoBeforePost, DoAfterPost, ...) that
// a subclass overrides to put its own steps around the handler (call the base to raise it).
// InternalPost and InternalDelete are the write steps; AfterPost runs after the commit, so a
// subclass that flushes or cascades does so in DoAfterPost before calling the base.
//
// BeforePost and BeforeDelete run inside the write transaction (joined when a batch opened
// one), so numbering read there ("highest + 1") is read under the write lock: two workstations
// never take the same number. Other writers wait (busy timeout) while it is open, so nothing
// there may wait for the user: checks that show a box or ask a question belong in
// BeforeWrite and BeforeDeleteWrite, which run before the transaction opens; what they
// decided on rows another workstation may change meanwhile is read again inside it, and a
// refusal found there is shown only once the transaction has ended (db::WhenUnlocked).
// Handlers are std::function members, assignable and removable at any time. Abort() inside a
// handler throws EAbort out of the operation: the dataset stays as it was before the
// operation (a refused post stays in Edit or Insert); any other exception does the same and
// reaches the caller as it is.
//
// Moving costs: a dataset fetches rows in small pages (tables: keyset pages on the index;
// never the whole table); a write through any cursor of the same database makes the others
// re-read at their next move, refresh or find.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/Value.h"

namespace db {

class DataSet;
class DataSource;
class Field;

enum class DataSetState { Inactive, Browse, Edit, Insert, CalcFields, Filter };

// What a DataSource passes on to its links (controls, detail datasets).
enum class DataEvent {
  FieldChange,     // one field's value changed (field given)
  RecordChange,    // the buffer changed as a whole (new row, cancel)
  DataSetChange,   // opened, refreshed, re-ranged: re-read everything
  DataSetScroll,   // another row became current
  StateChange,     // state changed (browse/edit/insert/inactive)
  UpdateData,      // before a post: controls write their pending text into the fields
  LayoutChange,
};

// A listener on a DataSource: data-aware controls and detail datasets.
class DataLink {
 public:
  virtual ~DataLink();
  void SetDataSource(DataSource* ds);
  DataSource* GetDataSource() const { return source_; }
  DataSet* GetDataSet() const;
  virtual void Notify(DataEvent event, Field* field) = 0;

 private:
  DataSource* source_ = nullptr;
};

// Connects a dataset to controls. OnDataChange(field) runs when a field changes (field set)
// or when another row becomes current / the data set changes (field null); OnStateChange when
// the state changes. A disabled source passes nothing on; enabling it again sends one
// DataSetChange.
class DataSource {
 public:
  explicit DataSource(DataSet* ds = nullptr);
  ~DataSource();
  DataSource(const DataSource&) = delete;
  DataSource& operator=(const DataSource&) = delete;

  DataSet* GetDataSet() const { return dataSet_; }
  void SetDataSet(DataSet* ds);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  DataSetState State() const;

  std::string Name;
  std::function<void(DataSource&, Field*)> OnDataChange;
  std::function<void(DataSource&)> OnStateChange;
  std::function<void(DataSource&)> OnUpdateData;

  // --- layer use ---
  void Dispatch(DataEvent event, Field* field);
  void AddLink(DataLink* link);
  void RemoveLink(DataLink* link);

 private:
  DataSet* dataSet_ = nullptr;
  bool enabled_ = true;
  std::vector<DataLink*> links_;
};

// One column of a dataset's current row. Reads and writes go to the record buffer; writes
// need Edit or Insert state (raising EDatabaseError otherwise) and run OnValidate, then
// OnChange, then the data sources' OnDataChange(field).
//
// Text fields: trailing blanks are dropped, leading kept; a blank text reads as null (IsNull)
// and is stored as ''. A text longer than Size Big5 bytes is cut to the longest part that
// fits, never inside a character (30 Chinese characters in an A20 field keep the first 10):
// rules that copy a longer value into a shorter field rely on that cut, so it is no error.
// What a user types never reaches it: TsDbEdit and the grid's cell editors stop input at the
// field's Big5 size, so nothing typed is dropped without the user seeing it.
// Number, date and logical fields: a blank reads as 0 through AsFloat/AsInteger; a value the
// field cannot hold raises EDatabaseError naming the field and stores nothing: a text that
// is not a decimal number ("0x1p4", "1,,2.5"), NaN or infinity, a number beyond a short or
// long field, a date outside the years 1 to 9999 or not on the calendar. AsInteger of a value
// beyond 64 bits raises the same way.
class Field {
 public:
  Field(DataSet& ds, std::string name, FieldType type, int size, int index, bool calculated);

  const std::string& FieldName() const { return name_; }
  FieldType DataType() const { return type_; }
  int Size() const { return size_; }
  int Index() const { return index_; }
  bool Calculated() const { return calculated_; }
  DataSet& GetDataSet() const { return ds_; }

  std::string DisplayLabel;   // empty: the field name
  std::string DisplayFormat;  // numbers: ",0.00" style masks; empty: plain
  std::string EditFormat;
  std::string EditMask;
  bool ReadOnly = false;
  bool Visible = true;
  int DisplayWidth = 0;
  std::string Label() const { return DisplayLabel.empty() ? name_ : DisplayLabel; }

  Value GetValue() const;
  const Value& Raw() const;  // the buffer's value without a copy (blank text reads as null)
  void SetValue(const Value& v);
  bool IsNull() const;
  void Clear();
  std::string AsString() const;
  void SetAsString(const std::string& v);
  double AsFloat() const;
  void SetAsFloat(double v);
  int64_t AsInteger() const;
  void SetAsInteger(int64_t v);
  bool AsBoolean() const;
  void SetAsBoolean(bool v);
  DateTime AsDateTime() const;
  void SetAsDateTime(DateTime v);

  // The text shown (OnGetText with displayText true, else DisplayFormat) and the text edited
  // (OnGetText with displayText false, else EditFormat).
  std::string DisplayText() const;
  std::string Text() const;
  // Text typed through a control: runs OnSetText when assigned, else SetAsString.
  void SetText(const std::string& text);

  std::function<void(Field&, std::string& text, bool displayText)> OnGetText;
  std::function<void(Field&, const std::string& text)> OnSetText;
  std::function<void(Field&)> OnValidate;
  std::function<void(Field&)> OnChange;

  // The value in stored form for this field's type (cut, trimmed, converted); raises on a
  // value the type cannot hold.
  Value Normalize(const Value& v) const;

 private:
  friend class DataSet;
  std::string FormatNumberText(const std::string& mask) const;
  std::string TextThrough(const std::string& mask, bool display) const;
  DataSet& ds_;
  std::string name_;
  FieldType type_;
  int size_;
  int index_;
  bool calculated_;
};

// A row as the layer fetches it: the engine's row id (0 for none) and the stored values.
struct Row {
  int64_t id = 0;
  std::vector<Value> values;
};

struct Bookmark {
  int64_t id = 0;
  bool valid = false;
  std::vector<Value> values;  // the row as it was, for datasets without row ids
};

struct LocateOptions {
  bool caseInsensitive = false;
  bool partialKey = false;
};

class DataSet {
 public:
  DataSet();
  virtual ~DataSet();
  DataSet(const DataSet&) = delete;
  DataSet& operator=(const DataSet&) = delete;

  std::string Name;  // component name (messages, proposed file names)

  // Open/close.
  void Open();
  void Close();
  bool Active() const { return state_ != DataSetState::Inactive; }
  void SetActive(bool on) { on ? Open() : Close(); }
  DataSetState State() const { return state_; }

  // Moves.
  void First();
  void Last();
  void Next();
  void Prior();
  int MoveBy(int distance);  // rows actually moved (signed)
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  bool IsEmpty();
  int64_t RecNo();        // 1-based position in the current order, 0 when empty
  int64_t RecordCount();  // rows in range and filter; costs what the range holds
  void Refresh();

  // Edits.
  void Edit();
  void Insert();
  void Append();
  void Post();
  void Cancel();
  void Delete();
  void CheckBrowseMode();  // posts a pending edit
  bool Modified() const { return modified_; }
  bool ReadOnly = false;
  virtual bool CanModify() const { return !ReadOnly; }

  // Fields.
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  Field& Fields(int i) const;
  Field* FindField(std::string_view name) const;
  Field& FieldByName(std::string_view name) const;  // raises EDatabaseError naming it
  std::vector<std::string> FieldNames() const;
  // A calculated field (before Open): filled by OnCalcFields whenever a row becomes current.
  void AddCalcField(const std::string& name, FieldType type, int size = 0);

  // Filters: the record-filter language (field = 'v', <>, >, >=, <, <=; 'abc*' for a prefix;
  // and, or, not, parentheses; '' inside a value for a quote) plus OnFilterRecord. A filter
  // that cannot be applied (syntax, nesting, an unknown field) raises EDatabaseError and
  // leaves Filter, Filtered and the current row as they were.
  const std::string& Filter() const { return filter_; }
  void SetFilter(const std::string& text);
  bool Filtered() const { return filtered_; }
  void SetFiltered(bool on);
  bool FilterCaseInsensitive = false;

  // Search from the first row in the current order; true and positioned when found.
  virtual bool Locate(const std::string& fields, const std::vector<Value>& values,
              LocateOptions options = {});
  // The value of resultField of the first row matching, without moving; null when none.
  virtual Value Lookup(const std::string& keyFields, const std::vector<Value>& values,
               const std::string& resultField);

  Bookmark GetBookmark() const;
  void GotoBookmark(const Bookmark& b);  // raises EDatabaseError when the row is gone
  bool BookmarkValid(const Bookmark& b);

  // For grids: rows first .. first + count - 1 (1-based) of the current order, without moving
  // the cursor or raising events; costs what the rows before first hold.
  std::vector<Row> PeekRows(int64_t first, int count);
  // Runs f with row r in the record buffer (fields read it, OnGetText sees it), then puts the
  // current row back; f must not write.
  void WithRow(const Row& r, const std::function<void()>& f);

  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disableCount_ > 0; }

  // Events.
  using Event = std::function<void(DataSet&)>;
  Event BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  Event BeforeInsert, OnNewRecord, AfterInsert;
  Event BeforeEdit, AfterEdit;
  Event BeforeWrite, BeforePost, AfterPost;
  Event BeforeCancel, AfterCancel;
  Event BeforeDeleteWrite, BeforeDelete, AfterDelete;
  Event BeforeScroll, AfterScroll;
  Event BeforeRefresh, AfterRefresh;
  Event OnCalcFields;
  std::function<void(DataSet&, bool& accept)> OnFilterRecord;
  // A failed write (not a refusal by a handler); informative, the error still reaches the
  // caller.
  std::function<void(DataSet&, const std::exception&)> OnPostError;

  // --- layer use ---
  void AttachSource(DataSource* ds);
  void DetachSource(DataSource* ds);
  void NotifySources(DataEvent event, Field* field);
  void FieldChanged(Field& f);  // called by Field after a write
  std::vector<Value>& Buffer() { return buffer_.values; }
  const std::vector<Value>& Buffer() const { return buffer_.values; }

 protected:
  // Event dispatch; override to add steps around the handler (call the base to raise it).
  virtual void DoBeforeOpen();
  virtual void DoAfterOpen();
  virtual void DoBeforeClose();
  virtual void DoAfterClose();
  virtual void DoBeforeInsert();
  virtual void DoOnNewRecord();
  virtual void DoAfterInsert();
  virtual void DoBeforeEdit();
  virtual void DoAfterEdit();
  virtual void DoBeforeWrite();
  virtual void DoBeforePost();
  virtual void DoAfterPost();
  virtual void DoBeforeCancel();
  virtual void DoAfterCancel();
  virtual void DoBeforeDeleteWrite();
  virtual void DoBeforeDelete();
  virtual void DoAfterDelete();
  virtual void DoBeforeScroll();
  virtual void DoAfterScroll();
  virtual void DoOnCalcFields();

  // Storage primitives of a table or query.
  struct FieldSpec {
    std::string name;
    FieldType type;
    int size;
  };
  virtual std::vector<FieldSpec> InternalOpen() = 0;  // prepares, returns the stored fields
  virtual void InternalClose() = 0;
  // Rows in the current order that pass range and text filter (OnFilterRecord is applied
  // here, above them). FetchNext/FetchPrior take the row the cursor stands on.
  virtual bool FetchFirst(Row& out) = 0;
  virtual bool FetchLast(Row& out) = 0;
  virtual bool FetchNext(const Row& from, Row& out) = 0;
  virtual bool FetchPrior(const Row& from, Row& out) = 0;
  // The row by id: when anyRow, whatever range and filter say (for Edit's re-read).
  virtual bool FetchById(int64_t id, Row& out, bool anyRow) = 0;
  virtual int64_t CountRows() = 0;                     // without OnFilterRecord
  virtual int64_t CountBefore(const Row& row) = 0;     // rows before it in the current order
  // Rows offset .. offset + count - 1 (0-based) in order, without OnFilterRecord; the default
  // walks from the first row.
  virtual void FetchSlice(int64_t offset, int count, std::vector<Row>& out);
  // Write transaction around a post or delete (joined when one is open); default none.
  virtual void BeginWrite() {}
  virtual void CommitWrite() {}
  virtual void RollbackWrite() {}
  // The write of a post: inserts or updates from the buffer, sets buffer row id.
  virtual void InternalPost(bool inserting, const Row& original, Row& buffer) = 0;
  virtual void InternalDelete(const Row& row) = 0;
  // A filter-text change or a record-filter callback change needs new pages.
  virtual void FilterChanged() {}
  virtual void InvalidateCache() {}
  // The session that owns the dataset's database is going away.
  virtual void DatabaseGone() {}

  // Helpers for subclasses.
  void ResetFields(const std::vector<FieldSpec>& specs);
  void SetCurrent(const Row& r);
  void SetCurrent(Row&& r);
  void SetEmpty();
  bool TextFilterActive() const { return filtered_ && !filter_.empty(); }
  bool RecordFilterActive() const { return filtered_ && OnFilterRecord != nullptr; }
  int DataFieldCount() const { return dataFields_; }
  const Row& CurrentRow() const { return buffer_; }
  bool HasCurrent() const { return hasRow_; }
  bool Accept(const Row& r);  // OnFilterRecord
  // Finds the first row (in order) whose fields match; used by Locate and Lookup.
  virtual bool FindMatch(const std::vector<int>& fields, const std::vector<Value>& values,
                         LocateOptions options, Row& out);
  bool FirstAccepted(Row& out);
  bool NextAccepted(const Row& from, Row& out);
  // Posts a pending edit, then calls f between BeforeScroll and AfterScroll.
  void Scroll(const std::function<void()>& f);
  // The first row becomes current (scroll events, no post), after the range, index or
  // master changed.
  void Reposition();
  // A found row becomes current between BeforeScroll and AfterScroll (Locate, FindKey).
  void ScrollToFound(const Row& r);

 private:
  // The first accepted row becomes current (or none); no events.
  void GoFirst();
  bool PriorAccepted(const Row& from, Row& out);
  // The walk both of them make, in one direction.
  bool StepAccepted(const Row& from, Row& out, bool forward);
  bool LastAccepted(Row& out);
  void CalcFields();
  void SetState(DataSetState s);
  void ChangeFilter(const std::string& text, bool on, bool reposition);
  void AfterWriteReposition(const Row& original, const Row& written, bool deleted);

  DataSetState state_ = DataSetState::Inactive;
  std::vector<std::unique_ptr<Field>> fields_;
  std::vector<FieldSpec> calcSpecs_;
  int dataFields_ = 0;
  Row buffer_;        // the current row (or the edit buffer)
  Row original_;      // the row before Edit/Insert
  bool hasRow_ = false;
  bool wasHasRow_ = false;
  bool eof_ = true;
  bool bof_ = true;
  bool afterLast_ = false;  // past the end (FindNearest beyond the last key)
  bool modified_ = false;
  int64_t recNo_ = 0;       // 0: unknown
  std::string filter_;
  bool filtered_ = false;
  int disableCount_ = 0;
  bool pendingChange_ = false;
  std::vector<DataSource*> sources_;
  int64_t lastIdAfterLast_ = 0;

  friend class Field;
  friend class Table;
  friend class Query;
  friend class Session;
};

}  // namespace db
