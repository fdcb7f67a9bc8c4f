// What the two data modules share: the current company and account set, and the entry point
// of the lookup-command interpreter.
//
// Both work windows read and switch the same pair; every range, filter and new row of a
// table keyed by CoNo and Tp binds to it, and the modules' handlers read it whenever they
// run, so a switch needs no notice to them.
//
// The lookup-command interpreter answers a text command ("科目表_以科目查名稱" + code, …)
// from the matching table or picker. The cashier data module installs it in LookupCmdHook;
// until then a command leaves Result as it was (nothing found). A caller passes an empty
// Result and counts the answer as found when it is greater than one blank.
#pragma once

#include <functional>
#include <string>

// The current pair; set by the company switch of either work window ("1" and "A" until then).
inline std::string CurCoNo = "1";
inline std::string CurTp = "A";

// command: the lookup command; callerWindow: "", "Io" or "Trans"; result: the answer.
using LookupCmdFn = std::function<void(const std::string& command, const std::string& callerWindow,
                                       std::string& result)>;
// Installed by the cashier data module (and by tests).
inline LookupCmdFn LookupCmdHook;

inline void LookupCmd(const std::string& command, const std::string& callerWindow, std::string& result) {
  if (LookupCmdHook) LookupCmdHook(command, callerWindow, result);
}

// An answer counts as found when it compares greater than one blank.
inline bool LookupFound(const std::string& result) { return result > " "; }
