// The transport against real radicale and xandikos, with the fault proxy between: discovery,
// changes with and without a token, multiget, the ETag guards, and every kind of failure.
#include "synctestkit.h"

#include "sync/carddavbook.h"
#include "sync/discovery.h"

#include <gtest/gtest.h>

#include <map>
#include <sys/resource.h>

using namespace quenlark;
using namespace quenlark::sync;
using namespace quenlark::synctest;
using Kind = CardDavServer::Kind;

namespace {

// One server of each kind for the whole program, stopped at its end.
class Servers : public ::testing::Environment {
public:
    static CardDavServer& get(Kind kind) {
        auto& slot = servers()[kind];
        if (!slot)
            slot = std::make_unique<CardDavServer>(kind);
        return *slot;
    }
    void TearDown() override { servers().clear(); }

private:
    static std::map<Kind, std::unique_ptr<CardDavServer>>& servers() {
        static std::map<Kind, std::unique_ptr<CardDavServer>> all;
        return all;
    }
};
const auto* const kServers = ::testing::AddGlobalTestEnvironment(new Servers);

// Each test: a new address book on the server, reached through a proxy.
class ServerTest : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override {
        server_ = &Servers::get(GetParam());
        static int made = 0;
        segment_ = "book" + std::to_string(++made);
        const std::string direct = server_->makeAddressBook(segment_, "Book " + segment_);
        proxy_ = std::make_unique<FaultProxy>(server_->origin());
        bookUrl_ = proxy_->url() + ParseUrl(direct).path;
        http_ = std::make_unique<CurlHttpClient>(server_->account(proxy_->url() + "/"),
                                                 HttpTimeouts{5000, 20000, 60000});
        book_ = std::make_unique<CardDavBook>(*http_, bookUrl_);
    }

    // Puts `count` sample contacts; their hrefs.
    std::vector<std::string> put(int count, const std::string& prefix = "c") {
        std::vector<std::string> hrefs;
        for (int i = 0; i < count; ++i) {
            const std::string uid = prefix + std::to_string(i);
            std::string etag;
            const Result made = book_->create(book_->hrefFor(uid), SampleCard(uid, uid), etag);
            EXPECT_TRUE(made) << made.message();
            hrefs.push_back(book_->hrefFor(uid));
        }
        return hrefs;
    }

    std::map<std::string, std::string> fetchAll(const std::vector<std::string>& hrefs,
                                                std::vector<RemoteCard>* problems = nullptr) {
        std::map<std::string, std::string> cards;
        const Result fetched = book_->fetch(hrefs, [&](RemoteCard&& card) {
            if (card.problem.ok())
                cards[card.href] = card.vcard;
            else if (problems)
                problems->push_back(std::move(card));
        });
        EXPECT_TRUE(fetched) << fetched.message();
        return cards;
    }

    CardDavServer* server_ = nullptr;
    std::string segment_;
    std::string bookUrl_;
    std::unique_ptr<FaultProxy> proxy_;
    std::unique_ptr<CurlHttpClient> http_;
    std::unique_ptr<CardDavBook> book_;
};

std::string ServerName(const ::testing::TestParamInfo<Kind>& info) {
    return info.param == Kind::Radicale ? "Radicale" : "Xandikos";
}

std::vector<std::string> HrefsOf(const std::vector<RemoteItem>& items) {
    std::vector<std::string> hrefs;
    for (const RemoteItem& item : items)
        hrefs.push_back(item.href);
    std::sort(hrefs.begin(), hrefs.end());
    return hrefs;
}

TEST_P(ServerTest, DiscoveryFindsTheBookFromAnyAddressItKnows) {
    server_->makeAddressBook(segment_ + "b", "Second of " + segment_);
    const std::string origin = proxy_->url();
    struct Case {
        std::string start, bookName, chosenSegment;
        bool rootHiddenOnce; // "/" answers 404 once: only /.well-known/carddav leads on
    } cases[] = {
        {origin + "/", "", "", false},
        {origin + "/", "", "", true},
        {origin + server_->principalPath(), "", "", false},
        {origin + server_->homePath(), "", "", false},
        {bookUrl_, "", segment_, false},
        {origin + "/", "Second of " + segment_, segment_ + "b", false},
        {bookUrl_, segment_ + "b", segment_ + "b", false},
        {bookUrl_, "BOOK " + segment_, segment_, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start + " --book " + c.bookName);
        bool hidden = false;
        proxy_->setRule([&](const ProxyRequest& r) {
            if (c.rootHiddenOnce && r.target == "/" && !hidden) {
                hidden = true;
                return FaultAction::answer(404);
            }
            return FaultAction::pass();
        });
        Discovery found;
        const Result result = DiscoverAddressBooks(*http_, c.start, c.bookName, found);
        ASSERT_TRUE(result) << result.message();
        std::map<std::string, std::string> names;
        for (const AddressBookInfo& book : found.books)
            names[LastSegment(book.url)] = book.displayName;
        EXPECT_EQ(names[segment_], "Book " + segment_);
        EXPECT_EQ(names[segment_ + "b"], "Second of " + segment_);
        if (!c.chosenSegment.empty()) {
            EXPECT_EQ(LastSegment(found.books.at(found.chosen).url), c.chosenSegment);
        }
        EXPECT_EQ(found.books.at(found.chosen).url.rfind(origin, 0), 0u);
    }
    proxy_->setRule(nullptr);
    Discovery found;
    const Result unknown = DiscoverAddressBooks(*http_, bookUrl_, "nosuchbook", found);
    EXPECT_EQ(unknown.failure(), Failure::NotFound);
    EXPECT_NE(unknown.message().find("Second of " + segment_), std::string::npos)
        << unknown.message();
}

TEST_P(ServerTest, WrongPasswordIsToldApart) {
    // xandikos checks no passwords: the proxy answers for it as a server that does.
    if (!server_->checksPasswords())
        proxy_->setRule([](const ProxyRequest& r) {
            return r.head.find("Authorization: Basic YWxpY2U6d29uZGVyIGxhbmQ=") == std::string::npos
                       ? FaultAction::answer(401, "", {"WWW-Authenticate: Basic realm=\"x\""})
                       : FaultAction::pass();
        });
    HttpAccount wrong = server_->account(proxy_->url() + "/");
    wrong.password = "not it";
    CurlHttpClient http(wrong);
    Discovery found;
    const Result result = DiscoverAddressBooks(http, proxy_->url() + "/", "", found);
    EXPECT_EQ(result.failure(), Failure::WrongPassword) << result.message();
    EXPECT_NE(result.message().find("password"), std::string::npos);
    EXPECT_EQ(result.message().find("not it"), std::string::npos);
    // The right one still works through the same rule.
    EXPECT_TRUE(DiscoverAddressBooks(*http_, proxy_->url() + "/", "", found));
}

TEST_P(ServerTest, ChangesFollowEveryPutAndDelete) {
    const std::vector<std::string> hrefs = put(3);
    CollectionChanges all;
    ASSERT_TRUE(book_->changesSince("", all));
    EXPECT_TRUE(all.complete);
    EXPECT_EQ(HrefsOf(all.changed), hrefs);
    EXPECT_TRUE(all.removed.empty());
    ASSERT_FALSE(all.token.empty());

    std::map<std::string, std::string> etags;
    for (const RemoteItem& item : all.changed)
        etags[item.href] = item.etag;
    std::string newEtag, addedEtag;
    ASSERT_TRUE(book_->update(hrefs[0], SampleCard("c0", "Changed"), etags[hrefs[0]], newEtag));
    ASSERT_TRUE(book_->remove(hrefs[1], etags[hrefs[1]]));
    ASSERT_TRUE(book_->create(book_->hrefFor("new"), SampleCard("new", "New"), addedEtag));

    proxy_->reset();
    CollectionChanges since;
    ASSERT_TRUE(book_->changesSince(all.token, since));
    EXPECT_FALSE(since.complete);
    EXPECT_EQ(HrefsOf(since.changed), (std::vector<std::string>{hrefs[0], book_->hrefFor("new")}));
    EXPECT_EQ(since.removed, std::vector<std::string>{hrefs[1]});
    EXPECT_NE(since.token, all.token);
    for (const RemoteItem& item : since.changed)
        if (item.href == hrefs[0] && !newEtag.empty()) {
            EXPECT_EQ(item.etag, newEtag);
        }
    EXPECT_EQ(proxy_->count(), 1);

    // Nothing to do: one small request that finds nothing.
    proxy_->reset();
    CollectionChanges none;
    ASSERT_TRUE(book_->changesSince(since.token, none));
    EXPECT_TRUE(none.changed.empty() && none.removed.empty() && !none.complete);
    EXPECT_EQ(proxy_->count(), 1);
}

TEST_P(ServerTest, WithoutTheSyncReportTheListingAndCtagServe) {
    const std::vector<std::string> hrefs = put(2);
    const auto noSyncReport = [](const ProxyRequest& r) {
        return r.method == "REPORT" && r.body.find("sync-collection") != std::string::npos
                   ? FaultAction::answer(501)
                   : FaultAction::pass();
    };
    proxy_->setRule(noSyncReport);
    CollectionChanges first;
    ASSERT_TRUE(book_->changesSince("", first));
    EXPECT_TRUE(first.complete);
    EXPECT_EQ(HrefsOf(first.changed), hrefs);
    ASSERT_EQ(first.token.rfind("ctag:", 0), 0u) << first.token;

    proxy_->reset();
    CollectionChanges unchanged;
    ASSERT_TRUE(book_->changesSince(first.token, unchanged));
    EXPECT_TRUE(unchanged.changed.empty() && !unchanged.complete);
    EXPECT_EQ(unchanged.token, first.token);
    EXPECT_EQ(proxy_->count(), 1);

    put(1, "late");
    CollectionChanges after;
    ASSERT_TRUE(book_->changesSince(first.token, after));
    EXPECT_TRUE(after.complete);
    EXPECT_EQ(after.changed.size(), 3u);

    // A token the server refuses: everything again, marked complete.
    proxy_->setRule(nullptr);
    CollectionChanges refused;
    const Result refusal = book_->changesSince("sync:http://example.invalid/ns/s/1", refused);
    ASSERT_TRUE(refusal) << refusal.message();
    EXPECT_TRUE(refused.complete);
    EXPECT_EQ(refused.changed.size(), 3u);
    EXPECT_EQ(refused.token.rfind("sync:", 0), 0u);
}

TEST_P(ServerTest, MultigetFetchesManyInBatches) {
    const std::vector<std::string> hrefs = put(201);
    std::vector<std::string> asked = hrefs;
    asked.push_back(book_->hrefFor("missing"));
    proxy_->reset();
    std::vector<RemoteCard> problems;
    const auto cards = fetchAll(asked, &problems);
    ASSERT_EQ(cards.size(), hrefs.size());
    for (int i : {0, 117, 200})
        EXPECT_NE(
            cards.at(hrefs[static_cast<std::size_t>(i)]).find("UID:c" + std::to_string(i) + "\r\n"),
            std::string::npos);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].href, book_->hrefFor("missing"));
    EXPECT_EQ(problems[0].problem.failure(), Failure::NotFound);
    EXPECT_EQ(proxy_->count(), 3); // 202 in batches of 100
}

TEST_P(ServerTest, EtagsGuardEveryWrite) {
    const std::vector<std::string> hrefs = put(2);
    CollectionChanges all;
    ASSERT_TRUE(book_->changesSince("", all));
    std::map<std::string, std::string> etags;
    for (const RemoteItem& item : all.changed)
        etags[item.href] = item.etag;
    std::string etag;
    ASSERT_TRUE(book_->update(hrefs[0], SampleCard("c0", "Newer"), etags[hrefs[0]], etag));
    // Every write below meets a server that moved on, or a resource that is there or gone.
    struct Case {
        const char* what;
        std::function<Result()> write;
        Failure expected;
    } cases[] = {
        {"update with a stale ETag",
         [&] { return book_->update(hrefs[0], SampleCard("c0", "Lost"), etags[hrefs[0]], etag); },
         Failure::ChangedOnServer},
        {"delete with a stale ETag", [&] { return book_->remove(hrefs[0], etags[hrefs[0]]); },
         Failure::ChangedOnServer},
        {"create over an existing one",
         [&] { return book_->create(hrefs[1], SampleCard("c1", "Twin"), etag); },
         Failure::ChangedOnServer},
        {"delete of one already gone",
         [&] { return book_->remove(book_->hrefFor("gone"), "\"x\""); }, Failure::NotFound},
    };
    for (const Case& c : cases) {
        const Result result = c.write();
        EXPECT_EQ(result.failure(), c.expected) << c.what << ": " << result.message();
    }
    const auto cards = fetchAll(hrefs);
    EXPECT_NE(cards.at(hrefs[0]).find("FN:Newer"), std::string::npos);
    EXPECT_NE(cards.at(hrefs[1]).find("FN:c1"), std::string::npos);
}

// Every request of a whole round (discovery, changes, fetch, the three writes, changes again)
// fails in turn, in each way a server or a network fails: each failure comes back as a Result
// of the right kind with a message, never as a success of a write that did not happen.
TEST_P(ServerTest, EveryRequestFailingInTurnIsReported) {
    int round = 0;
    const auto scenario = [&](HttpClient& http) -> Result {
        ++round;
        Discovery found;
        if (Result r = DiscoverAddressBooks(http, proxy_->url() + "/", segment_, found); !r)
            return r;
        CardDavBook book(http, found.books[found.chosen].url);
        CollectionChanges changes;
        if (Result r = book.changesSince("", changes); !r)
            return r;
        std::vector<std::string> hrefs;
        for (const RemoteItem& item : changes.changed)
            hrefs.push_back(item.href);
        if (Result r = book.fetch(hrefs, [](RemoteCard&&) {}); !r)
            return r;
        const std::string uid = "round" + std::to_string(round);
        std::string etag;
        if (Result r = book.create(book.hrefFor(uid), SampleCard(uid, uid), etag); !r)
            return r;
        if (Result r = book.update(book.hrefFor(uid), SampleCard(uid, "X"), etag, etag); !r)
            return r;
        if (Result r = book.remove(book.hrefFor(uid), etag); !r)
            return r;
        return book.changesSince(changes.token, changes);
    };
    put(2);
    proxy_->reset();
    ASSERT_TRUE(scenario(*http_));
    const std::vector<std::string> requests = proxy_->requests();
    ASSERT_GE(requests.size(), 9u);

    // A fault of the connection itself (`inClient`) comes from a FailingHttpClient: nothing may
    // take it for another kind, nor go round it.
    struct Fault {
        const char* name;
        FaultAction action;
        std::vector<Failure> expected;
        Failure inClient = Failure::None;
    } faults[] = {
        {"timeout", {}, {Failure::Timeout}, Failure::Timeout},
        {"untrusted", {}, {Failure::UntrustedCertificate}, Failure::UntrustedCertificate},
        {"500", FaultAction::answer(500), {Failure::ServerError}},
        {"503", FaultAction::answer(503, "busy"), {Failure::ServerError}},
        {"401", FaultAction::answer(401), {Failure::WrongPassword}},
        {"closed", FaultAction::of(FaultAction::Kind::Close), {Failure::NoConnection}},
        {"cut body",
         FaultAction::of(FaultAction::Kind::CutBody),
         {Failure::NoConnection, Failure::BadResponse}},
    };
    for (const Fault& fault : faults) {
        for (std::size_t n = 1; n <= requests.size(); ++n) {
            SCOPED_TRACE(std::string(fault.name) + " at " + requests[n - 1]);
            proxy_->reset();
            proxy_->setRule([&](const ProxyRequest& r) {
                return r.index == static_cast<int>(n) ? fault.action : FaultAction::pass();
            });
            FailingHttpClient failing(*http_);
            failing.failAt(static_cast<int>(n), fault.inClient);
            const Result result = scenario(
                fault.inClient == Failure::None ? static_cast<HttpClient&>(*http_) : failing);
            const bool write =
                requests[n - 1].rfind("PUT", 0) == 0 || requests[n - 1].rfind("DELETE", 0) == 0;
            if (result.ok()) {
                EXPECT_EQ(fault.inClient, Failure::None);
                // A write fails with its request, unless nothing reached the server and the
                // connection was simply made again (a closed one; a cut answer without a body);
                // a fault elsewhere may be taken over by another way to the same answer.
                EXPECT_TRUE(!write || fault.action.kind != FaultAction::Kind::Answer);
                continue;
            }
            EXPECT_FALSE(result.message().empty());
            EXPECT_NE(std::find(fault.expected.begin(), fault.expected.end(), result.failure()),
                      fault.expected.end())
                << result.message();
        }
    }
}

// Answers no server should send: each ends the request with a clear failure, in time, without
// holding what was sent.
TEST_P(ServerTest, HostileAnswersFailClearly) {
    put(1);
    using K = FaultAction::Kind;
    struct Case {
        const char* name;
        FaultAction action;
        Failure expected;
        const char* says;
    } cases[] = {
        {"broken XML",
         FaultAction::answer(207, "<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>/x</d:hr"),
         Failure::BadResponse, "XML"},
        {"not a multistatus", FaultAction::answer(207, "<html><body>Welcome</body></html>"),
         Failure::BadResponse, "not a multistatus"},
        {"an entity bomb",
         FaultAction::answer(207, "<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY a \"aaaa\">"
                                  "<!ENTITY b \"&a;&a;&a;&a;\">]><m>&b;</m>"),
         Failure::BadResponse, "document type"},
        {"an endless redirect", FaultAction::of(K::RedirectForever), Failure::BadResponse,
         "redirects more than 5"},
        {"a body that stalls", FaultAction::of(K::Stall), Failure::Timeout, "in time"},
        {"a 200 instead of 207", FaultAction::answer(200, "OK"), Failure::BadResponse, "200"},
    };
    // A client that gives up after a second and a half without a byte.
    CurlHttpClient impatient(server_->account(proxy_->url() + "/"),
                             HttpTimeouts{5000, 1500, 20000});
    CardDavBook book(impatient, bookUrl_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        proxy_->setRule([&](const ProxyRequest&) { return c.action; });
        CollectionChanges changes;
        const Result result = book.changesSince("", changes);
        EXPECT_EQ(result.failure(), c.expected) << result.message();
        EXPECT_NE(result.message().find(c.says), std::string::npos) << result.message();
    }
    // An answer to a write that does not end: cut at the limit of what is kept.
    proxy_->setRule([](const ProxyRequest&) {
        return FaultAction::of(FaultAction::Kind::HugeBody, kKeptBodyLimit + (1 << 20));
    });
    std::string etag;
    const Result huge = book_->create(book_->hrefFor("h"), SampleCard("h", "h"), etag);
    EXPECT_EQ(huge.failure(), Failure::ResponseTooLarge) << huge.message();
}

long PeakMemoryKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A 50 MB vCard is left out for that one contact, never held whole; the one after it arrives.
TEST_P(ServerTest, AHugeCardIsLeftOutAlone) {
    const std::vector<std::string> hrefs = put(1);
    const std::string second = "<d:response><d:href>" + hrefs[0] +
                               "</d:href><d:propstat><d:prop><d:getetag>\"e\"</d:getetag>"
                               "<c:address-data>" +
                               SampleCard("c0", "c0") +
                               "</c:address-data></d:prop><d:status>HTTP/1.1 200 OK"
                               "</d:status></d:propstat></d:response>";
    proxy_->setRule([&](const ProxyRequest&) {
        return FaultAction::of(FaultAction::Kind::HugeCard, 50u << 20, second);
    });
    [[maybe_unused]] const long before = PeakMemoryKiB();
    std::vector<RemoteCard> problems;
    const auto cards = fetchAll({"/huge.vcf", hrefs[0]}, &problems);
#ifndef __SANITIZE_ADDRESS__ // AddressSanitizer keeps what was freed for a while
    EXPECT_LT(PeakMemoryKiB() - before, 40 * 1024) << "the huge card was held";
#endif
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].href, "/huge.vcf");
    EXPECT_EQ(problems[0].problem.failure(), Failure::ResponseTooLarge);
    EXPECT_TRUE(problems[0].vcard.empty());
    ASSERT_EQ(cards.count(hrefs[0]), 1u);
    EXPECT_NE(cards.at(hrefs[0]).find("UID:c0"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerTest, ::testing::Values(Kind::Radicale, Kind::Xandikos),
                         ServerName);

TEST(Connection, DownRedirectedOrUntrustedServersAreToldApart) {
    CurlHttpClient down({"http://127.0.0.1:1/", "a", "b"}, HttpTimeouts{3000, 3000, 5000});
    const std::string closedPort = "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/";
    Discovery found;
    const Result refused = DiscoverAddressBooks(down, closedPort, "", found);
    EXPECT_EQ(refused.failure(), Failure::NoConnection) << refused.message();
    EXPECT_NE(refused.message().find("127.0.0.1"), std::string::npos);

    // A redirect to another server (another port is another origin) gets no password.
    CardDavServer& server = Servers::get(Kind::Radicale);
    FaultProxy elsewhere(server.origin());
    FaultProxy first(server.origin());
    first.setRule([&](const ProxyRequest&) {
        return FaultAction::answer(307, "", {"Location: " + elsewhere.url() + "/alice/"});
    });
    CurlHttpClient redirected(server.account(first.url() + "/"), HttpTimeouts{3000, 3000, 5000});
    const Result unsent = DiscoverAddressBooks(redirected, first.url() + "/", "", found);
    EXPECT_EQ(unsent.failure(), Failure::WrongPassword) << unsent.message();
    ASSERT_GE(elsewhere.count(), 1);
    EXPECT_NE(first.heads().front().find("Authorization:"), std::string::npos);
    for (const std::string& head : elsewhere.heads())
        EXPECT_EQ(head.find("Authorization:"), std::string::npos) << head;

    UntrustedTlsServer tls;
    CurlHttpClient secure({tls.url(), "a", "b"}, HttpTimeouts{3000, 3000, 5000});
    const Result untrusted = DiscoverAddressBooks(secure, tls.url(), "", found);
    EXPECT_EQ(untrusted.failure(), Failure::UntrustedCertificate) << untrusted.message();
    EXPECT_NE(untrusted.message().find("not trusted"), std::string::npos);
}

} // namespace
