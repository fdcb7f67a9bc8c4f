// The notes list: the notes of the cashier module's register Tkt_, as the calling notes page
// has filtered, ranged and ordered them, one line each on Letter landscape, with subtotals
// per payee for the two payee orders and a grand total. Both work windows' notes pages print
// it; the window tag chooses the footer.
//
// Created by a caller when TktRepForm is empty and released by that caller afterwards.
#pragma once

#include <memory>
#include <string>

#include "platform/report/Report.h"

class DbReportSource;

class TTktRepForm {
 public:
  // FormCreate: the bands, the columns at their design positions.
  TTktRepForm();
  ~TTktRepForm();
  TTktRepForm(const TTktRepForm&) = delete;
  TTktRepForm& operator=(const TTktRepForm&) = delete;

  report::Report TktRep{"TktRep"};

  // Lays the columns out by the host's two list boxes, sets the title, range lines, footer
  // and paper, and prints straight away or previews by the host's 直接列印 box. windowTag
  // "Io" is the cashier window (its footer); any other tag gives the company footer.
  void PrintNotesList(const std::string& flowNo, const std::string& sortKey, const std::string& directionSel,
                      const std::string& cashedSel, const std::string& voidSel, const std::string& issueFrom,
                      const std::string& issueTo, const std::string& dueFrom, const std::string& dueTo,
                      const std::string& cashedFrom, const std::string& cashedTo, const std::string& windowTag);

  // The title text for the three selections ("全部" names both sides).
  static std::string Title(const std::string& repTitle, const std::string& directionSel, const std::string& cashedSel,
                           const std::string& voidSel);

 private:
  void TktRepBeforePrint(bool& print);
  void TktRep_GroupBeforePrint(bool& print);
  void TktRep_BodyBeforePrint(bool& print);
  void TktRep_BodyAfterPrint(bool printed);
  void TktRep_SumBeforePrint(bool& print);
  // The group bands print only for the two orders that gather a payee's notes.
  bool Grouped() const;

  std::unique_ptr<DbReportSource> source_;
  std::string flowNo_, sortKey_;
  double sumMny_ = 0;
  int lineNo_ = 0;
};

// The form of the current print; empty between prints.
extern TTktRepForm* TktRepForm;
