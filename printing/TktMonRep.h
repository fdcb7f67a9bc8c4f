// The payable notes by month statement (應付票據月統計表, TktMonRep): per bank account with a
// month total above 0 its name, month total and balance, then its due days; the totals of the
// month totals and balances at the end.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace report {
class Report;
class MemoryDataSource;
}

namespace printing {

struct TTktMonAccount {
  std::string AccNo, Name;
  double Month = 0, Balance = 0;  // 應付票月計, 餘額
};
struct TTktMonDay {
  std::string AccNo, Day;  // 日期: a due day, or "合計"
  double Sum = 0;
};

struct TTktMonRep {
  std::unique_ptr<report::MemoryDataSource> accounts, days;
  std::unique_ptr<report::Report> report;
};

// On the asking window's paper (HostPaperName) with its title and footer; ym is the month.
TTktMonRep BuildTktMonRep(const std::vector<TTktMonAccount>& accounts, const std::vector<TTktMonDay>& days,
                          const std::string& ym);

}  // namespace printing
