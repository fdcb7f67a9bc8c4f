// The vendor list.
#pragma once

#include "printing/MasterListRep.h"

namespace printing {

// PrintVendorList just forwards to the base's PrintList; the constructor supplies what differs.
class TFirmRepForm : public TMasterListForm {
 public:
  TFirmRepForm();
  bool PrintVendorList() { return PrintList(); }
};

}  // namespace printing

extern printing::TFirmRepForm* FirmRepForm;
