#pragma once
// The MailError a call throws, for tests of the mail layers.
#include <gtest/gtest.h>

#include "net/mail_error.h"

namespace pelmora::mail {

// Runs `f` and returns the MailError it throws (a failed expectation when none).
template <typename F>
MailError failure_of(F&& f) {
  try {
    f();
  } catch (const MailError& e) {
    return e;
  }
  ADD_FAILURE() << "no MailError thrown";
  return mail_error(MailErrorCode::protocol, "no MailError thrown");
}

}  // namespace pelmora::mail
