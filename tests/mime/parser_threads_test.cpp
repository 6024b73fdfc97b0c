/*
 * Builds a baseline by parsing five fixtures one after another on the main thread, then has four
 * threads parse the same strings ten times over and compares the serialized JSON with that
 * baseline.
 */
#include <gtest/gtest.h>

#include <thread>

#include "fixtures.h"
#include "mime/parser.h"

namespace pelmora::mail {
namespace {

// Mail tasks parse on several workers at once; each must get the same record as alone.
TEST(ParserThreads, ParallelParsesAgreeWithASingleParse) {
  const char* names[] = {"mixed-inline.eml", "rfc2231-names.eml", "nested.eml", "utf7.eml", "pgp-mime-signed.eml"};
  std::vector<std::string> inputs;
  std::vector<std::string> expected;
  for (const char* name : names) {
    inputs.push_back(testing::read_mime_fixture(name));
    expected.push_back(serialize_parsed_field(parse_message(inputs.back())).dump());
  }
  // Each thread counts in its own slot, so the counters need no lock; they are read only after the
  // joins.
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 10; ++round)
        for (size_t i = 0; i < inputs.size(); ++i)
          if (serialize_parsed_field(parse_message(inputs[i])).dump() != expected[i]) ++mismatches[t];
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace pelmora::mail
