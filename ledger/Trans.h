// The general-ledger window: one large window whose pages hold vouchers, journal, trial
// balance, statements, ledgers, chart of accounts and the maintenance pages. Created once at
// start-up (TransForm) and shown modally by the start window's 會計 button.
#pragma once

#include <QDialog>

class QLabel;
class QTabWidget;

// TransFormReady (the ledger data module's) is set when this window has been created.
extern bool TransFormReady;

class TTransForm : public QDialog {
  Q_OBJECT
 public:
  // The program file's version, shown by VerLb; the start window compares it with the
  // version recorded by the last structure check.
  static constexpr const char* kFileVersion = "0.1.0.0";

  explicit TTransForm(QWidget* parent = nullptr);
  ~TTransForm() override;

  QTabWidget* Pgc;       // main pages
  QTabWidget* ChkrPgc;   // in ChkrTs
  QTabWidget* SumPgc;    // in SumTs
  QTabWidget* WkPgc;     // in WkTs
  QLabel* VerLb;

  // The page of any of the window's page controls by name; null when unknown.
  QWidget* Page(const char* name) const;
};

extern TTransForm* TransForm;
