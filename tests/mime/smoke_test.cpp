/*
 * Parses one minimal message and checks that its subject survives.
 */
#include <gtest/gtest.h>
#include "mail/parser.h"
TEST(Smoke, Parses) {
  auto m = pelmora::mail::parse_message("Subject: hi\r\nFrom: A <a@b.c>\r\n\r\nbody\r\n");
  EXPECT_EQ(m.subject, "hi");
}
