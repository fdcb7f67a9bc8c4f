// The cashier window: receipt, payment and transfer vouchers, journal, notes, tax invoices,
// bank accounts, vendors, customers, the roster and the balances. Created once at start-up
// (IoForm) and shown modally by the start window's 出納 button.
#pragma once

#include <QDialog>

class QTabWidget;

// Set first thing when the cashier window is created; the cashier data module's header
// data-change handler does nothing until then.
extern bool IoFormReady;

class TIoForm : public QDialog {
  Q_OBJECT
 public:
  explicit TIoForm(QWidget* parent = nullptr);
  ~TIoForm() override;

  QTabWidget* Pgc;     // main pages
  QTabWidget* ManPgc;  // in ManTs

  // The page of any of the window's page controls by name; null when unknown.
  QWidget* Page(const char* name) const;
};

extern TIoForm* IoForm;
