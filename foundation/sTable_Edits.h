// The edits, combo box and record navigator every window is built from.
//
// TsEdit and TsDbEdit move the focus on Enter or Down to NextEdit and on Up to PrioEdit
// (after the ordinary key handling; unset or the edit itself means none). TsDbEdit shows one
// field of its data source's current row and writes what is typed back into it (on Enter,
// on leaving the edit, and before a post); typing stops at an A field's Big5 size. TsQryEdit searches its table on Enter: the
// nearest key (QryEd_Find) or the rows whose field contains the text (QryEd_Qry).
// TsDbNavigator's ten buttons move, edit, post, cancel and refresh its data source's dataset.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

#include <array>
#include <string>
#include <vector>

#include "foundation/sTable_FieldLink.h"
#include "platform/db/DataSet.h"

namespace db {
class Table;
}
class QPushButton;

enum TsEdit_Mode { sEdit_None };
enum TsQryEdit_Mode { QryEd_Find, QryEd_Qry };

class TsEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TsEdit(QWidget* parent = nullptr);
  QWidget* NextEdit = nullptr;
  QWidget* PrioEdit = nullptr;
  TsEdit_Mode Mode = sEdit_None;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// Stops typing into e at the field's Big5 size when what is typed is stored as typed: an A
// field without OnSetText. For any other field, or none, the limit is taken off. TsDbEdit
// and the grid's cell editors use it, so typed text never meets the storage's cut.
void LimitInputToField(QLineEdit& e, const db::Field* f);

class TsDbEdit : public QLineEdit, public TsFieldLink {
  Q_OBJECT
 public:
  explicit TsDbEdit(QWidget* parent = nullptr);
  ~TsDbEdit() override;

  QWidget* NextEdit = nullptr;
  QWidget* PrioEdit = nullptr;

  db::DataSource* DataSource() const { return GetDataSource(); }
  bool ReadOnlyField = false;  // the edit never writes, whatever the dataset allows
  bool ModifiedText() const { return modified_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void ShowField() override;
  void WriteField(db::Field& f) override;

 private:
  void Edited();
  bool CanWrite() const;
};

class TsQryEdit : public TsEdit {
  Q_OBJECT
 public:
  explicit TsQryEdit(QWidget* parent = nullptr);
  db::Table* DataSet = nullptr;
  std::string QryFieldName;
  TsQryEdit_Mode QryMode = QryEd_Qry;

  // What Enter does: open the table, then find or filter on the typed text.
  void Search();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

class TsComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit TsComboBox(QWidget* parent = nullptr);
  // Parallel to the items: item i shows a caption, key i holds what the window uses for it.
  std::vector<std::string> Keys;
  std::string Key(int i) const;
  std::string CurrentKey() const { return Key(currentIndex()); }
};

class TsDbNavigator : public QWidget, public db::DataLink {
  Q_OBJECT
 public:
  enum Button { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh };
  static constexpr int kButtons = 10;

  explicit TsDbNavigator(QWidget* parent = nullptr);
  ~TsDbNavigator() override;

  void SetDataSource(db::DataSource* ds);
  db::DataSource* DataSource() const { return GetDataSource(); }

  // Captions: setting them assigns the list, runs InitChairs and repaints.
  const std::vector<std::string>& Captions() const { return captions_; }
  void SetCaptions(const std::vector<std::string>& captions);
  // Splits the text (at most 255 Big5 bytes, cut between characters) at "," and sets the
  // captions in order, at most ten.
  void SetButtonCaptions(const std::string& commaText);
  // Copies the Captions lines onto the buttons in order, stopping at the end or after ten.
  void InitChairs();
  QPushButton* ButtonAt(Button b) const { return buttons_[b]; }
  // Asks before deleting (through the dialog service).
  bool ConfirmDelete = true;

  void BtnClick(Button b);
  void Notify(db::DataEvent event, db::Field* field) override;

 private:
  void UpdateButtons();
  std::array<QPushButton*, kButtons> buttons_{};
  std::vector<std::string> captions_;
};
