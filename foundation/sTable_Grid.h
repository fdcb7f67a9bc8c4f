// The data grid every window shows its tables in: TsDbGrid, a QTableView over TsDbGridModel,
// which follows a dataset through its data source (cursor, state, field changes).
//
// The grid adds the program's keyboard habits: Enter moves along the row of a row being
// edited (wrapping from the last column to the first), Down on the last row starts a new row
// (Up leaves a new row nobody typed into), Shift+Enter finishes a row and moves
// on (ShiftEnterAction), Ctrl+F6 … Ctrl+F12 change row height, titles, fonts and colours and
// mark the layout for reset; the settings store saves and restores the columns (Tag,
// KeptRowHeight, GridFont, Columns).
//
// Columns carry their properties in the settings' own forms (font as FontSpec, colours as
// colour numbers) so that a layout reads back unchanged. A check-box column stores its
// ValueChecked / ValueUnchecked text in the field; Space or a click toggles it.
//
// The model keeps a snapshot of the rows (display and stored texts of every field) taken by
// walking the dataset with its scroll handlers suspended; it re-reads when the dataset is
// opened, refreshed, re-ranged or a row is posted, cancelled or deleted, and only the current
// row while a row is edited. Cost of a re-read: linear in the rows the dataset holds (its
// range and filter).
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/MyRegistry.h"
#include "foundation/Util_Fun.h"
#include "platform/db/DataSet.h"

enum TsDbGrid_ShiftEnter { sDg_None, sDg_Post, sDg_Next, sDg_NextInsert, sDg_PickClose };

enum class TsAlignment { Left, Right, Center };

// Colour numbers used as defaults (0x00BBGGRR and the system colours).
constexpr int kClWindow = static_cast<int>(0x80000005);
constexpr int kClBtnFace = static_cast<int>(0x8000000F);
constexpr int kClBlack = 0x000000;
constexpr int kClBlue = 0xFF0000;
constexpr int kClGreen = 0x008000;
constexpr int kClRed = 0x0000FF;

struct TsDbColumn {
  std::string FieldName;
  int Width = 64;              // pixels
  std::string TitleCaption;    // shown as it is (may be empty)
  bool ReadOnly = false;
  FontSpec Font;               // cell font (its colour is the text colour)
  FontSpec TitleFont;
  int Color = kClWindow;       // cell background
  int TitleColor = kClBtnFace;
  bool Visible = true;
  TsAlignment Alignment = TsAlignment::Left;
  TsAlignment TitleAlignment = TsAlignment::Left;
  std::string ImeMode = "imDontCare";
  std::string ImeName;
  // Check-box column: the field holds ValueChecked when ticked, ValueUnchecked otherwise.
  bool CheckBox = false;
  std::string ValueChecked = "V";
  std::string ValueUnchecked;
};

// What a cell-attribute handler may change before the cell is drawn.
struct TsCellCanvas {
  QFont Font;
  QColor FontColor;
  QColor Brush;
};

struct TsCellState {
  int Row = 0;             // model row (0-based)
  int Col = 0;             // column index in Columns()
  bool Selected = false;   // the current cell or a selected row
  bool Focused = false;    // the grid has the focus
  bool CurrentRow = false; // the dataset's current row
};

class TsDbGrid;

// Called for every data cell before it is drawn; may change the canvas's font and colours.
using TsDbGrid_CellAttr =
    std::function<void(TsDbGrid& sender, const TsDbColumn& column, TsCellCanvas& canvas, const TsCellState& state)>;

// Adapts a dataset (through its data source) to Qt's model/view: one row per dataset row in
// its current order, one column per grid column.
class TsDbGridModel : public QAbstractTableModel, public db::DataLink {
  Q_OBJECT
 public:
  explicit TsDbGridModel(TsDbGrid& grid);
  ~TsDbGridModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void Notify(db::DataEvent event, db::Field* field) override;

  // Re-reads every row (nothing happens while the dataset is being edited or inserted). A grid
  // that is not visible only marks its rows stale, ignores the dataset's moves meanwhile and
  // reads them when it is shown or when code asks for its rows (any accessor below, rowCount,
  // index, data).
  void Reload();
  // Reads stale rows now.
  void EnsureLoaded() const;
  bool Stale() const { return rows_state_ != RowsState::Fresh; }
  // The dataset's current row as a model row; -1 when there is none.
  int CurrentRow() const;
  // Moves the dataset to a model row (posting a pending edit, as any move does).
  void MoveTo(int row);
  // A field's texts in a model row: stored (AsString) or shown (DisplayText); "" when unknown.
  std::string RowValue(int row, const std::string& fieldName) const;
  std::string RowText(int row, const std::string& fieldName) const;
  void ColumnsChanged();

 private:
  struct RowData {
    int64_t id = 0;  // the row's bookmark id; 0 for the unposted new row
    std::vector<std::string> values;  // per dataset field: AsString
    std::vector<std::string> texts;   // per dataset field: DisplayText
  };
  db::DataSet* DataSet() const { return GetDataSet(); }
  db::Field* ColumnField(int col) const;
  int FieldSlot(const std::string& fieldName) const;
  RowData ReadCurrent(db::DataSet& ds) const;
  void ReadRows();
  // What an accessor does first: stale rows are read, except while the model is changing its
  // rows or the view is handling an event of its own (a reset there would pull the rows from
  // under the view's layout).
  void LoadIfAsked() const;
  void RefreshCurrent();
  void SyncCurrent();
  void StateChanged();
  void Clear();
  bool ToggleCheck(int row, int col);
  bool WriteCell(int row, int col, const std::string& text);

  TsDbGrid& grid_;
  std::vector<RowData> rows_;
  std::vector<std::string> fieldNames_;
  int current_ = -1;
  int insertRow_ = -1;        // model row of the unposted new row, -1 when none
  // Stale: rows_ are older than the dataset and its moves are ignored. EditSnapshot: the rows
  // were asked for while the dataset was being edited (no walk is possible then), so the old
  // rows follow the edit and are read again once it ends.
  enum class RowsState { Fresh, Stale, EditSnapshot };
  RowsState rows_state_ = RowsState::Fresh;
  int busy_ = 0;  // > 0 while the model changes its rows and sends the signals about it
};

// Paints cells: OnCellAttr first, then the ordinary drawing, then the check box.
class TsDbGridDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit TsDbGridDelegate(TsDbGrid& grid);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  // The open cell editor, nullptr when none.
  QWidget* OpenEditor() const { return editor_; }
  // Writes the open editor's text into the field (before a post).
  void CommitOpenEditor();
  // Commits and closes the open editor.
  void CloseOpenEditor();

 protected:
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  TsDbGrid& grid_;
  mutable QWidget* editor_ = nullptr;
};

// The font and colour dialogs the layout keys use (Ctrl+F8, F9, F11, F12): given the current
// value, the chosen one or nullopt on cancel. While unset the keys do nothing;
// InstallQtFontColorBoxes sets them to Qt's dialogs.
extern std::function<std::optional<FontSpec>(const FontSpec&)> sTable_FontBox;
extern std::function<std::optional<int>(int)> sTable_ColorBox;
void InstallQtFontColorBoxes();

class TsDbGrid : public QTableView {
  Q_OBJECT
 public:
  static constexpr int kDefaultRowHeight = 16;

  explicit TsDbGrid(QWidget* parent = nullptr);
  ~TsDbGrid() override;

  // Data source; the grid shows its dataset and follows it.
  void SetDataSource(db::DataSource* ds);
  db::DataSource* DataSource() const { return source_; }
  db::DataSet* DataSet() const;
  TsDbGridModel& Model() { return *model_; }

  // Columns: set in code; when none are set the dataset's visible fields are shown, each
  // with its display label and width. Change Columns() in place and call ColumnsChanged().
  std::vector<TsDbColumn>& Columns() { return columns_; }
  const std::vector<TsDbColumn>& Columns() const { return columns_; }
  TsDbColumn& AddColumn(const std::string& fieldName, const std::string& title = "", int width = 64);
  void SetColumns(std::vector<TsDbColumn> columns);
  void ColumnsChanged();
  // True when the columns were given in code (or restored), false while they follow the fields.
  bool CustomColumns() const { return customColumns_; }
  // 0-based index of the first column whose field name equals the name ignoring letter case;
  // -1 when none.
  int ColumnIndexOf(const std::string& fieldName) const;
  // A pick list on a field: its cells are edited in a combo box offering items (typing stays
  // free; the field's set-text rule decides). Kept by field, so a restored layout neither
  // saves nor drops it; empty items remove it.
  void SetPickList(const std::string& fieldName, std::vector<std::string> items);
  // The field's pick list; null when it has none.
  const std::vector<std::string>* PickList(const std::string& fieldName) const;
  // The current column (index in Columns()); -1 when there is none.
  int SelectedIndex() const;
  void SetSelectedIndex(int col);
  TsDbColumn* SelectedColumn();

  // Published.
  TsDbGrid_ShiftEnter ShiftEnterAction = sDg_None;
  QWidget* NextDg = nullptr;  // nullptr: the grid itself
  bool RestoreProperty = false;
  int Tag = 0;
  std::string ImeMode = "imDontCare";
  std::string ImeName;
  bool ReadOnly = false;
  TsDbGrid_CellAttr OnCellAttr;
  // The column-enter event: the current column changed (also after Enter moved it).
  std::function<void(TsDbGrid& sender)> OnColEnter;
  // Raised before the grid's own handling of a key; setting key to 0 consumes it.
  std::function<void(TsDbGrid& sender, int& key, Qt::KeyboardModifiers shift)> OnKeyDown;
  std::function<void(TsDbGrid& sender)> OnDblClick;

  // Public.
  bool Picked = false;
  int KeptRowHeight = 0;

  // Grid font and colour (the grid's and every title's, through Ctrl+F11 / Ctrl+F12).
  const FontSpec& GridFont() const { return gridFont_; }
  void SetGridFont(const FontSpec& font);
  int GridColor() const { return gridColor_; }
  void SetGridColor(int color);

  // Row heights.
  int DefaultRowHeight() const;
  void SetDefaultRowHeight(int height);
  void ResetRowHeight();
  // height, else KeptRowHeight, else 16 becomes the default row height.
  void ApplyRowHeight(int height = 0);

  int RowCount() const;         // data rows + the title row
  int FixedRows() const { return 1; }
  int VisibleColCount() const;
  int VisibleRowCount() const;

  // Starts a new row shown at the end of the grid (the dataset's Append).
  void StartNewRow();

  // Runs the grid's key handling as if the key had been pressed.
  void SendKey(int key, Qt::KeyboardModifiers shift = Qt::NoModifier);
  bool EditorOpen() const;
  QWidget* CellEditor() const;  // the open cell editor, nullptr when none

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 public:
  void doItemsLayout() override;

 private:
  friend class TsDbGridModel;
  friend class TsDbGridDelegate;
  void DefaultColumns();
  void ApplyColumnLook();
  // The grid's own key handling; true when the key was used.
  bool HandleKey(int key, Qt::KeyboardModifiers shift);
  void AfterEnter();
  bool ArrowKey(int key);
  void ShiftEnter();
  void LayoutKey(int key);
  void FollowCursor();
  int NextVisibleColumn(int col) const;

  db::DataSource* source_ = nullptr;
  TsDbGridModel* model_;
  TsDbGridDelegate* delegate_;
  std::vector<TsDbColumn> columns_;
  bool customColumns_ = false;
  FontSpec gridFont_;
  int gridColor_ = kClWindow;
  bool following_ = false;
  bool applying_ = false;
  bool appending_ = false;
  int selectedCol_ = 0;
  int viewBusy_ = 0;  // > 0 while the view handles an event or lays itself out
  std::vector<std::pair<std::string, std::vector<std::string>>> pickLists_;
};

// The grid as the settings store sees it (the grid's layout section, its row height, font
// and columns).
class TsDbGridLayout : public TGridLayoutTarget {
 public:
  explicit TsDbGridLayout(TsDbGrid& grid) : grid_(grid) {}
  std::string GridName() const override;
  int GridTag() const override;
  bool HasDataSource() const override;
  bool HasDataSet() const override;
  bool RestoreProperty() const override;
  int KeptRowHeight() const override;
  void SetKeptRowHeight(int height) override;
  void ResetRowHeight() override;
  FontSpec GridFont() const override;
  void SetGridFont(const FontSpec& font) override;
  std::vector<TGridColumnLayout> Columns() const override;
  void SetColumns(const std::vector<TGridColumnLayout>& columns) override;

  static TGridColumnLayout ToLayout(const TsDbColumn& column);
  // Sets what a layout line holds; the title alignment follows the alignment.
  static void FromLayout(const TGridColumnLayout& layout, TsDbColumn& column);

 private:
  TsDbGrid& grid_;
};

// Every data grid of a window, in the order the window holds them.
std::vector<TsDbGrid*> DataGridsOf(QWidget* window);
// Applies / saves the layout of every data grid of the window through the store (sections
// prefix + "_" + grid name). Restoring sets each grid's input-method mode to "imDontCare".
void RestoreGridLayouts(TMyRegistry& store, QWidget* window, const std::string& prefix);
void SaveGridLayouts(TMyRegistry& store, QWidget* window, const std::string& prefix);
// Every column of field (compared upper-cased) is made editable; when there is none, one is
// appended with title, and logLine (unless empty) goes to the log.
void EnsureGridColumn(TsDbGrid& grid, const std::string& field, const std::string& title, const std::string& logLine,
                      TsAlignment align = TsAlignment::Left);
