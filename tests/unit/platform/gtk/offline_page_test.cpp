// The offline page and the words it shows, from the errors as WebKitGTK reports them for a
// main frame that could not be loaded (domains, codes and messages as seen on this system).
#include "platform/gtk/offline_page.hpp"

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <cctype>

#include "platform/core/glib_ptr.hpp"
#include "platform/gtk/page_recovery.hpp"

namespace minro::platform::gtk {
namespace {

GErrorPtr error(GQuark domain, gint code, const char* message) {
  return GErrorPtr(g_error_new_literal(domain, code, message));
}

// An attribute such as onload= or onclick= anywhere in the markup.
bool has_event_handler_attribute(const std::string& page) {
  for (std::size_t at = page.find(" on"); at != std::string::npos; at = page.find(" on", at + 1)) {
    std::size_t end = at + 3;
    while (end < page.size() && std::islower(static_cast<unsigned char>(page[end])) != 0) ++end;
    if (end > at + 3 && end < page.size() && page[end] == '=') return true;
  }
  return false;
}

TEST(LoadFailure, SaysInPlainWordsWhatKeptThePageAway) {
  struct Case {
    GQuark domain;
    gint code;
    const char* message;
    std::optional<GTlsCertificateFlags> tls;
    const char* words;
  };
  const Case cases[] = {
      // Started without network: no name server answers.
      {G_RESOLVER_ERROR,
       G_RESOLVER_ERROR_TEMPORARY_FAILURE,
       "Error resolving \xe2\x80\x9c"
       "app.tolvhq.io\xe2\x80\x9d: Temporary failure in name resolution",
       {},
       "name could not be found"},
      {G_RESOLVER_ERROR,
       G_RESOLVER_ERROR_NOT_FOUND,
       "Error resolving \"x\": Name or service not known",
       {},
       "name could not be found"},
      {G_IO_ERROR,
       G_IO_ERROR_CONNECTION_REFUSED,
       "Could not connect to 127.0.0.1: Connection refused",
       {},
       "refused the connection"},
      {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, "Socket I/O timed out", {}, "did not answer in time"},
      {G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, "Network is unreachable", {}, "cannot be reached"},
      // A self-signed certificate for the right name, and one for another name.
      {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, "Unacceptable TLS certificate", G_TLS_CERTIFICATE_UNKNOWN_CA,
       "not signed by an authority this computer trusts"},
      {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, "Unacceptable TLS certificate",
       static_cast<GTlsCertificateFlags>(G_TLS_CERTIFICATE_UNKNOWN_CA | G_TLS_CERTIFICATE_BAD_IDENTITY),
       "made out for another server"},
      {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, "Unacceptable TLS certificate",
       static_cast<GTlsCertificateFlags>(G_TLS_CERTIFICATE_EXPIRED | G_TLS_CERTIFICATE_UNKNOWN_CA), "has expired"},
      {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, "Unacceptable TLS certificate", {}, "cannot be trusted"},
      {WEBKIT_POLICY_ERROR,
       WEBKIT_POLICY_ERROR_CANNOT_SHOW_MIME_TYPE,
       "Content with the specified MIME type can't be shown",
       {},
       "cannot be shown as a page"},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FAILED, "Load request failed", {}, "could not be loaded"},
  };
  for (const auto& c : cases) {
    auto failure = load_failure(*error(c.domain, c.code, c.message), c.tls);
    ASSERT_TRUE(failure) << c.message;
    EXPECT_NE(failure->reason.find(c.words), std::string::npos) << c.message << " -> " << failure->reason;
    EXPECT_EQ(failure->details, c.message);
  }
}

TEST(LoadFailure, ALoadThatWasReplacedOrTakenOverIsNoFailure) {
  EXPECT_FALSE(
      load_failure(*error(WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, "Load request cancelled"), {}));
  EXPECT_FALSE(load_failure(*error(WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE,
                                   "Frame load was interrupted"),
                            {}));
  EXPECT_FALSE(
      load_failure(*error(WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD, "Plug-in handled load"), {}));
}

TEST(OfflinePage, ShowsTheReasonAndATryAgainLinkAndNothingThatRunsOrLoads) {
  const std::string page =
      offline_page_html({"The server refused the connection.", "Could not connect to 127.0.0.1: Connection refused"},
                        "https://app.tolvhq.io/index.html");
  EXPECT_NE(page.find("The application could not be reached"), std::string::npos);
  EXPECT_NE(page.find("<p>The server refused the connection.</p>"), std::string::npos);
  EXPECT_NE(page.find("Could not connect to 127.0.0.1: Connection refused"), std::string::npos);
  EXPECT_NE(page.find("href=\"https://app.tolvhq.io/index.html\">Try again</a>"), std::string::npos);
  EXPECT_NE(page.find("default-src 'none'"), std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_FALSE(has_event_handler_attribute(page));
  for (const char* fetches : {"src=", "url(", "@import", "<link"}) {
    EXPECT_EQ(page.find(fetches), std::string::npos) << "nothing is fetched: " << fetches;
  }
  EXPECT_EQ(page.find('@'), std::string::npos) << "every placeholder is filled";
}

TEST(OfflinePage, WhatItShowsCannotBecomeMarkupOrAnotherPlaceholder) {
  const std::string page = offline_page_html({"<b>bold</b> @DETAILS@", "\"><script>alert(1)</script>"},
                                             "https://app.tolvhq.io/?a=1&b=\"x\"");
  EXPECT_NE(page.find("<p>&lt;b&gt;bold&lt;/b&gt; @DETAILS@</p>"), std::string::npos);
  EXPECT_NE(page.find("&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(page.find("href=\"https://app.tolvhq.io/?a=1&amp;b=&quot;x&quot;\""), std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos);
}

TEST(PageRecovery, ReloadsOnceThenShowsTheOfflinePageUntilThePageRanAWhile) {
  using Action = PageRecovery::Action;
  using std::chrono::seconds;
  const auto start = PageRecovery::Clock::now();
  struct Case {
    seconds at;
    Action action;
  };
  const Case crashes[] = {
      {seconds(0), Action::reload},
      {seconds(5), Action::show_offline_page},  // again right after the reload
      {seconds(30), Action::show_offline_page},
      {seconds(61), Action::reload},  // the reload at 0 s ran longer than the settle time
      {seconds(200), Action::reload},
      {seconds(259), Action::show_offline_page},
  };
  PageRecovery recovery;
  for (const auto& c : crashes) EXPECT_EQ(recovery.web_process_ended(start + c.at), c.action) << c.at.count() << " s";
}

}  // namespace
}  // namespace minro::platform::gtk
