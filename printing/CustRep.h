// The customer list.
#pragma once

#include "printing/MasterListRep.h"

namespace printing {

class TCustRepForm : public TMasterListForm {
 public:
  TCustRepForm();
  bool PrintCustomerList() { return PrintList(); }
};

}  // namespace printing

// Declared outside the namespace; it starts null, so check it before use.
extern printing::TCustRepForm* CustRepForm;
