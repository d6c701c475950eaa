#include <gtest/gtest.h>

#include <cerrno>

#include "platform/core/result.hpp"

namespace minro::platform {
namespace {

using Source = ErrorCause::Source;

TEST(Error, DescribesItselfWithItsCauseInTheSourcesOwnTerms) {
  struct Case {
    Error error;
    std::string described;
  };
  const Case cases[] = {
      {Error{"no cause", ErrorKind::invalid_input, std::nullopt}, "no cause"},
      {Error{"could not open the queue's PPD: Permission denied", ErrorKind::platform,
             ErrorCause{Source::system, 13, {}, {}}},
       "could not open the queue's PPD: Permission denied (errno 13)"},
      {Error{"the printer is gone", ErrorKind::unavailable,
             ErrorCause{Source::cups, 0x0401, {}, "client-error-not-found"}},
       "the printer is gone (CUPS status 0x0401 client-error-not-found)"},
      {Error{"the server did not answer", ErrorKind::platform, ErrorCause{Source::cups, 0x1002, {}, {}}},
       "the server did not answer (CUPS status 0x1002)"},
      {Error{"not supported", ErrorKind::platform, ErrorCause{Source::glib, 15, "g-io-error-quark", {}}},
       "not supported (GError g-io-error-quark 15)"},
      {Error{"Name or service not known", ErrorKind::platform, ErrorCause{Source::resolver, -2, {}, {}}},
       "Name or service not known (getaddrinfo -2)"},
      {Error{"Timeout was reached", ErrorKind::platform, ErrorCause{Source::curl, 28, {}, {}}},
       "Timeout was reached (curl code 28)"},
      {Error{"already taken", ErrorKind::unavailable, ErrorCause{Source::x11, 10, {}, "BadAccess"}},
       "already taken (X error 10 BadAccess)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.describe(), c.described);
}

TEST(Error, KeepsItsKindAndCauseWhenItIsTheReasonOfALargerFailure) {
  auto failed = fail_errno("cannot create a temporary directory in /tmp", EACCES);
  EXPECT_EQ(failed.error().message, "cannot create a temporary directory in /tmp: Permission denied");
  EXPECT_EQ(failed.error().kind, ErrorKind::platform);
  EXPECT_EQ(failed.error().cause, errno_cause(EACCES));

  const Error wider = failed.error().within("the page could not be printed");
  EXPECT_EQ(wider.message,
            "the page could not be printed: cannot create a temporary directory in /tmp: Permission denied");
  EXPECT_EQ(wider.kind, ErrorKind::platform);
  EXPECT_EQ(wider.describe(), wider.message + " (errno 13)");

  // The simple form says no more than its message.
  EXPECT_EQ(fail("no display").error(), (Error{"no display", ErrorKind::failed, std::nullopt}));
}

}  // namespace
}  // namespace minro::platform
