/*
 * Checks the record of transactions each window still holds open: noting one as ended removes it,
 * and taking a window's list empties that list without touching another window's.
 */
#include "shell/held_transaction_owners.h"

#include <gtest/gtest.h>

namespace pelmora::shell {
namespace {

TEST(HeldTransactionOwners, AWindowsPageGoneTakesTheTransactionsItLeftOpen) {
  HeldTransactionOwners owners;
  owners.noted("main", "t1", false);
  // Noted twice, as for a transaction with several parts, yet t1 must come back once.
  owners.noted("main", "t1", false);
  owners.noted("compose-1", "c1", false);
  owners.noted("main", "t2", false);
  owners.noted("main", "t2", true);  // committed
  owners.noted("main", "t3", false);
  owners.noted("main", "t3", true);  // rolled back
  owners.noted("main", "t4", true);  // one part only: never held
  EXPECT_EQ(owners.take("main"), (std::vector<std::string>{"t1"}));
  EXPECT_EQ(owners.take("main"), std::vector<std::string>{});
  EXPECT_EQ(owners.size(), 1u);
  EXPECT_EQ(owners.take("compose-1"), (std::vector<std::string>{"c1"}));
  EXPECT_EQ(owners.size(), 0u);
}

}  // namespace
}  // namespace pelmora::shell
