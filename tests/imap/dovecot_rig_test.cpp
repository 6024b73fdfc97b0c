// The Dovecot rig itself: starts, numbers seeded mail, delivers, stops.
#include <gtest/gtest.h>

#include "servers/dovecot/dovecot_server.h"

namespace pelmora::testing {
namespace {

TEST(DovecotRig, SeedsDeliversAndCountsThroughDoveadm) {
  DovecotServer dovecot;
  dovecot.seed("INBOX", {"Subject: a\r\n\r\none\r\n", "Subject: b\r\n\r\ntwo\r\n"});
  dovecot.seed("Archivo/2024", {"Subject: c\r\n\r\nthree\r\n"}, "S");
  dovecot.deliver("INBOX", "Subject: d\r\n\r\nfour\r\n");
  // Only shows that the search answers something; the exact counts are checked through the status
  // below.
  EXPECT_EQ(dovecot.doveadm(std::string("search -u ") + DovecotServer::kUser + " mailbox INBOX ALL").size() > 0, true);
  std::string counts = dovecot.doveadm(std::string("-f flow mailbox status -u ") + DovecotServer::kUser +
                                       " messages INBOX Archivo/2024");
  // Two letters seeded and one delivered make three in INBOX. The other mailbox keeps its single
  // seeded letter, which shows that the delivery went to the named mailbox alone.
  EXPECT_NE(counts.find("INBOX messages=3"), std::string::npos) << counts;
  EXPECT_NE(counts.find("Archivo/2024 messages=1"), std::string::npos) << counts;
  EXPECT_NE(dovecot.imap_port, dovecot.imaps_port);
}

}  // namespace
}  // namespace pelmora::testing
