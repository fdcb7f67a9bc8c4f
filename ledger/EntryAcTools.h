// Repairs of the account codes of the current pair's journal entries, straight on the
// entries (no entry rules): a leading part of the codes replaced, and full-width blanks
// removed. Every change is logged.
#pragma once

#include <functional>
#include <string>

class TAcDm;

using EntryToolLog = std::function<void(const std::string&)>;

// 科目名稱 of code in the current pair's chart; "" when there is none.
std::string GetAnoName(TAcDm& ac, const std::string& code);
// Entries whose 科目 begins with src (and, when flowPrefix is not blank, whose FlowNo begins
// with it) get trg in place of src, each once, in key order; with updateName also the chart's
// name of the new code. Returns the entries changed; false-like 0 with the memo lines for a
// blank src or trg. Errors of a store are raised (changed entries stay).
int ChangeEntryAcnoPrefix(TAcDm& ac, const std::string& src, const std::string& trg, const std::string& flowPrefix,
                          bool updateName, const EntryToolLog& log);
// Removes every "　" from the entries' 科目; every entry is logged and rewritten.
int RemoveAcnoFullWidthBlanks(TAcDm& ac, const EntryToolLog& log);
