/*
 * Checks how token requests are posted over HTTP and how the answers become stored grants. The
 * network tests script a loopback endpoint, call post_form and compare the returned body, the
 * MailError or the raw bytes the endpoint received. The grant tests need no server: they feed
 * texts to the parsers and compare whole Tokens values or the failure's code word and detail. The
 * refresh test joins both halves by pointing the provider base at a loopback endpoint, and must
 * clear that override afterwards.
 */
#include "auth/oauth_tokens.h"

#include <gtest/gtest.h>

#include "net/mail_failure.h"

#include "servers/loopback_server.h"
#include "servers/test_ca.h"

namespace pelmora::mail {
namespace {

using testing::LoopbackServer;
using testing::ServerPeer;

// A token endpoint that reads one request and answers with `response` as given.
LoopbackServer::Script answers(std::string response) {
  // Captures the response by value because the script runs after this function has returned.
  // Reading the request first lets the tests inspect it through last_received.
  return [response](ServerPeer& peer) {
    if (testing::read_http_request(peer)) peer.send(response);
  };
}

// The length is counted in bytes, which is what Content-Length needs for text outside ASCII.
std::string http_200(const std::string& json) {
  return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(json.size()) +
         "\r\n\r\n" + json;
}

std::string local(const LoopbackServer& s, const std::string& path = "/token") {
  return "http://127.0.0.1:" + std::to_string(s.port()) + path;
}

TEST(PostForm, SendsExactlyTheRequestBytes) {
  LoopbackServer endpoint(answers(http_200("{}")));
  // The URL's own query must pass through untouched, its %20 included, while form values are
  // encoded: in "a ñ+" the space becomes %20, ñ its two UTF-8 bytes and the plus %2B.
  std::string body = post_form(local(endpoint, "/o/token?x=1&y=%20"), {{"grant_type", "refresh_token"}, {"v", "a ñ+"}});
  EXPECT_EQ(body, "{}");
  const std::string form = "grant_type=refresh_token&v=a%20%C3%B1%2B";
  // Comparing the whole request pins the order of the headers as well, and a Host header without
  // the port.
  EXPECT_EQ(endpoint.last_received(),
            "POST /o/token?x=1&y=%20 HTTP/1.1\r\n"
            "Host: 127.0.0.1\r\n"
            "Content-Type: application/x-www-form-urlencoded\r\n"
            "Accept: application/json\r\n"
            "Content-Length: " +
                std::to_string(form.size()) +
                "\r\n"
                "Connection: close\r\n"
                "\r\n" +
                form);
}

TEST(PostForm, PathDefaultsAndLocalhostWithPort) {
  LoopbackServer endpoint(answers(http_200("ok")));
  // Three leniencies at once: the port may carry a plus sign, a missing path becomes "/", and an
  // empty form is still posted.
  EXPECT_EQ(post_form("http://localhost:+" + std::to_string(endpoint.port()), {}), "ok");
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(endpoint.last_received().rfind("POST / HTTP/1.1\r\nHost: localhost\r\nContent-Type:", 0), 0u);
}

TEST(PostForm, HttpsWithTheTestAuthority) {
  const testing::TestCa& ca = testing::test_ca("trusted");
  // Must stay in scope during the call: it supplies the roots against which the server's test
  // certificate is checked.
  testing::ScopedCertFile roots(ca.ca_file);
  LoopbackServer endpoint(answers(http_200("{\"access_token\":\"t\"}")), ca.server);
  EXPECT_EQ(post_form("https://localhost:" + std::to_string(endpoint.port()) + "/token", {{"a", "b"}}),
            "{\"access_token\":\"t\"}");
}

TEST(PostForm, UnusableUrls) {
  struct Case {
    std::string url;
    std::string detail;
  };
  const Case cases[] = {
      {"oauth2.example.org/token", "la dirección no sirve: oauth2.example.org/token"},
      {"https://oauth2.example.org:/token", "el puerto no sirve: "},
      {"https://oauth2.example.org:70000/token", "el puerto no sirve: 70000"},
      {"https://:443/token", "la dirección no tiene servidor"},
      {"http://oauth2.example.org/token", "el servidor de tokens no puede ser una dirección sin cifrar"},
      {"http://127.0.0.2/token", "el servidor de tokens no puede ser una dirección sin cifrar"},
      {"HTTPS://oauth2.example.org/token", "protocolo desconocido: HTTPS"},
      {"ftp://127.0.0.1/token", "protocolo desconocido: ftp"},
      {std::string(130, 'u'), "la dirección no sirve: " + std::string(120, 'u') + "\u2026"},
  };
  for (const Case& c : cases) {
    MailError e = failure_of([&] { post_form(c.url, {}); });
    EXPECT_EQ(mail_error_word(e.code), "config") << c.url;
    EXPECT_EQ(e.detail, c.detail) << c.url;
  }
}

TEST(PostForm, AnswersAndTheirFailures) {
  const std::string error_json = R"({"error":"invalid_grant","error_description":"Bad Request"})";
  struct Case {
    std::string response;
    std::string code;    // empty: success
    std::string result;  // the body, or the failure's detail
  };
  // Body framing in numbers: chunk size 1a is hexadecimal for 26 letters, 3 more bytes follow, and
  // extension and trailer are dropped. Chunked wins over a Content-Length of 99. A length that is
  // no number, even beside a valid 5, means reading until the close, while a valid 4 cuts "four
  // and more" to "four". A 204 counts as a failure, and a byte that is not UTF-8 becomes U+FFFD.
  const Case cases[] = {
      {"HTTP/1.1 400 Bad Request\r\nContent-Length: " + std::to_string(error_json.size()) + "\r\n\r\n" + error_json,
       "oauth", error_json},
      {"HTTP/1.1 204 No Content\r\n\r\n", "oauth", ""},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1a;name=value\r\nabcdefghijklmnopqrstuvwxyz\r\n"
       "3\r\n123\r\n0\r\nX-Trailer: 1\r\n\r\n",
       "", "abcdefghijklmnopqrstuvwxyz123"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 99\r\nTransfer-Encoding: Chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n", "", "ok"},
      {"HTTP/1.1 200 OK\r\nContent-Length: many\r\n\r\nuntil the end", "", "until the end"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: x\r\n\r\nall of it", "", "all of it"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nfour and more", "", "four"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz;ext\r\n", "protocol", "un trozo sin tamaño: zz;ext"},
      {"HTTP/1.1 OK\r\n\r\n", "protocol", "respuesta rara: HTTP/1.1 OK"},
      {"garbage\r\n\r\n", "protocol", "respuesta rara: garbage"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n\xFF!", "", "\uFFFD!"},
  };
  for (const Case& c : cases) {
    // A fresh endpoint for each case, so that a connection left over from one answer cannot affect
    // the next.
    LoopbackServer endpoint(answers(c.response));
    if (c.code.empty()) {
      EXPECT_EQ(post_form(local(endpoint), {}), c.result) << c.response;
    } else {
      MailError e = failure_of([&] { post_form(local(endpoint), {}); });
      EXPECT_EQ(mail_error_word(e.code), c.code) << c.response;
      EXPECT_EQ(e.detail, c.result) << c.response;
    }
  }
}

TEST(PostForm, RefusedStatusBodyIsClippedTo240) {
  std::string body(300, 'e');
  LoopbackServer endpoint(answers("HTTP/1.1 500 Oops\r\nContent-Length: 300\r\n\r\n" + body));
  // Of the 300 bytes the detail keeps 240, and the ellipsis shows that something was cut.
  EXPECT_EQ(failure_of([&] { post_form(local(endpoint), {}); }).detail, std::string(240, 'e') + "\u2026");
}

TEST(PostForm, OversizedAnswerIsRefusedBeforeItArrives) {
  // One body byte is sent, so the failure has to come from the announced size, first as a decimal
  // length and then as a hexadecimal chunk size.
  LoopbackServer endpoint(answers("HTTP/1.1 200 OK\r\nContent-Length: 999999999999\r\n\r\nx"));
  EXPECT_EQ(mail_error_word(failure_of([&] { post_form(local(endpoint), {}); }).code), "protocol");
  LoopbackServer chunks(answers("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffff\r\nx"));
  EXPECT_EQ(mail_error_word(failure_of([&] { post_form(local(chunks), {}); }).code), "protocol");
}

TEST(FormUrlencode, KeepsUnreservedOnly) {
  EXPECT_EQ(form_urlencode("aZ09-._~"), "aZ09-._~");
  // A space becomes %20 rather than the "+" of classic form encoding, and ñ is escaped byte by
  // byte.
  EXPECT_EQ(form_urlencode(" ñ+/=&"), "%20%C3%B1%2B%2F%3D%26");
}

TEST(ParseStatusLine, SecondWord) {
  EXPECT_EQ(parse_status_line("HTTP/1.1 200 OK"), 200);
  // Runs of spaces count as one separator, and a plus sign before the code is accepted.
  EXPECT_EQ(parse_status_line("HTTP/1.0   +404"), 404);
  // A number in the right place is not enough: 70000 is out of range and fails like any odd status
  // line.
  EXPECT_EQ(mail_error_word(failure_of([] { parse_status_line("HTTP/1.1 70000 x"); }).code), "protocol");
  EXPECT_EQ(failure_of([] { parse_status_line(""); }).detail, "respuesta rara: ");
}

// ----- grants -----

TEST(Tokens, ReadStrictlyWrittenCompactly) {
  // Provider and client id are enough; the other fields take defaults. The provider name is kept
  // as written and interpreted by token_provider, so "Gmail" survives the round trip.
  Tokens t = parse_stored_tokens(R"({"provider":"Gmail","clientId":"c"})");
  EXPECT_EQ(t.tenant, "");
  EXPECT_EQ(t.scope, "");
  EXPECT_EQ(t.expires_at, 0u);
  EXPECT_FALSE(t.access_token);
  EXPECT_FALSE(t.refresh_token);
  EXPECT_EQ(token_provider(t), Provider::google);
  // Absent tokens and secret are left out of the text, whereas empty strings and a zero expiry are
  // written.
  EXPECT_EQ(serialize_tokens(t), R"({"provider":"Gmail","tenant":"","clientId":"c","expiresAt":0,"scope":""})");

  // Positional order is provider, tenant, client id, client secret, refresh token, access token,
  // expiry, scope. Swapping two of the texts would still compile.
  Tokens full{"microsoft", "contoso", "id", "sec", "r1", "a1", 1700000000, "openid"};
  std::string text = serialize_tokens(full);
  EXPECT_EQ(text, R"({"provider":"microsoft","tenant":"contoso","clientId":"id","clientSecret":"sec",)"
                  R"("refreshToken":"r1","accessToken":"a1","expiresAt":1700000000,"scope":"openid"})");
  EXPECT_EQ(parse_stored_tokens(text), full);
  // Unknown keys are skipped, nested values included.
  EXPECT_EQ(parse_stored_tokens(R"({"provider":"google","clientId":"c","unknown":[1,{"a":2}]})").client_id, "c");

  // Being strict means a missing or repeated client id, a negative or quoted expiry and a value of
  // the wrong type throw instead of being guessed at.
  for (std::string bad : {R"({"provider":"google"})", R"({"provider":"google","clientId":"c","clientId":"d"})",
                          R"({"provider":"google","clientId":"c","expiresAt":-1})",
                          R"({"provider":"google","clientId":"c","expiresAt":"1"})",
                          R"({"provider":"google","clientId":5})", R"(["provider"])", "not json", ""}) {
    EXPECT_THROW(parse_stored_tokens(bad), std::runtime_error) << bad;
  }
}

TEST(Providers, NamesEndpointsAndScopes) {
  EXPECT_EQ(parse_provider(" GMAIL "), Provider::google);
  EXPECT_EQ(parse_provider("Outlook"), Provider::microsoft);
  EXPECT_EQ(parse_provider("graph"), Provider::microsoft);
  EXPECT_FALSE(parse_provider("yahoo"));
  // A name that parse_provider merely answers with nothing becomes an error once it comes from a
  // stored grant.
  MailError e = failure_of([] { token_provider(Tokens{"yahoo", "", "c", {}, {}, {}, 0, ""}); });
  EXPECT_EQ(mail_error_word(e.code), "oauth");
  EXPECT_EQ(e.detail, "el token guardado es de un proveedor desconocido: yahoo");

  // A blank tenant is replaced by "common"; Google's addresses do not use the tenant.
  ProviderEndpoints ms = provider_endpoints(Provider::microsoft, "  ");
  EXPECT_EQ(ms.token, "https://login.microsoftonline.com/common/oauth2/v2.0/token");
  EXPECT_EQ(ms.authorization, "https://login.microsoftonline.com/common/oauth2/v2.0/authorize");
  // Callers must handle a missing revocation address: mail_oauth_revoke then just deletes the
  // local grant.
  EXPECT_FALSE(ms.revocation);
  EXPECT_EQ(ms.scopes.size(), 5u);
  ProviderEndpoints g = provider_endpoints(Provider::google, "ignored");
  EXPECT_EQ(g.token, "https://oauth2.googleapis.com/token");
  EXPECT_EQ(g.revocation, "https://oauth2.googleapis.com/revoke");
  EXPECT_EQ(g.mail_scopes, std::vector<std::string>{"https://mail.google.com/"});
}

// The result is the first missing scope, or nothing when the mail is covered, so EXPECT_FALSE is
// the good outcome here.
TEST(ScopeCoversMail, RequiredScopesInOrder) {
  const std::string imap = "https://outlook.office.com/IMAP.AccessAsUser.All";
  const std::string smtp = "https://outlook.office.com/SMTP.Send";
  auto with = [](std::string provider, std::string scope) { return Tokens{provider, "", "c", {}, {}, {}, 0, scope}; };
  // A blank scope passes, as the provider did not say what it granted, and an unknown provider has
  // no required scopes to miss.
  EXPECT_FALSE(scope_covers_mail(with("google", "  ")));
  EXPECT_FALSE(scope_covers_mail(with("yahoo", "openid")));
  EXPECT_FALSE(scope_covers_mail(with("google", "openid https://mail.google.com/ email")));
  EXPECT_EQ(scope_covers_mail(with("google", "openid email")), "https://mail.google.com/");
  EXPECT_EQ(scope_covers_mail(with("microsoft", "openid " + imap)), smtp);
  EXPECT_EQ(scope_covers_mail(with("microsoft", smtp)), imap);
  // Granted scopes may come in another order and be separated by a tab.
  EXPECT_FALSE(scope_covers_mail(with("microsoft", smtp + "\t" + imap)));
}

TEST(ParseTokenAnswer, RulesOfTheNewGrant) {
  const uint64_t now = 1'800'000'000;
  // The answer gives neither lifetime nor refresh token, so the expiry is now + 3600 and the old
  // refresh token is carried over. The tenant is trimmed and the blank secret becomes none.
  Tokens t = parse_token_answer(R"({"access_token":"new","id_token":"x.y.z"})", Provider::microsoft, " contoso ", "id",
                                std::string("  "), now, std::string("old-refresh"));
  EXPECT_EQ(t, (Tokens{"microsoft", "contoso", "id", std::nullopt, "old-refresh", "new", now + 3600, ""}));

  // A refresh token in the answer replaces the previous one: r2 takes the place of r1, and the
  // expiry is now + 10.
  t = parse_token_answer(R"({"access_token":"a","refresh_token":"r2","expires_in":10,"scope":"s"})", Provider::google,
                         "", "id", std::string("sec"), now, std::string("r1"));
  EXPECT_EQ(t, (Tokens{"google", "", "id", "sec", "r2", "a", now + 10, "s"}));

  t = parse_token_answer(R"({"access_token":"a","refresh_token":""})", Provider::google, "", "id", std::nullopt, now,
                         std::nullopt);
  EXPECT_FALSE(t.refresh_token);

  struct Case {
    std::string body;
    std::string code;
    std::string detail;
  };
  // An error text gives "oauth" with code and description joined, the dangling colon trimmed. An
  // empty error counts as no error, so the missing access token is reported instead. A quoted
  // expires_in makes the whole answer unreadable.
  const Case failures[] = {
      {R"({"error":"invalid_grant"})", "oauth", "invalid_grant"},
      {R"({"error":"invalid_grant","error_description":"expired: "})", "oauth", "invalid_grant: expired"},
      {R"({"error":"","access_token":""})", "protocol", "la respuesta no traía token de acceso"},
      {R"({"token_type":"Bearer"})", "protocol", "la respuesta no traía token de acceso"},
      {"<html>", "protocol", "el servidor de tokens no contestó un token: <html>"},
      {R"({"access_token":"a","expires_in":"3600"})", "protocol",
       R"(el servidor de tokens no contestó un token: {"access_token":"a","expires_in":"3600"})"},
  };
  for (const Case& c : failures) {
    MailError e = failure_of([&] { parse_token_answer(c.body, Provider::google, "", "id", {}, now, {}); });
    EXPECT_EQ(mail_error_word(e.code), c.code) << c.body;
    EXPECT_EQ(e.detail, c.detail) << c.body;
  }
}

TEST(RefreshAccessToken, PostsTheRefreshGrant) {
  LoopbackServer endpoint(answers(http_200(R"({"access_token":"fresh","expires_in":100})")));
  // Has to come before provider_endpoints is called below, since the addresses built there must
  // lead to the loopback endpoint.
  set_provider_base_for_tests("http://127.0.0.1:" + std::to_string(endpoint.port()));
  Tokens stored{"microsoft", "contoso", "client id", "s3", "r1", "stale", 5, ""};
  Tokens fresh = refresh_access_token(stored, provider_endpoints(Provider::microsoft, stored.tenant), 1000);
  set_provider_base_for_tests("");
  // The stale expiry of 5 gives way to 1000 + 100 = 1100, and r1 stays because the answer brought
  // no new refresh token.
  EXPECT_EQ(fresh, (Tokens{"microsoft", "contoso", "client id", "s3", "r1", "fresh", 1100, ""}));
  std::string sent = endpoint.last_received();
  EXPECT_EQ(sent.substr(0, sent.find("\r\n")), "POST /contoso/oauth2/v2.0/token HTTP/1.1");
  // The 4 skips the blank line that ends the headers, leaving the body alone.
  EXPECT_EQ(sent.substr(sent.find("\r\n\r\n") + 4),
            "grant_type=refresh_token&refresh_token=r1&client_id=client%20id&client_secret=s3");
}

}  // namespace
}  // namespace pelmora::mail
