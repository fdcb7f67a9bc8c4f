// Payable notes by month: the notes the notes page lists for a month (issued, due in it, not
// voided, cashed ones counted, narrowed by whatever else the user left on that page), summed
// per paying bank account (付款行帳號) and due day. No window: the bank-account page writes
// the sums into the work table TktMon.DB and the accounts' 應付票月計.
//
// Cost: one walk of the listed notes.
#pragma once

#include <string>
#include <vector>

namespace db {
class DataSet;
}

struct TTktDay {
  std::string AccNo, Day;  // 付款行帳號 (as the note has it, blank included), 到期日
  double Sum = 0;
};

// The listed notes' sums, in 付款行帳號, 到期日 order; the cursor ends on the first note.
std::vector<TTktDay> IoPayableNotesByDay(db::DataSet& listed);
