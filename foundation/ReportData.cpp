// Adapter from the storage layer's datasets to the report layer's data source.
#include "foundation/ReportData.h"

#include "platform/db/Db.h"

DbReportSource::DbReportSource(db::DataSet& ds) : ds_(ds) {}

DbReportSource::~DbReportSource() {
  // An exception leaving a destructor would end the program, so a failed restore stops here.
  try {
    Unlink();
  } catch (...) {
    // A table that cannot reopen on its old link is left closed rather than linked to a
    // source that no longer exists.
  }
}

bool DbReportSource::HasRow() const { return ds_.Active() && !ds_.IsEmpty(); }

void DbReportSource::First() {
  if (ds_.Active()) ds_.First();
}

void DbReportSource::Next() {
  if (ds_.Active()) ds_.Next();
}

void DbReportSource::Prior() {
  if (ds_.Active()) ds_.Prior();
}

bool DbReportSource::Eof() const { return !ds_.Active() || ds_.Eof(); }

std::string DbReportSource::FieldText(const std::string& field) const {
  // The lookup comes before the row test so that an unknown field name is reported even when there
  // is no row.
  db::Field& f = ds_.FieldByName(field);
  return HasRow() ? f.DisplayText() : std::string();
}

double DbReportSource::FieldValue(const std::string& field) const {
  db::Field& f = ds_.FieldByName(field);
  return HasRow() ? f.AsFloat() : 0.0;
}

// Rebuilds a field list with ";" between the names, so that two lists can be compared as text. The
// order of the names still counts.
static std::string JoinedFields(const std::string& fields) {
  std::string out;
  for (const auto& f : report::SplitFieldList(fields)) out += (out.empty() ? "" : ";") + f;
  return out;
}

bool DbReportSource::LinkToMaster(const report::DataSource* master, const std::string& masterFields,
                                  const std::string& detailFields) {
  auto* table = dynamic_cast<db::Table*>(&ds_);
  auto* m = dynamic_cast<const DbReportSource*>(master);
  const std::string fields = JoinedFields(masterFields);
  if (!table || !m || m == this || fields.empty() || fields != JoinedFields(detailFields)) return false;
  db::DataSource* current = table->MasterSource();
  // With this link already in place nothing is changed; if the form made it, link_ stays empty and
  // Unlink leaves it alone.
  if (current && current->GetDataSet() == &m->ds_ && JoinedFields(table->MasterFields()) == fields) return true;
  // Only the first link saves the previous state; on a later one the table already points to our
  // own link.
  if (!link_) {
    prevMaster_ = current;
    prevFields_ = table->MasterFields();
  }
  auto link = std::make_unique<db::DataSource>(&m->ds_);
  const bool wasActive = table->Active();
  table->SetMasterFields("");  // never pair the new master with the old link's fields
  table->SetMasterSource(link.get());
  table->SetMasterFields(fields);
  // The old link is freed only now that the table uses the new one.
  link_ = std::move(link);
  if (!wasActive) table->Open();
  return true;
}

void DbReportSource::Unlink() {
  if (!link_) return;
  auto* table = dynamic_cast<db::Table*>(&ds_);
  if (table) {
    table->SetMasterFields("");
    table->SetMasterSource(prevMaster_);
    table->SetMasterFields(prevFields_);
  }
  // Freed last, because the table refers to it until its previous master is back.
  link_.reset();
}
