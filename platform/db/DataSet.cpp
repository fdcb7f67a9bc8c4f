/*
 * Keeps a cursor over rows that the fetch hooks deliver one at a time, and holds the current row
 * in a single buffer that the Field objects read and write by index. Edit and Insert save that
 * buffer in original_, Field::SetValue changes it in a normalized form, and Post writes it inside
 * a transaction and then finds the row again. Record filters, calculated fields and row previews
 * borrow the same buffer, and put the current row back afterwards. Changes travel from the dataset
 * to its data sources and from there to their links, unless controls are disabled. A move first
 * settles a pending edit through CheckBrowseMode.
 */
#include "platform/db/DataSet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/codec/Big5.h"
#include "platform/db/Backend.h"

namespace db {

// ---------------------------------------------------------------- DataLink, DataSource

DataLink::~DataLink() { SetDataSource(nullptr); }

// The link leaves its old source before it joins the new one, so at most one source lists it. Null
// just detaches.
void DataLink::SetDataSource(DataSource* ds) {
  if (source_ == ds) return;
  if (source_) source_->RemoveLink(this);
  source_ = ds;
  if (ds) ds->AddLink(this);
}

DataSet* DataLink::GetDataSet() const { return source_ ? source_->GetDataSet() : nullptr; }

DataSource::DataSource(DataSet* ds) { SetDataSet(ds); }

DataSource::~DataSource() {
  SetDataSet(nullptr);
  // SetDataSource(nullptr) calls back into RemoveLink, which erases from links_, so the loop needs
  // its own copy.
  auto copy = links_;
  for (DataLink* l : copy) l->SetDataSource(nullptr);
}

// Both sides of the connection are updated before the event goes out. The event is sent for null
// too, so links learn that their dataset is gone.
void DataSource::SetDataSet(DataSet* ds) {
  if (ds == dataSet_) return;
  if (dataSet_) dataSet_->DetachSource(this);
  dataSet_ = ds;
  if (ds) ds->AttachSource(this);
  Dispatch(DataEvent::DataSetChange, nullptr);
}

// Events that arrive while the source is disabled are dropped, not queued. The DataSetChange on
// enabling makes the links read everything afresh.
void DataSource::SetEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  if (on) Dispatch(DataEvent::DataSetChange, nullptr);
}

DataSetState DataSource::State() const {
  return dataSet_ ? dataSet_->State() : DataSetState::Inactive;
}

// The source's own handler runs before the links are told. A null field in OnDataChange means the
// whole record may have changed, and that form is sent only while the dataset is active.
void DataSource::Dispatch(DataEvent event, Field* field) {
  if (!enabled_) return;
  switch (event) {
    case DataEvent::FieldChange:
      if (OnDataChange) OnDataChange(*this, field);
      break;
    case DataEvent::RecordChange:
    case DataEvent::DataSetChange:
    case DataEvent::DataSetScroll:
      if (OnDataChange && dataSet_ && dataSet_->Active()) OnDataChange(*this, nullptr);
      break;
    case DataEvent::StateChange:
      if (OnStateChange) OnStateChange(*this);
      break;
    case DataEvent::UpdateData:
      if (OnUpdateData) OnUpdateData(*this);
      break;
    case DataEvent::LayoutChange: break;
  }
  // A link may detach itself or another link while it is being notified. The copy keeps the loop
  // valid, and the search skips a link that has left since the copy was made.
  auto copy = links_;
  for (DataLink* l : copy)
    if (std::find(links_.begin(), links_.end(), l) != links_.end()) l->Notify(event, field);
}

void DataSource::AddLink(DataLink* link) {
  if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void DataSource::RemoveLink(DataLink* link) {
  links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
}

// ---------------------------------------------------------------- Field

Field::Field(DataSet& ds, std::string name, FieldType type, int size, int index, bool calculated)
    : ds_(ds), name_(std::move(name)), type_(type), size_(size), index_(index), calculated_(calculated) {}

// Null text is stored as an empty string (see Normalize), so an empty string in a text field reads
// back as null here. The shared static null gives the returned reference something lasting to
// point to when the buffer is shorter than the field list.
const Value& Field::Raw() const {
  static const Value null;
  const auto& b = ds_.Buffer();
  if (static_cast<size_t>(index_) >= b.size()) return null;
  const Value& v = b[static_cast<size_t>(index_)];
  if (v.IsText() && v.Text().empty() && IsTextType(type_)) return null;
  return v;
}

Value Field::GetValue() const { return Raw(); }

bool Field::IsNull() const { return Raw().IsNull(); }

// Trailing NUL bytes go as well as spaces, in any mix.
static std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// The one wording of a value a field cannot take or give, as the conversions elsewhere say it.
static EDatabaseError NotValid(const std::string& text, const std::string& what, const std::string& field) {
  return EDatabaseError("'" + text + "' is not a valid " + what + " for field '" + field + "'");
}

// Dates the fields hold: years 1 to 9999, so the stored text is always yyyy-mm-dd.
static bool DateInRange(double v) {
  // The end is the day after 9999-12-31 and is itself excluded, so a time of day on that last date
  // still passes.
  static const DateTime first = EncodeDate(1, 1, 1), end = EncodeDate(9999, 12, 31) + 1;
  return v >= first && v < end;  // false for NaN
}

// A calendar date (no 2 月 30 日) within the years above.
static bool ParseDateText(const std::string& s, int& y, int& m, int& d) {
  char a = 0, b = 0;
  // All five items must be read, and both separators must be the same: "2024/3/5" passes and
  // "2024/3-5" does not. A time after the day is left for the caller to read.
  if (std::sscanf(s.c_str(), "%d%c%d%c%d", &y, &a, &m, &b, &d) != 5) return false;
  if ((a != '-' && a != '/' && a != '.') || a != b) return false;
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return false;
  int ry, rm, rd;
  // The date is encoded and decoded again; a day that encoding carries into the next month comes
  // back different and is refused.
  DecodeDate(EncodeDate(y, m, d), ry, rm, rd);
  return rd == d;
}

// "hh:mm[:ss]" of a time of day; false for anything else.
static bool ParseTimeText(const char* s, int& hh, int& mm, int& ss) {
  hh = mm = ss = 0;
  // Two items are enough, since the seconds were set to 0 beforehand: "8:30" gives 8, 30, 0.
  if (std::sscanf(s, "%d:%d:%d", &hh, &mm, &ss) < 2) return false;
  return hh >= 0 && hh <= 23 && mm >= 0 && mm <= 59 && ss >= 0 && ss <= 59;
}

// Every part is padded with zeros to a fixed width, so for years 1 to 9999 the order of the texts
// is also the order in time.
static std::string DateText(DateTime v, FieldType t) {
  int y, mo, d, h, mi, s;
  DecodeDate(v, y, mo, d);
  DecodeTime(v, h, mi, s);
  char buf[40];
  if (t == FieldType::Date)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, mo, d);
  else if (t == FieldType::Time)
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, mi, s);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
  return buf;
}

// Brings a value into the one form the buffer holds for this field type, or raises the NotValid
// error. Blank text given to a number or boolean field counts as null, not as zero or false.
Value Field::Normalize(const Value& v) const {
  auto bad = [&](const std::string& what) { return NotValid(v.AsString(), what, name_); };
  // Text fields hold null as an empty string; the other types keep a real null.
  if (v.IsNull()) return IsTextType(type_) ? Value(std::string()) : Value();
  switch (type_) {
    case FieldType::String: {
      std::string s = TrimRight(v.AsString());
      // The size counts Big5 bytes, not characters: with size 5, "中文字" (6 bytes) becomes "中文" (4
      // bytes), because a character is never split. A size of 0 or less means 255.
      return Value(codec::CutBig5(s, static_cast<size_t>(size_ > 0 ? size_ : 255)));
    }
    case FieldType::Memo: return Value(v.AsString());
    case FieldType::Blob: return Value(Bytes{v.AsString()});
    case FieldType::Float:
    case FieldType::Currency: {
      // Integers become doubles, so a value kept in these fields is either a double or null.
      if (v.IsInteger()) return Value(v.AsFloat());
      if (v.IsReal()) {
        // SQLite would store NaN as NULL; infinity is no amount either.
        if (!std::isfinite(v.AsFloat())) throw bad("number");
        return Value(v.AsFloat());
      }
      std::string s = v.AsString();
      if (s.find_first_not_of(" \t") == std::string::npos) return Value();
      double d;
      if (!ParseNumber(s, d)) throw bad("number");
      return Value(d);
    }
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::AutoInc: {
      // Checking through a double is exact enough: the accepted range is 32 bits at most, and a
      // double holds each such integer exactly.
      double d;
      if (v.IsInteger()) {
        d = static_cast<double>(v.AsInteger());
      } else if (v.IsReal()) {
        // Real numbers are rounded, halves away from zero (2.5 gives 3, -2.5 gives -3). Text is
        // treated more strictly below: "2.5" is refused.
        d = std::round(v.AsFloat());
      } else {
        std::string s = v.AsString();
        if (s.find_first_not_of(" \t") == std::string::npos) return Value();
        if (!ParseNumber(s, d) || d != std::floor(d)) throw bad("integer value");
      }
      // AutoInc shares the 32-bit range of Integer; only SmallInt is limited to 16 bits, so 40000
      // fails there.
      double lo = type_ == FieldType::SmallInt ? -32768.0 : -2147483648.0;
      double hi = type_ == FieldType::SmallInt ? 32767.0 : 2147483647.0;
      if (!(d >= lo && d <= hi)) throw bad("integer value");  // NaN fails too
      return Value(static_cast<int64_t>(d));
    }
    case FieldType::Boolean: {
      if (v.IsText()) {
        std::string s = FoldName(TrimRight(v.AsString()));
        if (s.empty()) return Value();
        if (s == "t" || s == "true" || s == "y" || s == "yes" || s == "1") return Value(int64_t{1});
        if (s == "f" || s == "false" || s == "n" || s == "no" || s == "0") return Value(int64_t{0});
        throw bad("boolean");
      }
      if (!std::isfinite(v.AsFloat())) throw bad("boolean");
      // Any finite number other than zero counts as true, so 0.5 is stored as 1.
      return Value(int64_t{v.AsFloat() != 0 ? 1 : 0});
    }
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: {
      const char* what = type_ == FieldType::Time ? "time" : "date";
      if (v.IsInteger() || v.IsReal()) {
        // A number is taken as a DateTime value and stored as text; the range check keeps its year
        // within four digits.
        if (!DateInRange(v.AsFloat())) throw bad(what);
        return Value(DateText(v.AsFloat(), type_));
      }
      // Trailing spaces must go first, or the search for a space below would take one as the start
      // of a time.
      std::string s = TrimRight(v.AsString());
      if (s.empty()) return Value(std::string());
      int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
      if (type_ == FieldType::Time) {
        if (!ParseTimeText(s.c_str(), hh, mm, ss)) throw bad(what);
        return Value(DateText(EncodeTime(hh, mm, ss), type_));
      }
      if (!ParseDateText(s, y, m, d)) throw bad(what);
      DateTime dt = EncodeDate(y, m, d);
      if (type_ == FieldType::DateTime) {
        // The time is optional and starts after the first space. In a DateTime field "2024/3/5"
        // has none, so it is stored as "2024-03-05 00:00:00".
        size_t sp = s.find(' ');
        if (sp != std::string::npos && !ParseTimeText(s.c_str() + sp + 1, hh, mm, ss)) throw bad(what);
        dt += EncodeTime(hh, mm, ss);
      }
      return Value(DateText(dt, type_));
    }
  }
  return v;
}

// For a data field the order is: check the state, normalize, store, validate, mark as modified,
// notify. A refused value therefore leaves the record as it was and raises no change event.
void Field::SetValue(const Value& v) {
  DataSetState st = ds_.State();
  if (calculated_) {
    if (st != DataSetState::CalcFields && st != DataSetState::Edit && st != DataSetState::Insert)
      throw EDatabaseError("Field '" + name_ + "' cannot be modified");
    // A calculated value is stored as given: it is not normalized, does not mark the record as
    // modified and sends no event.
    ds_.Buffer()[static_cast<size_t>(index_)] = v;
    return;
  }
  if (st != DataSetState::Edit && st != DataSetState::Insert)
    throw EDatabaseError((ds_.Name.empty() ? std::string("Dataset") : ds_.Name) +
                         ": not in edit or insert mode (field '" + name_ + "')");
  if (ReadOnly) throw EDatabaseError("Field '" + name_ + "' cannot be modified");
  Value nv = Normalize(v);
  Value& slot = ds_.Buffer()[static_cast<size_t>(index_)];
  // OnValidate reads the field itself, so the new value has to be in the buffer already; the old
  // one is kept for putting back.
  Value old = slot;
  slot = nv;
  if (OnValidate) {
    try {
      OnValidate(*this);
    } catch (...) {
      // The slot is looked up again rather than reached through the reference above, because the
      // handler may have replaced the buffer's contents.
      ds_.Buffer()[static_cast<size_t>(index_)] = old;
      throw;
    }
  }
  // CheckBrowseMode relies on this flag to choose between Post and Cancel.
  ds_.modified_ = true;
  ds_.FieldChanged(*this);
}

void Field::Clear() { SetValue(Value()); }

// Booleans are stored as 1 and 0 but shown as words; null gives an empty string.
std::string Field::AsString() const {
  const Value& v = Raw();
  if (v.IsNull()) return "";
  if (type_ == FieldType::Boolean) return v.AsInteger() ? "True" : "False";
  return v.AsString();
}

void Field::SetAsString(const std::string& v) { SetValue(Value(v)); }

// Null and blank text count as 0. Other text that is not a number raises an error instead of
// passing as 0.
double Field::AsFloat() const {
  const Value& v = Raw();
  if (v.IsNull()) return 0;
  if (IsDateType(type_)) return AsDateTime();
  if (IsTextType(type_)) {
    double d;
    std::string s = v.AsString();
    if (s.find_first_not_of(' ') == std::string::npos) return 0;
    if (!ParseNumber(s, d)) throw NotValid(s, "number", name_);
    return d;
  }
  return v.AsFloat();
}

void Field::SetAsFloat(double v) { SetValue(Value(v)); }

int64_t Field::AsInteger() const {
  const Value& v = Raw();
  if (v.IsNull()) return 0;
  // Returned without passing through a double, which would lose digits above 2^53.
  if (v.IsInteger()) return v.AsInteger();
  const double d = AsFloat();
  // The limit lies just below 2^63 (about 9.223e18), so llround cannot overflow. Written as a
  // negated comparison, it refuses NaN too.
  if (!(std::fabs(d) <= 9.2e18)) throw NotValid(FormatNumber(d), "integer value", name_);
  return static_cast<int64_t>(std::llround(d));
}

void Field::SetAsInteger(int64_t v) { SetValue(Value(v)); }

bool Field::AsBoolean() const {
  Value v = GetValue();
  if (v.IsNull()) return false;
  return v.AsBoolean();
}

// Text fields receive the words that AsString shows for a boolean field, other fields the number 1
// or 0.
void Field::SetAsBoolean(bool v) {
  if (IsTextType(type_))
    SetValue(Value(v ? "True" : "False"));
  else
    SetValue(Value(int64_t{v ? 1 : 0}));
}

// Null gives 0. A Time field gives just the time of day, while the other types need a readable
// date and add the time if one follows a space.
DateTime Field::AsDateTime() const {
  Value v = GetValue();
  if (v.IsNull()) return 0;
  if (v.IsInteger() || v.IsReal()) return v.AsFloat();
  std::string s = v.AsString();
  int y, m, d, hh = 0, mm = 0, ss = 0;
  if (type_ == FieldType::Time) {
    std::sscanf(s.c_str(), "%d:%d:%d", &hh, &mm, &ss);
    return EncodeTime(hh, mm, ss);
  }
  if (!ParseDateText(s, y, m, d)) throw NotValid(s, "date", name_);
  DateTime dt = EncodeDate(y, m, d);
  size_t sp = s.find(' ');
  if (sp != std::string::npos) {
    std::sscanf(s.c_str() + sp + 1, "%d:%d:%d", &hh, &mm, &ss);
    dt += EncodeTime(hh, mm, ss);
  }
  return dt;
}

void Field::SetAsDateTime(DateTime v) { SetValue(Value(v)); }

// Masks such as ",0.00", "#,##0.00", "0", ",0": thousands separators when the mask has a
// ',', as many decimals as digits after the '.'.
std::string Field::FormatNumberText(const std::string& mask) const {
  // Only the part before the first ';' is used; without a ';' find returns npos and substr keeps
  // the whole mask.
  std::string m = mask.substr(0, mask.find(';'));
  bool thousands = m.find(',') != std::string::npos;
  int decimals = 0;
  size_t dot = m.find('.');
  if (dot != std::string::npos)
    for (size_t i = dot + 1; i < m.size() && (m[i] == '0' || m[i] == '#'); ++i) ++decimals;
  double v = AsFloat();
  // A large value (1e308 has 309 digits) must not be cut by a fixed buffer.
  std::string s(static_cast<size_t>(std::snprintf(nullptr, 0, "%.*f", decimals, std::fabs(v))), '\0');
  // The first snprintf call measured the text, this one writes it. The size is one more than the
  // string's length because snprintf also writes the terminating NUL.
  std::snprintf(s.data(), s.size() + 1, "%.*f", decimals, std::fabs(v));
  std::string ip = s.substr(0, s.find('.')), fp = s.find('.') == std::string::npos ? "" : s.substr(s.find('.'));
  // Separators go in from the right, so the positions still to come do not shift. With ",0.00",
  // -1234567.891 is formatted as "1234567.89"; commas at positions 4 and 1 give "1,234,567", and
  // the result is "-1,234,567.89".
  if (thousands)
    for (int i = static_cast<int>(ip.size()) - 3; i > 0; i -= 3) ip.insert(static_cast<size_t>(i), ",");
  // The sign depends on the rounded digits: -0.001 with two decimals shows as "0.00", not "-0.00".
  bool neg = v < 0 && s.find_first_not_of("0.,") != std::string::npos;
  return (neg ? "-" : "") + ip + fp;
}

// The text through OnGetText, else a number through its mask, else the value as text.
std::string Field::TextThrough(const std::string& mask, bool display) const {
  // A handler decides the text alone; even an empty result is returned as it is, without falling
  // back to the mask.
  if (OnGetText) {
    std::string t;
    OnGetText(const_cast<Field&>(*this), t, display);
    return t;
  }
  if (!mask.empty() && !IsTextType(type_) && !IsDateType(type_) && !IsNull()) return FormatNumberText(mask);
  return AsString();
}

std::string Field::DisplayText() const { return TextThrough(DisplayFormat, true); }
std::string Field::Text() const { return TextThrough(EditFormat, false); }

// The counterpart of Text: OnSetText, when set, has to store the value itself, since nothing is
// assigned here in that case.
void Field::SetText(const std::string& text) {
  if (OnSetText)
    OnSetText(*this, text);
  else
    SetAsString(text);
}

// ---------------------------------------------------------------- DataSet

DataSet::DataSet() = default;

DataSet::~DataSet() {
  // SetDataSet(nullptr) calls DetachSource, which erases from sources_, so the loop runs over a
  // copy.
  auto copy = sources_;
  for (DataSource* s : copy) s->SetDataSet(nullptr);
}

void DataSet::AttachSource(DataSource* ds) {
  if (std::find(sources_.begin(), sources_.end(), ds) == sources_.end()) sources_.push_back(ds);
}

void DataSet::DetachSource(DataSource* ds) {
  sources_.erase(std::remove(sources_.begin(), sources_.end(), ds), sources_.end());
}

// While controls are disabled no event gets through; only the fact that something happened is
// kept, and EnableControls turns it into one full update.
void DataSet::NotifySources(DataEvent event, Field* field) {
  if (disableCount_ > 0) {
    pendingChange_ = true;
    return;
  }
  // As in DataSource::Dispatch, a source may detach during the loop; the copy and the search allow
  // for that.
  auto copy = sources_;
  for (DataSource* s : copy)
    if (std::find(sources_.begin(), sources_.end(), s) != sources_.end()) s->Dispatch(event, field);
}

// The field's own handler runs first, so the sources already see whatever it changed in other
// fields.
void DataSet::FieldChanged(Field& f) {
  if (f.OnChange) f.OnChange(f);
  NotifySources(DataEvent::FieldChange, &f);
}

// The cursor methods call these hooks, which skip a handler that is not set. An exception from a
// handler is passed on, so a Before handler can stop an operation by throwing.
void DataSet::DoBeforeOpen() { if (BeforeOpen) BeforeOpen(*this); }
void DataSet::DoAfterOpen() { if (AfterOpen) AfterOpen(*this); }
void DataSet::DoBeforeClose() { if (BeforeClose) BeforeClose(*this); }
void DataSet::DoAfterClose() { if (AfterClose) AfterClose(*this); }
void DataSet::DoBeforeInsert() { if (BeforeInsert) BeforeInsert(*this); }
void DataSet::DoOnNewRecord() { if (OnNewRecord) OnNewRecord(*this); }
void DataSet::DoAfterInsert() { if (AfterInsert) AfterInsert(*this); }
void DataSet::DoBeforeEdit() { if (BeforeEdit) BeforeEdit(*this); }
void DataSet::DoAfterEdit() { if (AfterEdit) AfterEdit(*this); }
void DataSet::DoBeforeWrite() { if (BeforeWrite) BeforeWrite(*this); }
void DataSet::DoBeforePost() { if (BeforePost) BeforePost(*this); }
void DataSet::DoAfterPost() { if (AfterPost) AfterPost(*this); }
void DataSet::DoBeforeCancel() { if (BeforeCancel) BeforeCancel(*this); }
void DataSet::DoAfterCancel() { if (AfterCancel) AfterCancel(*this); }
void DataSet::DoBeforeDeleteWrite() { if (BeforeDeleteWrite) BeforeDeleteWrite(*this); }
void DataSet::DoBeforeDelete() { if (BeforeDelete) BeforeDelete(*this); }
void DataSet::DoAfterDelete() { if (AfterDelete) AfterDelete(*this); }
void DataSet::DoBeforeScroll() { if (BeforeScroll) BeforeScroll(*this); }
void DataSet::DoAfterScroll() { if (AfterScroll) AfterScroll(*this); }
void DataSet::DoOnCalcFields() { if (OnCalcFields) OnCalcFields(*this); }

// Sends StateChange on a real change only. Methods that assign state_ directly either send the
// event later, once the row is settled (Open, Close, Post, Delete), or switch state briefly and
// silently (CalcFields, Accept).
void DataSet::SetState(DataSetState s) {
  if (s == state_) return;
  state_ = s;
  NotifySources(DataEvent::StateChange, nullptr);
}

// Rebuilds the field list with the data fields first and the calculated ones after them, so that a
// field's index is also its place in a row's values.
void DataSet::ResetFields(const std::vector<FieldSpec>& specs) {
  // Field objects are kept across opens when their name stays, so that handlers and
  // pointers held by data modules stay valid.
  std::vector<std::unique_ptr<Field>> old = std::move(fields_);
  fields_.clear();
  auto take = [&](const FieldSpec& s, int index, bool calc) {
    for (auto& f : old) {
      // A field already taken over is null in the old list and is skipped, so a repeated name gets
      // a second object. The calculated flag must match because it is not reassigned below.
      if (f && SameName(f->FieldName(), s.name) && f->Calculated() == calc) {
        f->name_ = s.name;
        f->type_ = s.type;
        f->size_ = s.size;
        f->index_ = index;
        fields_.push_back(std::move(f));
        return;
      }
    }
    fields_.push_back(std::make_unique<Field>(*this, s.name, s.type, s.size, index, calc));
  };
  int i = 0;
  for (const auto& s : specs) take(s, i++, false);
  // This count is the border between stored and calculated values, used by CalcFields and Post.
  dataFields_ = static_cast<int>(specs.size());
  for (const auto& s : calcSpecs_) take(s, i++, true);
  // Fields left in the old list are destroyed on return, so pointers to a name that disappeared
  // end here.
  buffer_.values.assign(fields_.size(), Value());
}

void DataSet::AddCalcField(const std::string& name, FieldType type, int size) {
  // Index positions are fixed while the dataset is open; the new field appears at the next Open,
  // through ResetFields.
  if (Active()) throw EDatabaseError("Cannot add a field to an open dataset");
  calcSpecs_.push_back({name, type, size});
}

Field& DataSet::Fields(int i) const {
  if (i < 0 || i >= FieldCount()) throw EDatabaseError("Field index out of range");
  return *fields_[static_cast<size_t>(i)];
}

Field* DataSet::FindField(std::string_view name) const {
  for (const auto& f : fields_)
    if (SameName(f->FieldName(), name)) return f.get();
  return nullptr;
}

// For names that must exist. FindField returns null instead and suits optional fields.
Field& DataSet::FieldByName(std::string_view name) const {
  if (Field* f = FindField(name)) return *f;
  throw EDatabaseError((Name.empty() ? std::string() : Name + ": ") + "Field '" + std::string(name) +
                       "' not found");
}

std::vector<std::string> DataSet::FieldNames() const {
  std::vector<std::string> out;
  for (const auto& f : fields_) out.push_back(f->FieldName());
  return out;
}

// The first accepted row is loaded before any event goes out, so handlers and links find a
// complete row or a properly empty dataset. Opening an open dataset does nothing.
void DataSet::Open() {
  if (Active()) return;
  DoBeforeOpen();
  std::vector<FieldSpec> specs = InternalOpen();
  ResetFields(specs);
  state_ = DataSetState::Browse;
  afterLast_ = false;
  Row r;
  try {
    if (FirstAccepted(r)) {
      SetCurrent(r);
      recNo_ = 1;
    } else {
      SetEmpty();
    }
  } catch (...) {
    // Reading the first row failed, for example in a filter handler: the dataset is closed again
    // and no open event has been sent.
    state_ = DataSetState::Inactive;
    InternalClose();
    throw;
  }
  bof_ = true;
  // A dataset with a single row opens with eof_ false, so a loop that runs until the end visits
  // that row.
  eof_ = !hasRow_;
  NotifySources(DataEvent::StateChange, nullptr);
  NotifySources(DataEvent::DataSetChange, nullptr);
  DoAfterOpen();
  if (hasRow_) DoAfterScroll();
}

// A pending edit is discarded, not posted; a caller who wants it saved must post first.
void DataSet::Close() {
  if (!Active()) return;
  DoBeforeClose();
  if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) {
    buffer_ = original_;
    modified_ = false;
  }
  InternalClose();
  state_ = DataSetState::Inactive;
  hasRow_ = false;
  eof_ = bof_ = true;
  afterLast_ = false;
  recNo_ = 0;
  // The Field objects outlive the close. The buffer keeps its full width with null values, so
  // reading them still works.
  buffer_.values.assign(fields_.size(), Value());
  buffer_.id = 0;
  NotifySources(DataEvent::StateChange, nullptr);
  NotifySources(DataEvent::DataSetChange, nullptr);
  DoAfterClose();
}

void DataSet::SetCurrent(const Row& r) {
  Row copy = r;
  SetCurrent(std::move(copy));
}

// The swap hands the previous row's storage back to the caller, so a walk such as MoveBy can reuse
// it for the next fetch. The resize makes room for the calculated fields, which are then filled.
void DataSet::SetCurrent(Row&& r) {
  buffer_.id = r.id;
  buffer_.values.swap(r.values);
  buffer_.values.resize(fields_.size());
  hasRow_ = true;
  afterLast_ = false;
  CalcFields();
}

// An empty dataset is at the beginning and at the end at once, and its fields read as null.
void DataSet::SetEmpty() {
  buffer_.id = 0;
  buffer_.values.assign(fields_.size(), Value());
  hasRow_ = false;
  afterLast_ = false;
  eof_ = bof_ = true;
  recNo_ = 0;
}

void DataSet::CalcFields() {
  if (calcSpecs_.empty()) return;
  // Calculated values are cleared first, so one that the handler does not set cannot carry over
  // from the previous row.
  for (size_t i = static_cast<size_t>(dataFields_); i < buffer_.values.size(); ++i)
    buffer_.values[i] = Value();
  DataSetState saved = state_;
  // In this state SetValue accepts calculated fields and refuses data fields. The saved state
  // comes back even when the handler throws.
  state_ = DataSetState::CalcFields;
  try {
    DoOnCalcFields();
  } catch (...) {
    state_ = saved;
    throw;
  }
  state_ = saved;
}

// The candidate row is placed in the buffer so that the filter handler can read it through the
// usual fields. The current row is set aside and restored on both ways out. CalcFields is not run
// here, so a filter cannot rely on calculated fields.
bool DataSet::Accept(const Row& r) {
  if (!RecordFilterActive()) return true;
  Row saved = std::move(buffer_);
  DataSetState st = state_;
  buffer_ = r;
  buffer_.values.resize(fields_.size());
  state_ = DataSetState::Filter;
  bool accept = true;
  try {
    OnFilterRecord(*this, accept);
  } catch (...) {
    buffer_ = std::move(saved);
    state_ = st;
    throw;
  }
  buffer_ = std::move(saved);
  state_ = st;
  return accept;
}

// Reads the first row and, if the filter refuses it, walks on to the first one it accepts.
bool DataSet::FirstAccepted(Row& out) {
  if (!FetchFirst(out)) return false;
  if (Accept(out)) return true;
  Row from = out;
  return NextAccepted(from, out);
}

bool DataSet::LastAccepted(Row& out) {
  if (!FetchLast(out)) return false;
  if (Accept(out)) return true;
  Row from = out;
  return PriorAccepted(from, out);
}

bool DataSet::NextAccepted(const Row& from, Row& out) { return StepAccepted(from, out, true); }

bool DataSet::PriorAccepted(const Row& from, Row& out) { return StepAccepted(from, out, false); }

// Steps start from the row passed in, not from the cursor, and that row itself is not tested.
// After false, out may still hold a refused row, so callers use it only after true.
bool DataSet::StepAccepted(const Row& from, Row& out, bool forward) {
  Row cur = from;
  while (forward ? FetchNext(cur, out) : FetchPrior(cur, out)) {
    if (Accept(out)) return true;
    cur = out;
  }
  return false;
}

static void RequireActive(const DataSet& ds) {
  if (!ds.Active())
    throw EDatabaseError((ds.Name.empty() ? std::string("Dataset") : ds.Name) + ": cannot perform this operation on a closed dataset");
}

// Gives a pending edit its end before the cursor moves. Links are asked for their input first,
// because that can still set modified_; an edit without changes is cancelled instead of written.
void DataSet::CheckBrowseMode() {
  RequireActive(*this);
  if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) {
    NotifySources(DataEvent::UpdateData, nullptr);
    if (modified_)
      Post();
    else
      Cancel();
  }
}

// The frame shared by First and Last: settle the edit, BeforeScroll, move, tell the sources,
// AfterScroll. An exception from BeforeScroll leaves the row where it was.
void DataSet::Scroll(const std::function<void()>& f) {
  CheckBrowseMode();
  DoBeforeScroll();
  f();
  NotifySources(DataEvent::DataSetScroll, nullptr);
  DoAfterScroll();
}

void DataSet::Reposition() {
  RequireActive(*this);
  if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) CheckBrowseMode();
  // Cached rows belong to the old filter or order and must be dropped before the first row is
  // fetched.
  InvalidateCache();
  DoBeforeScroll();
  GoFirst();
  NotifySources(DataEvent::DataSetChange, nullptr);
  DoAfterScroll();
}

void DataSet::GoFirst() {
  Row r;
  afterLast_ = false;
  if (FirstAccepted(r)) {
    SetCurrent(r);
    recNo_ = 1;
    bof_ = true;
    // Stays false even if this is the only row; eof_ is set once a step forward fails.
    eof_ = false;
  } else {
    SetEmpty();
  }
}

void DataSet::First() {
  RequireActive(*this);
  Scroll([&] { GoFirst(); });
}

void DataSet::Last() {
  RequireActive(*this);
  Scroll([&] {
    Row r;
    afterLast_ = false;
    if (LastAccepted(r)) {
      SetCurrent(r);
      // Zero means that the row number is not known; RecNo works it out when asked.
      recNo_ = 0;
      eof_ = true;
      bof_ = false;
    } else {
      SetEmpty();
    }
  });
}

// Returns the signed number of rows actually moved. At row 3 of 5, MoveBy(4) reaches rows 4 and 5,
// fails on the next fetch, sets eof_, keeps row 5 current and returns 2.
int DataSet::MoveBy(int distance) {
  RequireActive(*this);
  int moved = 0;
  // Written out rather than through Scroll: this is the walk's hot path.
  CheckBrowseMode();
  DoBeforeScroll();
  Row r;
  while (distance > 0) {
    if (afterLast_ || !hasRow_ || !NextAccepted(buffer_, r)) {
      eof_ = true;
      break;
    }
    SetCurrent(std::move(r));
    bof_ = false;
    eof_ = false;
    // An unknown row number (0) stays unknown; a known one is kept in step without counting again.
    if (recNo_) ++recNo_;
    --distance;
    ++moved;
  }
  while (distance < 0) {
    // Beyond the last row there is no current row to step from, so the first step back lands on
    // the last accepted row and counts as one.
    if (afterLast_) {
      if (!LastAccepted(r)) {
        SetEmpty();
        break;
      }
      SetCurrent(std::move(r));
      recNo_ = 0;
    } else if (!hasRow_ || !PriorAccepted(buffer_, r)) {
      bof_ = true;
      break;
    } else {
      SetCurrent(std::move(r));
      if (recNo_ > 1) --recNo_;
    }
    eof_ = false;
    bof_ = false;
    ++distance;
    --moved;
  }
  if (!sources_.empty()) NotifySources(DataEvent::DataSetScroll, nullptr);
  DoAfterScroll();
  return moved;
}

void DataSet::Next() { MoveBy(1); }
void DataSet::Prior() { MoveBy(-1); }

bool DataSet::IsEmpty() {
  RequireActive(*this);
  if (state_ == DataSetState::Insert) return false;
  if (hasRow_) return false;
  // Past the end there is no current row although rows may exist, so one is looked for.
  if (!afterLast_) return true;
  Row r;
  return !FirstAccepted(r);
}

// Gives 0 when there is no row or a new one is being entered. The result is remembered in recNo_
// until a move makes it unknown.
int64_t DataSet::RecNo() {
  RequireActive(*this);
  if (!hasRow_ || state_ == DataSetState::Insert) return 0;
  if (recNo_ > 0) return recNo_;
  if (!RecordFilterActive()) {
    recNo_ = CountBefore(buffer_) + 1;
  } else {
    int64_t n = 1;
    // With a record filter only accepted rows count, so the walk goes back to the first one and
    // costs a fetch for each row passed.
    Row cur = buffer_, r;
    while (PriorAccepted(cur, r)) {
      ++n;
      cur = r;
    }
    recNo_ = n;
  }
  return recNo_;
}

int64_t DataSet::RecordCount() {
  RequireActive(*this);
  if (!RecordFilterActive()) return CountRows();
  // Each row has to go through the filter handler to be counted, so the cost grows with the whole
  // dataset.
  int64_t n = 0;
  Row r, cur;
  if (!FirstAccepted(r)) return 0;
  do {
    ++n;
    cur = r;
  } while (NextAccepted(cur, r));
  return n;
}

void DataSet::Refresh() {
  RequireActive(*this);
  CheckBrowseMode();
  if (BeforeRefresh) BeforeRefresh(*this);
  InvalidateCache();
  Row r;
  if (hasRow_) {
    // The same row is looked up by id first. If it is gone or no longer accepted, the next
    // accepted row takes its place, then the last one, and failing both the dataset becomes empty.
    if (FetchById(buffer_.id, r, false) && Accept(r)) {
      SetCurrent(r);
    } else if (NextAccepted(buffer_, r)) {
      SetCurrent(r);
      recNo_ = 0;
    } else if (LastAccepted(r)) {
      SetCurrent(r);
      recNo_ = 0;
    } else {
      SetEmpty();
    }
  } else if (!afterLast_) {
    // The dataset was empty before; rows added since then come into view here.
    GoFirst();
  }
  NotifySources(DataEvent::DataSetChange, nullptr);
  if (AfterRefresh) AfterRefresh(*this);
}

void DataSet::Edit() {
  RequireActive(*this);
  if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) return;
  // With no row to edit, Edit starts a new record instead.
  if (!hasRow_) {
    Insert();
    return;
  }
  if (!CanModify()) throw EDatabaseError((Name.empty() ? std::string("Dataset") : Name) + ": cannot modify a read-only dataset");
  DoBeforeEdit();
  // Edit starts from the stored row as it is now (another cursor may have changed it).
  Row fresh;
  if (FetchById(buffer_.id, fresh, true)) SetCurrent(fresh);
  // Saved after the fresh read, so Cancel restores the stored row and InternalPost gets the values
  // the edit really started from.
  original_ = buffer_;
  modified_ = false;
  SetState(DataSetState::Edit);
  NotifySources(DataEvent::RecordChange, nullptr);
  DoAfterEdit();
}

// A pending edit is posted or cancelled first. The row left behind stays in original_, so Cancel
// can return to it.
void DataSet::Insert() {
  RequireActive(*this);
  CheckBrowseMode();
  if (!CanModify()) throw EDatabaseError((Name.empty() ? std::string("Dataset") : Name) + ": cannot modify a read-only dataset");
  DoBeforeInsert();
  DoBeforeScroll();
  original_ = buffer_;
  wasHasRow_ = hasRow_;
  bool wasAfterLast = afterLast_, wasEof = eof_, wasBof = bof_;
  buffer_.id = 0;
  buffer_.values.assign(fields_.size(), Value());
  // The state changes before OnNewRecord, because SetValue lets the handler fill in default values
  // only in this state.
  SetState(DataSetState::Insert);
  try {
    DoOnNewRecord();
  } catch (...) {
    // A failing handler must leave no half-made record: row, position flags and state go back to
    // what they were, and the sources are told to read again.
    buffer_ = original_;
    hasRow_ = wasHasRow_;
    afterLast_ = wasAfterLast;
    eof_ = wasEof;
    bof_ = wasBof;
    SetState(DataSetState::Browse);
    NotifySources(DataEvent::DataSetChange, nullptr);
    throw;
  }
  // Defaults set by OnNewRecord do not count as changes, so moving away from an untouched new
  // record cancels it instead of writing it.
  modified_ = false;
  CalcFields();
  NotifySources(DataEvent::DataSetChange, nullptr);
  DoAfterInsert();
  DoAfterScroll();
}

// The same as Insert: InternalPost is given no position, so there is nothing to tell the two
// apart.
void DataSet::Append() { Insert(); }

// BeforeWrite runs before the transaction begins, BeforePost inside it, so whatever BeforePost
// writes in that transaction is rolled back if the post fails.
void DataSet::Post() {
  RequireActive(*this);
  if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
    throw EDatabaseError((Name.empty() ? std::string("Dataset") : Name) + ": not in edit or insert mode");
  NotifySources(DataEvent::UpdateData, nullptr);
  DoBeforeWrite();
  // A handler cancelled the change: nothing to write.
  if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) return;
  const bool inserting = state_ == DataSetState::Insert;
  BeginWrite();
  Row written;
  try {
    DoBeforePost();
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) {
      // A handler cancelled the change: nothing to write.
      RollbackWrite();
      return;
    }
    written = buffer_;
    // Calculated values are not stored, so they are cut off the row to be written.
    written.values.resize(static_cast<size_t>(dataFields_));
    try {
      // The row is looked up afterwards by written.id. For an insert the buffer's id is 0, so
      // written must carry the new row's id when this returns.
      InternalPost(inserting, original_, written);
    } catch (const std::exception& e) {
      if (OnPostError) OnPostError(*this, e);
      throw;
    }
    CommitWrite();
  } catch (...) {
    // State, buffer and original_ are left alone, so the user can correct the record and post
    // again, or cancel.
    RollbackWrite();
    throw;
  }
  Row original = original_;
  // Set directly rather than through SetState, so that the sources hear of it only once the row
  // below is in place.
  state_ = DataSetState::Browse;
  modified_ = false;
  AfterWriteReposition(inserting ? written : original, written, false);
  NotifySources(DataEvent::StateChange, nullptr);
  NotifySources(DataEvent::DataSetChange, nullptr);
  DoAfterPost();
}

// Chooses the current row after a write: the written row if it still exists and is accepted, else
// the next accepted row after the original, else the last one, else none. Of rows A, B and C,
// deleting B lands on C.
void DataSet::AfterWriteReposition(const Row& original, const Row& written, bool deleted) {
  InvalidateCache();
  Row r;
  recNo_ = 0;
  eof_ = bof_ = false;
  if (!deleted && FetchById(written.id, r, false) && Accept(r)) {
    SetCurrent(r);
    return;
  }
  if (NextAccepted(original, r)) {
    SetCurrent(r);
    return;
  }
  if (LastAccepted(r)) {
    SetCurrent(r);
    // Deleting the last row leaves the one before it current but reports the end, so a loop that
    // deletes until the end stops there.
    eof_ = deleted;
    return;
  }
  SetEmpty();
}

// Outside an edit this does nothing, so handlers may call it freely.
void DataSet::Cancel() {
  RequireActive(*this);
  if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) return;
  DoBeforeCancel();
  bool inserting = state_ == DataSetState::Insert;
  buffer_ = original_;
  // A new record may have been started on an empty dataset, in which case there is no row to go
  // back to.
  if (inserting) hasRow_ = wasHasRow_;
  modified_ = false;
  SetState(DataSetState::Browse);
  if (hasRow_) CalcFields();
  NotifySources(DataEvent::DataSetChange, nullptr);
  DoAfterCancel();
}

void DataSet::Delete() {
  RequireActive(*this);
  // The new record was never written, so dropping it is all there is to do.
  if (state_ == DataSetState::Insert) {
    Cancel();
    return;
  }
  if (!hasRow_) throw EDatabaseError((Name.empty() ? std::string("Dataset") : Name) + ": cannot perform this operation on an empty dataset");
  if (!CanModify()) throw EDatabaseError((Name.empty() ? std::string("Dataset") : Name) + ": cannot modify a read-only dataset");
  DoBeforeDeleteWrite();
  // During an edit the buffer holds unsaved changes; the row to delete is the one the edit started
  // from.
  Row row = state_ == DataSetState::Edit ? original_ : buffer_;
  BeginWrite();
  try {
    // BeforeDelete runs inside the transaction, so an exception from it rolls back and the row
    // stays.
    DoBeforeDelete();
    DoBeforeScroll();
    InternalDelete(row);
    CommitWrite();
  } catch (...) {
    RollbackWrite();
    throw;
  }
  state_ = DataSetState::Browse;
  modified_ = false;
  AfterWriteReposition(row, row, true);
  NotifySources(DataEvent::StateChange, nullptr);
  NotifySources(DataEvent::DataSetChange, nullptr);
  DoAfterDelete();
  DoAfterScroll();
}

void DataSet::SetFilter(const std::string& text) {
  if (text == filter_) return;
  // The cursor goes back to the first row only if the filter is switched on; otherwise the text is
  // just kept for later.
  ChangeFilter(text, filtered_, filtered_);
}

void DataSet::SetFiltered(bool on) {
  if (on == filtered_) return;
  ChangeFilter(filter_, on, true);
}

// A filter the dataset cannot apply (bad syntax, too deep, an unknown field) is refused as a
// whole: text and flag go back to what they were and the current row stays current.
void DataSet::ChangeFilter(const std::string& text, bool on, bool reposition) {
  const std::string oldText = filter_;
  const bool oldOn = filtered_;
  filter_ = text;
  filtered_ = on;
  try {
    FilterChanged();
    if (Active() && reposition) Reposition();
  } catch (...) {
    filter_ = oldText;
    filtered_ = oldOn;
    // Called again so that whatever was derived from the refused text is rebuilt from the old one.
    FilterChanged();
    throw;
  }
}

// Returns 0 on a match. Dates are compared as text as well, in the form DateText writes.
static int CompareForMatch(const Value& a, const Value& b, FieldType t, LocateOptions o) {
  if (IsTextType(t) || IsDateType(t)) {
    std::string x = a.AsString(), y = b.AsString();
    while (!y.empty() && y.back() == ' ') y.pop_back();
    // A partial key needs to match only the beginning: stored "ABCDE" is cut to "AB" for the key
    // "AB" and then compares equal.
    if (o.partialKey && x.size() >= y.size()) x = x.substr(0, y.size());
    return CompareBig5(x, y, o.caseInsensitive);
  }
  if (a.IsNull() || b.IsNull() || (b.IsText() && b.Text().find_first_not_of(' ') == std::string::npos))
    return (a.IsNull() == (b.IsNull() || b.AsString().empty())) ? 0 : 1;
  double x = a.AsFloat(), y = b.AsFloat();
  return x < y ? -1 : (x > y ? 1 : 0);
}

// Reads through the accepted rows from the first one and stops at the first match, so the cost
// grows with the distance. The cursor does not move, and out is set only on a match.
bool DataSet::FindMatch(const std::vector<int>& fields, const std::vector<Value>& values,
                        LocateOptions options, Row& out) {
  Row r, cur;
  if (!FirstAccepted(r)) return false;
  for (;;) {
    bool ok = true;
    for (size_t i = 0; i < fields.size() && ok; ++i) {
      const Field& f = *fields_[static_cast<size_t>(fields[i])];
      ok = CompareForMatch(r.values[static_cast<size_t>(fields[i])], values[i], f.DataType(), options) == 0;
    }
    if (ok) {
      out = r;
      return true;
    }
    cur = r;
    if (!NextAccepted(cur, r)) return false;
  }
}

// Turns a field list into indexes. The counts must agree because FindMatch pairs fields and values
// by position; an unknown name raises in FieldByName.
static std::vector<int> MatchFields(const DataSet& ds, const std::string& names, size_t nvalues) {
  std::vector<int> idx;
  for (const auto& n : SplitFieldList(names)) idx.push_back(ds.FieldByName(n).Index());
  if (idx.size() != nvalues) throw EDatabaseError("Locate: " + std::to_string(idx.size()) + " fields, " + std::to_string(nvalues) + " values");
  return idx;
}

bool DataSet::Locate(const std::string& fields, const std::vector<Value>& values, LocateOptions options) {
  RequireActive(*this);
  // A pending edit is settled before the search, so that also happens when nothing is found. In
  // that case the current row stays and no scroll event is sent.
  CheckBrowseMode();
  std::vector<int> idx = MatchFields(*this, fields, values.size());
  Row r;
  if (!FindMatch(idx, values, options, r)) return false;
  ScrollToFound(r);
  return true;
}

void DataSet::ScrollToFound(const Row& r) {
  DoBeforeScroll();
  SetCurrent(r);
  recNo_ = 0;
  // Cleared even if the row found happens to be the first or last one; the next failed step sets
  // the flag.
  eof_ = bof_ = false;
  NotifySources(DataEvent::DataSetScroll, nullptr);
  DoAfterScroll();
}

// Unlike Locate it leaves the cursor and a pending edit alone and sends no scroll events. Without
// a match the result is null.
Value DataSet::Lookup(const std::string& keyFields, const std::vector<Value>& values,
                      const std::string& resultField) {
  RequireActive(*this);
  std::vector<int> idx = MatchFields(*this, keyFields, values.size());
  Row r;
  if (!FindMatch(idx, values, {}, r)) return Value();
  const Field& f = FieldByName(resultField);
  Value v = r.values[static_cast<size_t>(f.Index())];
  // Empty text is returned as null, as Field::Raw does, so both ways of reading a field agree.
  if (IsTextType(f.DataType()) && v.IsText() && v.Text().empty()) return Value();
  return v;
}

Bookmark DataSet::GetBookmark() const {
  Bookmark b;
  // A bookmark taken without a current row is marked invalid, and GotoBookmark then raises instead
  // of looking for its id.
  b.valid = hasRow_;
  b.id = buffer_.id;
  b.values = buffer_.values;
  return b;
}

// Costs a lookup by id. A closed dataset gives false rather than an error, and Accept is not
// asked.
bool DataSet::BookmarkValid(const Bookmark& b) {
  if (!b.valid || !Active()) return false;
  Row r;
  return FetchById(b.id, r, false);
}

void DataSet::GotoBookmark(const Bookmark& b) {
  RequireActive(*this);
  CheckBrowseMode();
  Row r;
  // The row is fetched before BeforeScroll runs, so a bookmark whose row is gone raises while the
  // cursor is still untouched.
  if (!b.valid || !FetchById(b.id, r, false)) throw EDatabaseError("Record not found");
  DoBeforeScroll();
  SetCurrent(r);
  recNo_ = 0;
  eof_ = bof_ = false;
  NotifySources(DataEvent::DataSetScroll, nullptr);
  DoAfterScroll();
}

// Reads from the first row and passes over offset rows, so far offsets cost more. The offset
// counts from 0; out must start empty and count be positive, because the size of out decides when
// to stop.
void DataSet::FetchSlice(int64_t offset, int count, std::vector<Row>& out) {
  Row r, cur;
  if (!FetchFirst(r)) return;
  for (int64_t i = 0;; ++i) {
    if (i >= offset) {
      out.push_back(r);
      if (static_cast<int>(out.size()) >= count) return;
    }
    cur = r;
    if (!FetchNext(cur, r)) return;
  }
}

// Returns rows for display without moving the cursor. Here first counts from 1, and fewer rows
// than asked for come back near the end.
std::vector<Row> DataSet::PeekRows(int64_t first, int count) {
  RequireActive(*this);
  std::vector<Row> out;
  if (first < 1 || count <= 0) return out;
  if (!RecordFilterActive()) {
    FetchSlice(first - 1, count, out);
  } else {
    Row r, cur;
    int64_t n = 0;
    if (FirstAccepted(r)) {
      do {
        // With first 3 and count 2, rows 1 and 2 are only counted, rows 3 and 4 are kept, and the
        // size check then ends the walk before another fetch.
        if (++n >= first) out.push_back(r);
        cur = r;
      } while (static_cast<int>(out.size()) < count && NextAccepted(cur, r));
    }
  }
  // Fetched rows may lack the calculated fields; each row is brought to full width so that field
  // indexes fit.
  for (auto& r : out) r.values.resize(fields_.size());
  if (!calcSpecs_.empty())
    for (auto& r : out)
      WithRow(r, [&] {
        CalcFields();
        // The handler wrote its results into the buffer, so they are copied back before WithRow
        // restores the current row.
        r = buffer_;
      });
  return out;
}

// Runs f with another row in the buffer and restores the current one even if f throws. Changes f
// makes to the buffer are lost unless it copies them out.
void DataSet::WithRow(const Row& r, const std::function<void()>& f) {
  Row saved = std::move(buffer_);
  buffer_ = r;
  buffer_.values.resize(fields_.size());
  try {
    f();
  } catch (...) {
    buffer_ = std::move(saved);
    throw;
  }
  buffer_ = std::move(saved);
}

// Calls nest: each one needs its own EnableControls before events flow again.
void DataSet::DisableControls() { ++disableCount_; }

void DataSet::EnableControls() {
  // A surplus call is ignored, so the count cannot go below zero.
  if (disableCount_ == 0) return;
  if (--disableCount_ == 0 && pendingChange_) {
    // Cleared before notifying, so a handler that disables controls again starts with a fresh
    // record of changes.
    pendingChange_ = false;
    NotifySources(DataEvent::StateChange, nullptr);
    NotifySources(DataEvent::DataSetChange, nullptr);
  }
}

}  // namespace db
