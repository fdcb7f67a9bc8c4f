// The backup and maintenance window: archives of the data folder, the structure tools and
// the company-number change. Created once at start-up (AbackForm); only the start window
// shows it, modally, after setting RunMode: "Exit" opens the backup page, "Maintain" the
// maintenance page (its structure-check button red while the version gate is raised), any
// other value the rebuild page.
#pragma once

#include <QDialog>
#include <QString>

#include <string>

class QPushButton;
class QTabWidget;

class TAbackForm : public QDialog {
  Q_OBJECT
  // The start window sets the mode through this property.
  Q_PROPERTY(QString RunMode READ RunModeText WRITE SetRunModeText)

 public:
  explicit TAbackForm(QWidget* parent = nullptr);
  ~TAbackForm() override;

  std::string RunMode;

  QTabWidget* Pgc;
  QPushButton* ChkDataStruBn;  // "檢查 資料結構" on WkTs

  QWidget* Page(const char* name) const;

  QString RunModeText() const { return QString::fromStdString(RunMode); }
  void SetRunModeText(const QString& mode) { RunMode = mode.toStdString(); }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();
};

extern TAbackForm* AbackForm;
