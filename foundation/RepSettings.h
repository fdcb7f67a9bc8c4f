// Print settings of the ledger window that the print forms read. The ledger window's
// settings loader sets them from Quillon.ini when the window is created; the initial values
// are the defaults a first run uses.
#pragma once

#include <string>

#include "foundation/Util_Fun.h"
#include "platform/report/PageModel.h"

// A settings font as the report layer draws it (name, size, style and colour).
report::FontSpec ReportFontOf(const FontSpec& font);

// Voucher print fonts; the voucher forms read them.
extern FontSpec AcRepFont;       // [AcRep] Font, "Arial,11,0000,clBlack"
extern FontSpec AcRepTitleFont;  // [AcRep] Font_Title, "Arial,14,0000,clBlack"
// Ledger print fonts; the ledger form reads them.
extern FontSpec DetailRepFont;       // [DetailRep] Font, "新細明體,9,0000,clBlack"
extern FontSpec DetailRepTitleFont;  // [DetailRep] Font_Title, "新細明體,16,0000,clBlack"

// Voucher lines per page: the integer value of 行數 on the settings page (9 when no number).
extern int AcRepLinesPerPage;
// The voucher number is printed at the positions below ([AcRep], read only).
extern bool AcRepPieceNoCoordinate;
extern double PieceNoTLbLeft, PieceNoTLbTop, PieceNoTLbWidth;  // its caption, mm
extern double PieceNoLbLeft, PieceNoLbTop, PieceNoLbWidth;     // its value, mm

// Page footers of the ledger, journal and balance prints ([..Rep] NeedFoot, read only).
extern bool DetailRepNeedFoot;
extern bool DailyRepNeedFoot;
extern bool RmnyRepNeedFoot;

// Left offset of the mailing-label columns ([Init] FlowNo_Label_Left, read only).
extern int FlowNoLabelLeft;
// Width of the account codes ([Init] AcNo_Length).
extern int AcNoLength;
// Receipt layout ([Init] ReceiptTp, read only): "qzvn" selects the narrow receipt form.
extern std::string ReceiptTp;
// Voucher print layout "A", "B" or "C" ([Init] RepTp_Trans, read only).
extern std::string RepTp_Trans;
// Index of the receipt paper choice (with ReceiptPaperName of PaperSet).
extern int ReceiptPaperIdx;
