/*
 * Drives the attachment helpers on a bare QListWidget with scripted answers in place of the file
 * dialog. The list itself holds the state: AddFile appends a path with a line end, DeleteSelected
 * removes an item, and Entries and Paths read the cleaned texts back.
 */
#include <gtest/gtest.h>

#include <QListWidget>

#include "foundation/MailAttach.h"
#include "tests/fixtures/TestDialogs.h"

namespace {

TEST(MailAttach, AddsTheChosenFileAndNothingOnCancel) {
  TestDialogs dlg;
  // The answers are used up in this order, one per AddFile call; std::nullopt stands for a
  // cancelled dialog.
  dlg->PickOpen("/tmp/a 帳/甲.xlsx").PickOpen(std::nullopt).PickOpen("C:\\out\\b.csv");
  QListWidget list;
  EXPECT_TRUE(mailattach::AddFile(list));
  EXPECT_FALSE(mailattach::AddFile(list));
  EXPECT_TRUE(mailattach::AddFile(list));
  ASSERT_EQ(list.count(), 2);
  EXPECT_EQ(list.item(0)->text().toStdString(), "/tmp/a 帳/甲.xlsx\r\n");
  const auto e = mailattach::Entries(list);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].path, "/tmp/a 帳/甲.xlsx");
  EXPECT_EQ(e[0].name, "甲.xlsx");
  EXPECT_EQ(e[1].path, "C:\\out\\b.csv");
  // The file name is cut off at a backslash as well as at a slash.
  EXPECT_EQ(e[1].name, "b.csv");
  EXPECT_EQ(mailattach::Paths(list), (std::vector<std::string>{"/tmp/a 帳/甲.xlsx", "C:\\out\\b.csv"}));
}

TEST(MailAttach, DeletesOnlyTheSelectedItem) {
  QListWidget list;
  list.addItems({"/a\r\n", "/b\r\n", "/c\r\n"});
  // Nothing selected: nothing removed.
  EXPECT_FALSE(mailattach::DeleteSelected(list));
  EXPECT_EQ(list.count(), 3);
  // A current item that is not selected stays too.
  list.setCurrentRow(1, QItemSelectionModel::NoUpdate);
  EXPECT_FALSE(mailattach::DeleteSelected(list));
  EXPECT_EQ(list.count(), 3);
  // Without the NoUpdate flag this also selects the row, which is what deletion needs.
  list.setCurrentRow(1);
  EXPECT_TRUE(mailattach::DeleteSelected(list));
  EXPECT_EQ(mailattach::Paths(list), (std::vector<std::string>{"/a", "/c"}));
}

TEST(MailAttach, CleansControlCharactersAndSkipsBlankItems) {
  QListWidget list;
  list.addItems({"\t/x/y.txt  \r\n", " \r\n", "/z\x01.pdf"});
  EXPECT_EQ(mailattach::Paths(list), (std::vector<std::string>{"/x/y.txt", "/z.pdf"}));
  EXPECT_EQ(mailattach::FileNameOf("plain"), "plain");
  EXPECT_EQ(mailattach::CleanPath("a\r\n"), "a");
}

}  // namespace
