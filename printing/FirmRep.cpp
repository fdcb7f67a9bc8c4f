/*
 * Supplies the shared master list form with a title, a query sorted by FirmNo and five caption and
 * field pairs.
 */
#include "printing/FirmRep.h"

printing::TFirmRepForm* FirmRepForm = nullptr;

namespace printing {

TFirmRepForm::TFirmRepForm()
    : TMasterListForm({"廠商清單",
                       " select * from Firm  order by FirmNo ",
                       "  廠商清單",
                       {{{"廠商編號", "FirmNo"}, {"廠商", "Firm"}, {"廠商全銜", "FullName"}, {"電話", "Tel"}, {"地址", "Adrs"}}}}) {}

}  // namespace printing
