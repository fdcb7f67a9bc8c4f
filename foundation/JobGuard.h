// The long-job guard of the work windows (closing, trial balance, check and repair tools,
// roll-up, long exports). While a guard lives:
//   1. the window keeps painting: Progress hands the event loop its turn;
//   2. the caption shows the job's progress, refreshed several times a second;
//   3. the window takes no input (keys, mouse, wheel, closing): such events are dropped, not
//      queued for later;
//   4. no second job starts (Busy), and the windows refuse a company switch or page change;
//   5. on every way out, an exception included, the caption, the cursor and RulesOn are back
//      as they were, and every undo step given to OnExit has run, last given first (locks,
//      data sources).
// One guard at a time for the whole program.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QWidget;

class TJobGuard : public QObject {
 public:
  // The shortest time between two caption refreshes.
  static constexpr int kRefreshMs = 200;

  // Starts the job on window unless another job runs (Started() is then false and the guard
  // does nothing). name heads the progress text in the caption.
  TJobGuard(QWidget* window, const std::string& name);
  ~TJobGuard() override;
  TJobGuard(const TJobGuard&) = delete;
  TJobGuard& operator=(const TJobGuard&) = delete;

  bool Started() const { return started_; }
  // A job runs somewhere in the program.
  static bool Busy();

  // The progress text: shown in the caption at most every kRefreshMs (the first call at
  // once), and the window repaints. Cheap enough to call once per row.
  void Progress(const std::string& text);
  // "done / total" as the progress text.
  void Step(long done, long total);
  // Runs when the guard ends, before RulesOn and the caption are restored.
  void OnExit(std::function<void()> undo);

  // The caption now (tests read it).
  QString Caption() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool Guarded(QObject* watched) const;

  bool started_ = false;
  QPointer<QWidget> window_;
  std::string name_;
  QString savedCaption_;
  bool savedRulesOn_ = true;
  QElapsedTimer sinceRefresh_;
  bool refreshed_ = false;
  std::vector<std::function<void()>> undo_;
};
