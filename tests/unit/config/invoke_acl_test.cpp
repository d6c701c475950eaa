// The built-in permission set as the page meets it: calls through the real invoke
// pipeline (application builder, headless windows with labels, page URLs given by the
// backend), with a recording command handler and a stand-in process plugin.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <variant>

#include "fakes/headless_app.hpp"
#include "minro/build_settings.hpp"
#include "platform/core/app.hpp"

namespace minro::config {
namespace {

using namespace platform;
using testing::HeadlessBackend;
using testing::HeadlessWebview;

// One call that reached a command: who took it, and the grants it came with.
struct Reached {
  // The full name as the page sent it, such as "plugin:process|restart", so it compares directly
  // with AclCase::command.
  std::string command;
  std::vector<std::string> grants;  // "local" or the remote pattern text, in order
};

// Turns each grant delivered with an invocation into a comparable string, keeping the delivery
// order: a remote grant becomes its pattern text, and any other origin kind is written as "local".
std::vector<std::string> describe(const ResolvedGrants& acl) {
  std::vector<std::string> out;
  for (const auto& grant : acl.grants) {
    if (const auto* remote = std::get_if<RemoteOrigin>(&grant.origin)) out.push_back(remote->pattern_text);
    else out.push_back("local");
  }
  return out;
}

// Stands in for the process plugin: "exit" and "restart", answering without doing either.
class RecordingProcessPlugin final : public Plugin {
 public:
  explicit RecordingProcessPlugin(std::shared_ptr<std::vector<Reached>> reached) : reached_(std::move(reached)) {}
  std::string name() const override { return "process"; }
  Result<> setup(AppHandle&, const OrderedJson*) override { return {}; }
  // Returns false for any name other than "exit" or "restart". For those two it records
  // invocation.message.command, the full "plugin:process|..." name, rather than the short
  // `command` argument, so the record matches the name the page used, and then answers with null.
  bool invoke(std::string_view command, Invocation&& invocation) override {
    if (command != "exit" && command != "restart") return false;
    reached_->push_back({invocation.message.command, describe(invocation.acl)});
    invocation.responder.resolve(nullptr);
    return true;
  }

 private:
  // The same vector the pipeline holds, so the test reads the records after the call returns.
  std::shared_ptr<std::vector<Reached>> reached_;
};

// The running application with the program's context, window "main" from its window
// entry and a second window "other".
class AclPipeline {
 public:
  // The `reached` member is initialised before this body runs, so the plugin and the handler below
  // both capture the same live vector; "main" is opened before "other".
  AclPipeline() {
    AppBuilder builder;
    builder.plugin(std::make_unique<RecordingProcessPlugin>(reached));
    // Records before filtering, so any call that gets this far leaves an entry even if its name is
    // then declined; that is what lets a refused case prove the ACL stopped the call earlier.
    builder.invoke_handler([reached = reached](Invocation&& invocation) {
      // The program's dispatcher takes its two commands and nothing else.
      const std::string& name = invocation.message.command;
      reached->push_back({name, describe(invocation.acl)});
      if (name != "print_page" && name != "printers") return false;
      invocation.responder.resolve(name);
      return true;
    });
    EXPECT_TRUE(headless_.build(builder));
    webviews_.emplace("main", headless_.open_window("main"));
    webviews_.emplace("other", headless_.open_window("other"));
  }

  // map::at throws std::out_of_range for any label other than "main" or "other".
  HeadlessWebview& webview(const std::string& label) { return *webviews_.at(label); }
  // Looks the window up in the backend's own list by label, so the test sees the operations the
  // backend recorded; an unknown label throws std::out_of_range.
  testing::HeadlessWindow& window(std::string_view label) {
    for (const auto& window : headless_.backend->windows) {
      if (window->label() == label) return *window;
    }
    throw std::out_of_range(std::string(label));
  }

  std::shared_ptr<std::vector<Reached>> reached = std::make_shared<std::vector<Reached>>();

 private:
  testing::HeadlessApp headless_;
  std::map<std::string, std::shared_ptr<HeadlessWebview>> webviews_;
};

// No trailing slash, so each case appends its own path, port or suffix; for example site +
// ":8443/" is the site on a non-default port.
const std::string web_app = "https://" + std::string(build_settings::app_host);
const std::string site = "https://" + std::string(build_settings::site_domain);

// Casts to unsigned char first because std::toupper is undefined for negative values other than
// EOF; used to show that host matching ignores letter case.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// accepted only requires ok; refused and not_found each require one exact error text built from
// the command name.
enum class Outcome { accepted, refused, not_found };

// The tables fill this positionally, so a case that sets framework_local must also spell out
// grants, as OtherWindowOnFrameworkPage does with std::nullopt.
struct AclCase {
  std::string label;  // test name
  std::string command;
  std::string window;
  std::string page_url;
  Json args = Json::object();
  Outcome outcome;
  // Accepted calls that reach a recording command: the grants they came with.
  std::optional<std::vector<std::string>> grants = std::nullopt;
  bool framework_local = false;
};

// GoogleTest picks up this overload and prints it in failure messages instead of the struct's raw
// bytes.
void PrintTo(const AclCase& c, std::ostream* os) { *os << c.command << " from " << c.window << " at " << c.page_url; }

// The label becomes the test name suffix, so labels must be unique within an instantiation and use
// only letters, digits and underscores.
std::string case_name(const ::testing::TestParamInfo<AclCase>& param_info) { return param_info.param.label; }

class BuiltInAcl : public ::testing::TestWithParam<AclCase> {};

TEST_P(BuiltInAcl, DecidesBeforeAnythingRuns) {
  const AclCase& c = GetParam();
  AclPipeline pipeline;
  // Goes through the whole path: the permission check against the window label and page URL, then
  // delivery to a plugin, a module or the program's handler.
  auto answer = pipeline.webview(c.window).invoke(c.command, c.args, c.page_url, c.framework_local);

  switch (c.outcome) {
    case Outcome::accepted: EXPECT_TRUE(answer.ok) << answer.json; break;
    case Outcome::refused:
      EXPECT_EQ(answer, (InvokeResponse{false, Json("Command " + c.command + " not allowed by ACL").dump()}));
      break;
    case Outcome::not_found:
      EXPECT_EQ(answer, (InvokeResponse{false, Json("Command " + c.command + " not found").dump()}));
      break;
  }
  // A refused call leaves no trace anywhere: the record vector and both windows' operation logs
  // stay empty.
  if (c.outcome == Outcome::refused) {
    // Nothing ran: no command handler, no plugin, no window operation.
    EXPECT_TRUE(pipeline.reached->empty());
    EXPECT_TRUE(pipeline.window("main").calls.empty());
    EXPECT_TRUE(pipeline.window("other").calls.empty());
  }
  // Left unset for commands that the recording handler and plugin do not take, such as the event
  // and window ones, so this check is skipped for them; where set, exactly one delivery must have
  // happened.
  if (c.grants) {
    ASSERT_EQ(pipeline.reached->size(), 1u);
    EXPECT_EQ(pipeline.reached->front().command, c.command);
    EXPECT_EQ(pipeline.reached->front().grants, *c.grants);
  }
}

using enum Outcome;
using Grants = std::vector<std::string>;

// Each accepted case expects only the grant whose origin matched: web application pages arrive
// with the local grant alone and site pages with the site pattern alone, although every granted
// command carries local, site and web-app grants. Matching is on the exact host, https only, the
// default port and the "main" window only; a sign-in host that page navigation permits still gets
// no grant here.
INSTANTIATE_TEST_SUITE_P(
    Origins, BuiltInAcl,
    ::testing::Values(
        // The web application's pages are local: the local grant admits them.
        AclCase{"WebAppRoot", "print_page", "main", web_app + "/", {}, accepted, Grants{"local"}},
        AclCase{"WebAppAnyPathQueryFragment",
                "print_page",
                "main",
                web_app + "/a/b/c.html?x=1&y=%20#part",
                {},
                accepted,
                Grants{"local"}},
        AclCase{"WebAppExplicitDefaultPort", "printers", "main", web_app + ":443/x", {}, accepted, Grants{"local"}},
        // The maker's site is remote: its own grant admits it.
        AclCase{"SiteRoot", "printers", "main", site + "/", {}, accepted, Grants{site}},
        AclCase{"SiteAnyPathQueryFragment",
                "printers",
                "main",
                site + "/docs/print?step=2#top",
                {},
                accepted,
                Grants{site}},
        AclCase{"SiteHostInCapitals", "print_page", "main", upper(site) + "/Path", {}, accepted, Grants{site}},
        AclCase{"FrameworkLocalPage",
                "printers",
                "main",
                "minro://localhost/index.html",
                {},
                accepted,
                Grants{"local"},
                true},
        // Hosts that are not literally one of the two.
        AclCase{"SubdomainOfWebAppDomain",
                "print_page",
                "main",
                "https://other." + std::string(build_settings::app_domain) + "/",
                {},
                refused},
        AclCase{"SubdomainOfWebAppHost",
                "print_page",
                "main",
                "https://www." + std::string(build_settings::app_host) + "/",
                {},
                refused},
        AclCase{"WebAppParentDomain",
                "print_page",
                "main",
                "https://" + std::string(build_settings::app_domain) + "/",
                {},
                refused},
        AclCase{"SubdomainOfSite",
                "printers",
                "main",
                "https://www." + std::string(build_settings::site_domain) + "/",
                {},
                refused},
        AclCase{"SiteHostWithTrailingDot", "printers", "main", site + "./", {}, refused},
        AclCase{"SiteAsUserInfoOfAnotherHost", "printers", "main", site + "@example.org/", {}, refused},
        AclCase{"SignInHost",
                "printers",
                "main",
                "https://" + std::string(build_settings::sign_in_hosts[1]) + "/",
                {},
                refused},
        AclCase{"BlankPage", "printers", "main", "about:blank", {}, refused},
        AclCase{"NoPageUrl", "printers", "main", "", {}, refused},
        // Scheme and port.
        AclCase{"SiteOverPlainHttp",
                "printers",
                "main",
                "http://" + std::string(build_settings::site_domain) + "/",
                {},
                refused},
        AclCase{"WebAppOverPlainHttp",
                "print_page",
                "main",
                "http://" + std::string(build_settings::app_host) + "/",
                {},
                refused},
        AclCase{"SiteOnNonDefaultPort", "printers", "main", site + ":8443/", {}, refused},
        AclCase{"WebAppOnNonDefaultPort", "print_page", "main", web_app + ":8443/", {}, refused},
        // Windows: only "main".
        AclCase{"OtherWindowOnWebApp", "print_page", "other", web_app + "/", {}, refused},
        AclCase{"OtherWindowOnSite", "printers", "other", site + "/", {}, refused},
        AclCase{
            "OtherWindowOnFrameworkPage", "printers", "other", "minro://localhost/", {}, refused, std::nullopt, true}),
    case_name);

// Grants are per command, not per plugin: restart passes and exit does not, listen and unlisten
// pass and emit does not, and only the granted window commands pass, from "main" only.
INSTANTIATE_TEST_SUITE_P(
    Commands, BuiltInAcl,
    ::testing::Values(
        AclCase{"ProcessRestart", "plugin:process|restart", "main", site + "/", {}, accepted, Grants{site}},
        AclCase{"ProcessExit", "plugin:process|exit", "main", web_app + "/", {}, refused},
        AclCase{"EventListen", "plugin:event|listen", "main", web_app + "/",
                Json{{"event", "printers"}, {"handler", 3u}}, accepted},
        AclCase{"EventUnlisten", "plugin:event|unlisten", "main", site + "/",
                Json{{"event", "printers"}, {"eventId", 1u}}, accepted},
        AclCase{"EventEmit", "plugin:event|emit", "main", web_app + "/", Json{{"event", "printers"}}, refused},
        AclCase{"EventEmitTo", "plugin:event|emit_to", "main", site + "/", Json{{"event", "printers"}}, refused},
        AclCase{"WindowMinimize", "plugin:window|minimize", "main", web_app + "/", {}, accepted},
        AclCase{"WindowIsFullscreen", "plugin:window|is_fullscreen", "main", site + "/", {}, accepted},
        AclCase{"WindowMaximize", "plugin:window|maximize", "main", web_app + "/", {}, refused},
        AclCase{"WindowSetDecorations", "plugin:window|set_decorations", "main", web_app + "/", Json{{"value", true}},
                refused},
        AclCase{"WindowMinimizeFromOtherWindow", "plugin:window|minimize", "other", web_app + "/", {}, refused},
        AclCase{"GlobalShortcutRegister", "plugin:global-shortcut|register", "main", web_app + "/", {}, refused},
        // Byte for byte: case, spaces and hyphens make another name.
        AclCase{"PrintPageInCapitals", "Print_page", "main", web_app + "/", {}, refused},
        AclCase{"PrintersInCapitals", "PRINTERS", "main", site + "/", {}, refused},
        AclCase{"PrintPageWithHyphen", "print-page", "main", web_app + "/", {}, refused},
        AclCase{"PrintersWithTrailingSpace", "printers ", "main", web_app + "/", {}, refused},
        AclCase{"PluginNameInCapitals", "plugin:Window|minimize", "main", web_app + "/", {}, refused},
        AclCase{"PluginCommandInCapitals", "plugin:window|Minimize", "main", web_app + "/", {}, refused},
        // Granted, but no updater plugin in this application: the check passes, nobody takes it.
        AclCase{"GrantedCommandOfAbsentPlugin", "plugin:updater|check", "main", web_app + "/", {}, not_found}),
    case_name);

// An accepted window command acts on the calling window: "main" records exactly one "minimize" and
// the answer is JSON null.
TEST(BuiltInAcl, AcceptedWindowCommandActsOnTheCallersWindow) {
  AclPipeline pipeline;
  auto answer = pipeline.webview("main").invoke("plugin:window|minimize", Json::object(), site + "/");
  EXPECT_EQ(answer, (InvokeResponse{true, "null"}));
  EXPECT_EQ(pipeline.window("main").calls, std::vector<std::string>{"minimize"});
}

}  // namespace
}  // namespace minro::config
