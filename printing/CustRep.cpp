/*
 * Supplies the shared master list form with its titles, a customer query ordered by CustNo and
 * five caption and field pairs.
 */
#include "printing/CustRep.h"

printing::TCustRepForm* CustRepForm = nullptr;

namespace printing {

TCustRepForm::TCustRepForm()
    : TMasterListForm({"客戶清單",
                       " select * from Cust  order by CustNo ",
                       "  客戶清單",
                       {{{"客戶編號", "CustNo"}, {"客戶", "Cust"}, {"客戶全銜", "FullName"}, {"電話", "Tel"}, {"地址", "Adrs"}}}}) {}

}  // namespace printing
