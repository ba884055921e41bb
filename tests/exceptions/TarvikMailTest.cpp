/*
 * Tests the mail delivery path from its parts to whole deliveries. The parts are recipient
 * splitting, Base64 and header encoding, dot stuffing, SMTP reply parsing, mailto URLs, MIME
 * layout, the client socket, and the DNS MX query and reply. Whole deliveries run over SMTP, over
 * DNS and through the desktop mail programs. A UDP thread on the loopback plays the DNS servers,
 * and TDnsServersScope points the resolver at them for a block. One Python SMTP server runs for
 * the whole TarvikSmtp suite and writes an events file and numbered message files into a folder.
 * Each test clears that folder first and then reads back what the server received.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "exceptions/base/TarvikErrors.h"
#include "exceptions/base/TarvikOptions.h"
#include "exceptions/base/TarvikTexts.h"
#include "exceptions/deliver/TarvikMail.h"
#include "exceptions/deliver/TarvikSmtp.h"
#include "exceptions/deliver/TarvikSocket.h"
#include "exceptions/report/TarvikReport.h"
#include "platform/classes/ScopeGuard.h"
#include "platform/sys/Process.h"
#include "tests/TestEnv.h"
#include "tests/TestTemp.h"
#include "tests/exceptions/ChildProcess.h"
#include "tests/exceptions/DnsReplies.h"
#include "tests/exceptions/MailClientStubs.h"

namespace fs = std::filesystem;
using DnsReplies::MxReply;

namespace {
// A CR is dropped only when an LF follows it, so "a\r\nb\r" becomes "a\nb\r". This lets bodies be
// compared whatever line endings the transport used.
std::string LfLines(std::string S) {
  std::string R;
  for (size_t I = 0; I < S.size(); ++I)
    if (!(S[I] == '\r' && I + 1 < S.size() && S[I + 1] == '\n')) R += S[I];
  return R;
}

// The interpreter is used both for the URL round trip and for the loopback SMTP server.
std::string Python() { return "/usr/bin/python3"; }

// Every byte value, and more than one Base64 line.
std::string BinaryBytes(size_t N) {
  std::string R;
  for (size_t I = 0; I < N; ++I) R += char((I * 7 + I / 256) & 0xFF);
  return R;
}

// A UDP server on the loopback that answers each MX query through Answer (its id, its bytes).
class TFakeDnsServer {
public:
  using TAnswerFn = std::function<std::string(unsigned Id, const std::string& Query)>;
  // Binding to port 0 on the loopback lets the kernel choose a free port, which getsockname reads
  // back. The 50 ms receive time-out makes recvfrom return often enough for Serve to see FStop.
  // The thread starts last, once the socket is ready.
  explicit TFakeDnsServer(TAnswerFn Answer) : FAnswer(std::move(Answer)) {
    FSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(FSocket, reinterpret_cast<sockaddr*>(&A), sizeof A);
    socklen_t Len = sizeof A;
    ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&A), &Len);
    FPort = ntohs(A.sin_port);
    timeval Tv{0, 50000};
    ::setsockopt(FSocket, SOL_SOCKET, SO_RCVTIMEO, &Tv, sizeof Tv);
    FThread = std::thread([this] { Serve(); });
  }
  // FStop is set and the thread joined before the socket is closed, so Serve never reads a closed
  // descriptor; the join waits about one receive time-out.
  ~TFakeDnsServer() {
    FStop = true;
    FThread.join();
    ::close(FSocket);
  }
  int Port() const { return FPort; }
  int Queries() const { return FQueries; }
  // The lock is needed because Serve writes FLastQuery on its own thread.
  std::string LastQuery() {
    std::lock_guard<std::mutex> L(FLock);
    return FLastQuery;
  }

private:
  void Serve() {
    while (!FStop) {
      char Buffer[1500];
      sockaddr_in From{};
      socklen_t Len = sizeof From;
      ssize_t N = ::recvfrom(FSocket, Buffer, sizeof Buffer, 0, reinterpret_cast<sockaddr*>(&From), &Len);
      // Time-outs (-1) and datagrams shorter than the 12-byte DNS header are skipped without
      // counting as queries.
      if (N < 12) continue;
      std::string Query(Buffer, size_t(N));
      {
        std::lock_guard<std::mutex> L(FLock);
        FLastQuery = Query;
      }
      ++FQueries;
      // The id is the first two bytes, big-endian: bytes 0x41 0x42 give 0x4142.
      std::string Reply = FAnswer(unsigned(uint8_t(Query[0])) << 8 | uint8_t(Query[1]), Query);
      // An empty answer sends nothing, which is how a server that never replies is played.
      if (!Reply.empty())
        ::sendto(FSocket, Reply.data(), Reply.size(), 0, reinterpret_cast<sockaddr*>(&From), Len);
    }
  }
  TAnswerFn FAnswer;
  int FSocket = -1, FPort = 0;
  std::atomic<bool> FStop{false};
  std::atomic<int> FQueries{0};
  std::mutex FLock;
  std::string FLastQuery;
  std::thread FThread;
};

// Points the MX lookup at the given servers while it lives.
struct TDnsServersScope {
  // SetDnsServers returns the list it replaces, and the destructor puts that list back.
  explicit TDnsServersScope(std::vector<TDnsServer> S) : Saved(SetDnsServers(std::move(S))) {}
  ~TDnsServersScope() { SetDnsServers(Saved); }
  std::vector<TDnsServer> Saved;
};

}  // namespace

// ---- Texts and codings ----

TEST(TarvikMail, SplitsRecipients) {
  // Both ';' and ',' separate, and spaces around entries are trimmed. A trailing separator adds no
  // entry, while an empty inner one is kept. Empty text still yields one empty entry.
  struct {
    const char* Text;
    std::vector<std::string> Expected;
  } Cases[] = {
      {"a;b,", {"a", "b"}},
      {"a,,b", {"a", "", "b"}},
      {"  x@y.com ; z@w.org  ", {"x@y.com", "z@w.org"}},
      {"", {""}},
  };
  for (const auto& C : Cases) EXPECT_EQ(SplitMailRecipients(C.Text), C.Expected) << C.Text;
}

TEST(TarvikMail, Base64LinesAndHeaderWords) {
  EXPECT_EQ(Base64Encode(""), "");
  // Every output line ends in CRLF, but empty input gives an empty string with no line break.
  EXPECT_EQ(Base64Encode("Man"), "TWFu\r\n");
  EXPECT_EQ(Base64Encode("Ma"), "TWE=\r\n");
  std::string Sixty(60, 'x');
  std::string One = Base64Encode(Sixty);
  // 60 bytes make 80 Base64 characters plus CRLF, 82 in all, on one line. One byte more spills
  // into a second line, "eA==".
  EXPECT_EQ(One.size(), 82u);
  EXPECT_EQ(One.substr(80), "\r\n");
  std::string Two = Base64Encode(Sixty + "x");
  EXPECT_EQ(Two.substr(82), "eA==\r\n");

  EXPECT_EQ(EncodeHeaderText("Plain subject"), "Plain subject");
  // A line break in a subject would start a header of its own.
  EXPECT_EQ(EncodeHeaderText("Falha\r\nBcc: x@y.com"), "Falha  Bcc: x@y.com");
  // Non-ASCII text becomes a UTF-8 Base64 encoded word.
  std::string Word = EncodeHeaderText("ação");
  EXPECT_EQ(Word, "=?UTF-8?B?YcOnw6Nv?=");
  // Long texts are cut into words between characters, never inside one.
  std::string Long;
  // Each of these characters takes two bytes in UTF-8, so 160 bytes are too many for one word. The
  // words are joined with CRLF and a space, and each stays within 75 characters.
  for (int I = 0; I < 40; ++I) Long += "çã";
  std::string Words = EncodeHeaderText(Long);
  EXPECT_NE(Words.find("\r\n =?UTF-8?B?"), std::string::npos);
  // Walks the folded pieces; Start jumps the three-character CRLF-space separator.
  for (size_t Start = 0; Start < Words.size();) {
    size_t End = Words.find("\r\n ", Start);
    std::string W = Words.substr(Start, End == std::string::npos ? std::string::npos : End - Start);
    EXPECT_LE(W.size(), 75u);
    Start = End == std::string::npos ? Words.size() : End + 3;
  }
}

TEST(TarvikMail, DotStuffing) {
  // Bare LF and bare CR become CRLF, and each line that starts with a dot gets one more: "\n.x"
  // becomes "\r\n..x" and "\r.." becomes "\r\n...".
  EXPECT_EQ(DotStuff(".\r\nabc\n.x\r..\r\n"), "..\r\nabc\r\n..x\r\n...\r\n");
  EXPECT_EQ(DotStuff("a.b"), "a.b");
}

TEST(TarvikMail, SmtpReplies) {
  struct {
    const char* Reply;
    bool Complete;
  } Cases[] = {
      {"220 ready\r\n", true},       {"220 ready", false},          {"250-a\r\n250-b\r\n", false},
      {"250-a\r\n250 b\r\n", true},  {"250\r\n", true},             {"garbage\r\n", true},
      {"", false},                   {"250-a\n250 b\n", true},
  };
  // A reply is complete once it ends in a line break and its last line has no dash after the code.
  // Text without a code counts as complete, and LF-only endings are accepted.
  for (const auto& C : Cases) EXPECT_EQ(SmtpReplyComplete(C.Reply), C.Complete) << C.Reply;
  EXPECT_EQ(SmtpReplyCode("354 go ahead\r\n"), 354);
  // With several lines, the code comes from the first one.
  EXPECT_EQ(SmtpReplyCode("250-first\r\n550 second\r\n"), 250);
  EXPECT_THROW(SmtpReplyCode("hello\r\n"), EConvertError);
}

TEST(TarvikMail, MailtoUrlRoundTrips) {
  std::string Subject = "Erro & aviso? #1 ação";
  std::string Body = "linha 1\nlinha 2 & a=b?c#d%25+\r\nfim";
  std::string Url = MailtoUrl("a@x.com; b+tag@y.org,", Subject, Body);
  EXPECT_EQ(Url.find_first_of(" \r\n#"), std::string::npos);
  // Python's urllib decodes the URL independently. The recipients come back joined by commas, with
  // the trailing empty entry dropped, and the body's bare LF comes back as CRLF.
  TChildProcess P = StartProgram(
      Python(), {"-c",
                 "import sys,urllib.parse as u\n"
                 "r=u.urlsplit(sys.argv[1]); q=u.parse_qs(r.query, keep_blank_values=True)\n"
                 "print(r.scheme); print(u.unquote(r.path).encode().hex())\n"
                 "print(q['Subject'][0].encode().hex()); print(q['Body'][0].encode().hex())",
                 Url});
  EXPECT_EQ(ReadChildLine(P), "mailto");
  EXPECT_EQ(Unhex(ReadChildLine(P)), "a@x.com,b+tag@y.org");
  EXPECT_EQ(Unhex(ReadChildLine(P)), Subject);
  EXPECT_EQ(Unhex(ReadChildLine(P)), "linha 1\r\nlinha 2 & a=b?c#d%25+\r\nfim");
  EXPECT_EQ(WaitChild(P), 0);
}

// ---- Message ----

TEST(TarvikMail, MessageLayout) {
  TTestTempFiles Temp;
  std::string Png = Temp.Path("Screenshot.png"), Log = Temp.Path("App.tvl");
  WriteFile(Png, BinaryBytes(61));
  WriteFile(Log, "report");
  // The empty path and the missing file are both skipped without failing the build.
  TMailMessage M{"from@x.com", "to@y.com", "Assunto", "Body", {Png, "", Temp.Path("missing.bin"), Log}, 46000.5, {}};
  std::string Text = BuildMailMessage(M);
  EXPECT_NE(Text.find("\r\nFrom: <from@x.com>\r\nSubject: Assunto\r\nTo: <to@y.com>\r\n"), std::string::npos);
  // Every message its own identifier, in the sender's domain.
  size_t Id = Text.find("\r\nMessage-ID: <");
  ASSERT_NE(Id, std::string::npos);
  std::string First = Text.substr(Id, Text.find("\r\n", Id + 2) - Id);
  // The identifier line has a fixed length, so its unique part always has the same width before
  // the sender's domain.
  EXPECT_EQ(First.size(), 2 + 12 + 33 + 7 + 1u) << First;
  EXPECT_EQ(First.substr(First.size() - 7), "@x.com>");
  // A second build of the same message gets a different identifier.
  EXPECT_EQ(BuildMailMessage(M).find(First), std::string::npos);
  EXPECT_NE(Text.find("Content-Type: multipart/mixed; boundary=\"=_xcjvnxkbhvfkxzhfdbvzldjhfv\";\r\n"
                      "MIME-Version: 1.0\r\nX-Priority: 1\r\nX-Library: TarvikLog 4.5.4\r\n\r\n"),
            std::string::npos);
  EXPECT_NE(Text.find("Content-Transfer-Encoding: 7bit\r\n\r\nBody\r\n"), std::string::npos);
  // The attachment's type comes from its extension: .png gives image/png, and the .tvl log gets
  // application/octet-stream.
  EXPECT_NE(Text.find("Content-Type: image/png;\r\n        name=\"" + ExtractFileName(Png) + "\""), std::string::npos);
  EXPECT_NE(Text.find("Content-Type: application/octet-stream;\r\n        name=\"" + ExtractFileName(Log) + "\""),
            std::string::npos);
  EXPECT_EQ(Text.find("missing.bin"), std::string::npos);
  // The closing delimiter is "--", the 28-character boundary, "--" and CRLF, 34 characters, at the
  // very end.
  EXPECT_EQ(Text.substr(Text.size() - 34), "--=_xcjvnxkbhvfkxzhfdbvzldjhfv--\r\n");
  // 8-bit text goes in Base64 with its character set.
  M.Body = "ação";
  // "ação" is six UTF-8 bytes, which Base64 turns into "YcOnw6Nv".
  EXPECT_NE(BuildMailMessage(M).find("charset=\"UTF-8\"\r\nContent-Transfer-Encoding: base64\r\n\r\nYcOnw6Nv\r\n"),
            std::string::npos);
}

// ---- Socket ----

TEST(TarvikSocket, NoAddressIsAFailureNotTheLocalHost) {
  // An unresolvable name, the unspecified address and an empty host all fail with the address
  // message. They must not fall back to connecting locally, so the stored address stays zero and
  // Connected stays false.
  for (const char* Host : {"no-such-host.invalid", "0.0.0.0", ""}) {
    TTarvikClientSocket S(Host, 1000, true, 25);
    try {
      S.Connect();
      ADD_FAILURE() << Host;
    } catch (const ETarvikSocketError& E) {
      // rfind at position 0 checks that the message starts with the quoted host.
      EXPECT_EQ(std::string(E.what()).rfind("Cannot find the address of \"" + std::string(Host) + "\"", 0), 0u)
          << E.what();
    }
    EXPECT_FALSE(S.Connected);
    EXPECT_EQ(S.Address.sin_addr.s_addr, 0u);
  }
  // A port nobody listens on.
  TTarvikClientSocket S("127.0.0.1", 1000, true, 1);
  EXPECT_THROW(S.Connect(), ETarvikSocketError);
}

TEST(TarvikSocket, TextEndsAtAPause) {
  int Listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(Listener, reinterpret_cast<sockaddr*>(&A), sizeof A), 0);
  socklen_t Len = sizeof A;
  ::getsockname(Listener, reinterpret_cast<sockaddr*>(&A), &Len);
  ::listen(Listener, 1);
  // The peer sends "one ", waits 20 ms, sends "piece", waits 900 ms, sends "two" and closes.
  std::thread Peer([Listener] {
    int C = ::accept(Listener, nullptr, nullptr);
    auto Send = [C](const char* T) { ::send(C, T, strlen(T), MSG_NOSIGNAL); };
    Send("one ");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Send("piece");
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    Send("two");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::close(C);
  });
  // IdleGapMs of 300 ends a reply after that much silence: the 20 ms pause keeps "one piece"
  // together, and the 900 ms pause splits off "two".
  TTarvikClientSocket S("127.0.0.1", 2000, true, ntohs(A.sin_port));
  S.IdleGapMs = 300;
  S.Connect();
  // Connect starts Log with one line naming the host and port.
  EXPECT_EQ(S.Log, Format("Connected to 127.0.0.1 port %d\r\n", {int(ntohs(A.sin_port))}));
  EXPECT_EQ(S.ReceiveReply(), "one piece");
  EXPECT_EQ(S.ReceiveReply(), "two");
  // The peer closed: no wait for the time-out.
  auto Start = std::chrono::steady_clock::now();
  // Once the peer has closed, the read fails at once instead of waiting, which the 1800 ms bound
  // checks.
  EXPECT_THROW(S.ReceiveReply(), ETarvikSocketError);
  EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::milliseconds(1800));
  Peer.join();
  ::close(Listener);
  // After its first line, Log holds every received byte in order with no separators.
  EXPECT_EQ(S.Log.substr(S.Log.find('\n') + 1), "one piecetwo");
}

// ---- DNS ----

TEST(TarvikDns, QueryLayout) {
  // The header carries id 0x4142 as the bytes 'A' 'B', with one question. Each label is preceded
  // by its length, and the final dot ends the name. Type 15 (MX) and class 1 (IN) follow, as the
  // DNS standard lays out.
  std::string Q = BuildMxQuery("mail.example.com.", 0x4142);
  EXPECT_EQ(Q, std::string("AB\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00", 12) + "\x04mail\x07" "example\x03" "com" +
                   std::string("\x00\x00\x0F\x00\x01", 5));
  // An empty name, an empty label or a leading dot throws, and so does a label of 64 bytes, one
  // over the limit.
  for (const char* Bad : {"", "a..b", ".x"}) EXPECT_THROW(BuildMxQuery(Bad, 1), ETarvikSocketError) << Bad;
  EXPECT_THROW(BuildMxQuery(std::string(64, 'a') + ".com", 1), ETarvikSocketError);
}

TEST(TarvikDns, RepliesGoodAndHostile) {
  using DnsReplies::TAnswer;
  const std::string D = "example.com";
  // With preferences 20, 10 and 10, the parser must pick preference 10 and, of the equal ones, the
  // first sent.
  std::string Two = MxReply(7, D, {{20, "mx20.example.com"}, {10, "mx10.other.org"}, {10, "later.example.com"}});
  // A CNAME record (type 5) whose data points back at offset 12, the question's name, so no MX is
  // present.
  std::string Cname = MxReply(7, D, {{0, "", 5, std::string("\xC0\x0C", 2)}});
  // The exchanger's name points at itself.
  std::string Loop = MxReply(7, D, {{10, "", 15, std::string("\x00\x0A\xC0\x00", 4)}});
  // The pointer's two bytes are patched to hold their own offset, with 0xC0 marking a pointer, so
  // following it lands on itself again.
  Loop[Loop.size() - 2] = char(0xC0 | ((Loop.size() - 2) >> 8));
  Loop[Loop.size() - 1] = char((Loop.size() - 2) & 0xFF);
  std::string PastEnd = MxReply(7, D, {{10, "", 15, std::string("\x00\x0A\xC3\xFF", 4)}});
  // A label byte of 0x41 has its top two bits set to 01, a reserved label type.
  std::string Reserved = MxReply(7, D, {{10, "", 15, std::string("\x00\x0A\x41x\x00", 5)}});
  std::string Claims = MxReply(7, D, {{30, "only.example.com"}});
  // Byte 7 is the low byte of the answer count, so the parser must stop at the reply's end and
  // keep the one answer present.
  Claims[7] = 5;  // five answers announced, one there
  // Cutting 20 bytes ends the reply inside the third answer, so only the first two count; cutting
  // 32 ends it inside the second, leaving mx20. Flags 0x8183 carry a name error, and 0x0100 has
  // the answer bit clear.
  struct {
    const char* Name;
    std::string Reply;
    uint16_t Id;
    std::string Expected;
  } Cases[] = {
      {"lowest preference, first of equals", Two, 7, "mx10.other.org"},
      {"wrong id", Two, 8, ""},
      {"truncated inside the third answer", Two.substr(0, Two.size() - 20), 7, "mx10.other.org"},
      {"truncated inside the second answer", Two.substr(0, Two.size() - 32), 7, "mx20.example.com"},
      {"cut inside the header", Two.substr(0, 11), 7, ""},
      {"cut inside the question", Two.substr(0, 20), 7, ""},
      {"not an MX answer", Cname, 7, ""},
      {"pointer loop", Loop, 7, ""},
      {"pointer past the end", PastEnd, 7, ""},
      {"reserved label type", Reserved, 7, ""},
      {"null MX", MxReply(7, D, {{0, ""}}), 7, ""},
      {"name error", MxReply(7, D, {{10, "mx.example.com"}}, 0x8183), 7, ""},
      {"a query, not an answer", MxReply(7, D, {{10, "mx.example.com"}}, 0x0100), 7, ""},
      {"more answers announced than sent", Claims, 7, "only.example.com"},
      {"control character in a label", MxReply(7, D, {{10, "m\nx.org"}}), 7, ""},
  };
  // An empty result means no usable exchanger was found.
  for (const auto& C : Cases) EXPECT_EQ(ParseMxReply(C.Reply.data(), C.Reply.size(), C.Id), C.Expected) << C.Name;
}

// NoMx replies with a name error, so the resolver goes on to the next server. WrongId's replies
// carry a different id and are ignored, and Silent never answers.
TEST(TarvikDns, ResolvesThroughLoopbackServers) {
  TFakeDnsServer NoMx([](unsigned Id, const std::string&) { return MxReply(Id, "example.com", {}, 0x8183); });
  TFakeDnsServer Good([](unsigned Id, const std::string&) {
    return MxReply(Id, "example.com", {{20, "b.example.com"}, {10, "a.example.com"}});
  });
  TFakeDnsServer WrongId([](unsigned Id, const std::string&) {
    return MxReply(Id ^ 1, "example.com", {{10, "spoofed.example.com"}});
  });
  TFakeDnsServer Silent([](unsigned, const std::string&) { return std::string(); });
  {
    TDnsServersScope S({{"127.0.0.1", NoMx.Port()}, {"127.0.0.1", Good.Port()}});
    // The domain after '@' is what gets looked up; a bare domain works the same way.
    EXPECT_EQ(ResolveMxHost("user@example.com"), "a.example.com");
    // Past the 12-byte header, the query holds the domain's name, then type MX and class IN.
    EXPECT_EQ(Good.LastQuery().substr(12), DnsReplies::Name("example.com") + std::string("\x00\x0F\x00\x01", 4));
    EXPECT_EQ(ResolveMxHost("example.com"), "a.example.com");
    // NoMx was asked once for each of the two lookups before Good answered.
    EXPECT_EQ(NoMx.Queries(), 2);
  }
  {
    TDnsServersScope S({{"127.0.0.1", WrongId.Port()}});
    try {
      ResolveMxHost("x@example.com");
      ADD_FAILURE();
    } catch (const ETarvikSocketError& E) {
      EXPECT_STREQ(E.what(), "Cannot resolve the \"example.com\" MX record.");
    }
  }
  {
    // A server that never answers ends the lookup: the next one is not asked.
    TDnsServersScope S({{"127.0.0.1", Silent.Port()}, {"127.0.0.1", Good.Port()}});
    int Before = Good.Queries();
    try {
      // With 300 as the second argument, the silent first server makes the lookup fail with a
      // time-out.
      ResolveMxHost("x@example.com", 300);
      ADD_FAILURE();
    } catch (const ETarvikSocketError& E) {
      EXPECT_STREQ(E.what(), "Socket timeout.");
    }
    EXPECT_EQ(Good.Queries(), Before);
  }
}

// ---- SMTP against a real server on the loopback ----

class TarvikSmtp : public ::testing::Test {
protected:
  // The folder name includes the process id. The script prints its port as its first output line,
  // and a line that does not parse leaves Port at 0, which SetUp turns into a failed assertion.
  static void SetUpTestSuite() {
    Folder = fs::temp_directory_path() / ("mor-smtp-" + std::to_string(getpid()));
    fs::create_directories(Folder);
    Server = StartProgram(Python(), {"-W", "ignore", MOR_SMTP_SERVER_SCRIPT, Folder.string()});
    Port = std::atoi(ReadChildLine(Server).c_str());
  }
  static void TearDownTestSuite() {
    ::close(Server.In);
    WaitChild(Server);
    fs::remove_all(Folder);
  }
  void SetUp() override {
    ASSERT_GT(Port, 0) << "the loopback mail server did not start";
    // The server keeps running across tests, so each test removes the previous events and message
    // files and sees only its own.
    for (const auto& E : fs::directory_iterator(Folder)) fs::remove(E.path());
    ClearInternalError();
  }
  // One line per event the server logs, read from the shared folder.
  static std::vector<std::string> Events() {
    std::vector<std::string> R;
    std::istringstream In(ReadFile((Folder / "events").string()));
    for (std::string L; std::getline(In, L);) R.push_back(L);
    return R;
  }
  // The messages received, in order, each as its fields (attachments as name, type, bytes).
  static std::vector<std::multimap<std::string, std::string>> Messages() {
    std::vector<std::multimap<std::string, std::string>> R;
    // The server numbers the messages of its whole run.
    std::map<int, fs::path> Files;
    // The number after the eight-character "message-" prefix is the map key, so the files come
    // back in numeric order, message-10 after message-9.
    for (const auto& E : fs::directory_iterator(Folder))
      if (E.path().filename().string().rfind("message-", 0) == 0)
        Files[std::atoi(E.path().filename().string().c_str() + 8)] = E.path();
    for (const auto& [N, Path] : Files) {
      std::multimap<std::string, std::string> M;
      std::istringstream In(ReadFile(Path.string()));
      for (std::string L; std::getline(In, L);) {
        // Each line is KEY=hex of the value. The multimap keeps repeated keys such as attachment
        // in the order the file lists them.
        size_t Eq = L.find('=');
        M.emplace(L.substr(0, Eq), Unhex(L.substr(Eq + 1)));
      }
      R.push_back(M);
    }
    return R;
  }
  static std::string One(const std::multimap<std::string, std::string>& M, const std::string& Key) {
    auto I = M.find(Key);
    return I == M.end() ? "<none>" : I->second;
  }
  // Send passes the suite's port and a fixed sender. SmtpSendMail takes its arguments in a
  // different order, with recipients after subject and password before user.
  static bool Send(const std::string& Recipients, const std::string& Subject, const std::string& Body,
                   const std::vector<std::string>& Attachments = {}, const std::string& User = "",
                   const std::string& Password = "", const std::string& Host = "127.0.0.1", bool Direct = false) {
    return SmtpSendMail(Direct, "reporter@app.example", Host, Attachments, Body, Subject, Recipients, Password, User,
                        Port);
  }

  static inline fs::path Folder;
  static inline TChildProcess Server;
  static inline int Port = 0;
  TQuietScope Quiet;
};

TEST_F(TarvikSmtp, WholeDialogueWithAuthAndAttachments) {
  TTestTempFiles Temp;
  std::string Png = Temp.Path("Screenshot.png"), Log = Temp.Path("Programa.tvl");
  const std::string PngBytes = BinaryBytes(5000), LogBytes = "relatório\r\n.\r\nfim\r\n";
  WriteFile(Png, PngBytes);
  WriteFile(Log, LogBytes);
  const std::string Subject = "Relatório de erro: ação inválida";
  const std::string Body = "Olá,\r\n.\r\n.hidden line\r\nQUIT\r\nsegue o relatório";
  int Percent = -1;
  std::vector<std::string> Statuses;
  // The second hook gets the step, the step count and a text, and the third gets a percentage. The
  // TFinally puts the old hooks back even when an assertion ends the test early.
  TSmtpProgressHooks Saved = SetSmtpProgressHooks(
      {nullptr, [&](int I, int N, const std::string& T) { Statuses.push_back(Format("%d/%d %s", {I, N, T})); },
       [&](int P) { Percent = P; }, nullptr});
  TFinally Restore([&] { SetSmtpProgressHooks(Saved); });
  // The empty attachment entry is skipped. The body's lone dot line and its "QUIT" line must
  // survive dot stuffing intact.
  EXPECT_TRUE(Send("a@x.example; b@y.example", Subject, Body, {Log, "", Png}, "user", "secret"));
  EXPECT_EQ(LastErrorCode(), eeNone) << LastErrorMessage();
  EXPECT_EQ(Percent, 100);
  EXPECT_EQ(Statuses.front(), "1/2 Connecting with SMTP server...");
  EXPECT_EQ(Statuses.back(), "2/2 Sending message...");

  std::vector<std::string> E = Events();
  // Each recipient gets its own dialogue of five events, so ten events cover two; the second
  // recipient's RCPT is its third event.
  ASSERT_EQ(E.size(), 10u);
  EXPECT_EQ(E[0].rfind("EHLO ", 0), 0u);
  EXPECT_EQ(E[1], "AUTH LOGIN user secret");
  EXPECT_EQ(E[2], "RCPT a@x.example 250");
  EXPECT_EQ(E[3], "DATA 1");
  EXPECT_EQ(E[4], "QUIT");
  EXPECT_EQ(E[7], "RCPT b@y.example 250");

  auto M = Messages();
  ASSERT_EQ(M.size(), 2u);
  EXPECT_EQ(One(M[0], "mail_from"), "reporter@app.example");
  EXPECT_EQ(One(M[0], "rcpt_to"), "a@x.example");
  EXPECT_EQ(One(M[1], "To"), "b@y.example");
  EXPECT_EQ(One(M[0], "Subject"), Subject);
  EXPECT_EQ(One(M[0], "X-Library"), "TarvikLog 4.5.4");
  EXPECT_EQ(One(M[0], "Message-ID").rfind("<", 0), 0u);
  // The last 13 characters are "@app.example>", the sender's domain.
  EXPECT_EQ(One(M[0], "Message-ID").substr(One(M[0], "Message-ID").size() - 13), "@app.example>");
  EXPECT_EQ(One(M[0], "content_type"), "multipart/mixed");
  EXPECT_EQ(One(M[0], "body_charset"), "utf-8");
  EXPECT_EQ(LfLines(One(M[0], "body")), LfLines(Body));
  std::vector<std::string> Names, Types, Bytes;
  for (auto [I, End] = M[0].equal_range("attachment_name"); I != End; ++I) Names.push_back(I->second);
  for (auto [I, End] = M[0].equal_range("attachment_type"); I != End; ++I) Types.push_back(I->second);
  for (auto [I, End] = M[0].equal_range("attachment"); I != End; ++I) Bytes.push_back(I->second);
  // Attachments keep their order in the list, with the empty entry dropped.
  EXPECT_EQ(Names, (std::vector<std::string>{ExtractFileName(Log), ExtractFileName(Png)}));
  EXPECT_EQ(Types, (std::vector<std::string>{"application/octet-stream", "image/png"}));
  ASSERT_EQ(Bytes.size(), 2u);
  // The log's ".\r\n" line reaches the server unchanged, so the stuffing was undone on receipt.
  EXPECT_EQ(Bytes[0], LogBytes);
  EXPECT_EQ(Bytes[1], PngBytes);
}

// With no user name the client greets with HELO, not EHLO, and never sends AUTH.
TEST_F(TarvikSmtp, HeloWithoutCredentialsAndNoHeaderInjection) {
  EXPECT_TRUE(Send("c@z.example,", "Falha\r\nBcc: evil@x.example", "plain"));
  std::vector<std::string> E = Events();
  ASSERT_FALSE(E.empty());
  EXPECT_EQ(E[0].rfind("HELO ", 0), 0u);
  for (const std::string& L : E) EXPECT_EQ(L.rfind("AUTH", 0), std::string::npos);
  auto M = Messages();
  ASSERT_EQ(M.size(), 1u);
  EXPECT_EQ(One(M[0], "Subject"), "Falha  Bcc: evil@x.example");
  EXPECT_EQ(One(M[0], "rcpt_to"), "c@z.example");
  // An address that would end the command early never reaches the server.
  EXPECT_FALSE(Send("d@z.example>\r\nRSET", "s", "b"));
  // The address containing '>' and a line break is refused before any message is sent, and the
  // refusal still records an SMTP error.
  EXPECT_EQ(LastErrorCode(), eeEmailSMTPError);
  EXPECT_EQ(Messages().size(), 1u);
}

TEST_F(TarvikSmtp, EachFailedRecipientIsReported) {
  EXPECT_FALSE(Send("refused@x.example; later@x.example; ok@x.example", "s", "b"));
  auto M = Messages();
  ASSERT_EQ(M.size(), 1u);
  EXPECT_EQ(One(M[0], "rcpt_to"), "ok@x.example");
  EXPECT_EQ(LastErrorCode(), eeEmailSMTPError);
  // The last failure's conversation, with the server's refusal.
  EXPECT_NE(LastErrorMessage().find("RCPT TO:<later@x.example>\r\n451 try again later"), std::string::npos)
      << LastErrorMessage();
  // The recorded message is the failing connection's log behind the "[SMTP] " prefix.
  EXPECT_EQ(LastErrorMessage().rfind("[SMTP] Connected to 127.0.0.1 port ", 0), 0u);

  // A refused password, and a password without a user name: nothing is sent.
  ClearInternalError();
  // A refused password fails at AUTH LOGIN. A password without a user name also fails, and neither
  // attempt delivers a message.
  EXPECT_FALSE(Send("ok@x.example", "s", "b", {}, "user", "wrong"));
  EXPECT_NE(LastErrorMessage().find("AUTH LOGIN"), std::string::npos) << LastErrorMessage();
  ClearInternalError();
  EXPECT_FALSE(Send("ok@x.example", "s", "b", {}, "", "secret"));
  EXPECT_EQ(LastErrorCode(), eeEmailSMTPError);
  EXPECT_EQ(Messages().size(), 1u);
  // No recipient at all is no success.
  EXPECT_FALSE(Send(" , ", "s", "b"));
}

// A server that accepts and never answers: the whole delivery, every recipient together, ends
// within its bound (the connection's own time-out is 30 s per recipient).
TEST_F(TarvikSmtp, ASilentServerHoldsTheDeliveryNoLongerThanItsBound) {
  // The default overall bound is 15000 ms. The test lowers it to 1500 and restores it through
  // TFinally, whatever the outcome.
  EXPECT_EQ(SmtpDeliveryTimeoutMs(), 15000);
  int Listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(Listener, 0);
  TFinally Close([Listener] { ::close(Listener); });
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t Len = sizeof A;
  ASSERT_EQ(::bind(Listener, reinterpret_cast<sockaddr*>(&A), sizeof A), 0);
  ASSERT_EQ(::listen(Listener, 8), 0);  // the kernel completes the connections; nobody speaks
  ASSERT_EQ(::getsockname(Listener, reinterpret_cast<sockaddr*>(&A), &Len), 0);
  int Saved = SmtpDeliveryTimeoutMs();
  SetSmtpDeliveryTimeoutMs(1500);
  TFinally Restore([Saved] { SetSmtpDeliveryTimeoutMs(Saved); });
  auto Start = std::chrono::steady_clock::now();
  // Both recipients go to a server that never speaks, so only the overall bound can end the call.
  EXPECT_FALSE(SmtpSendMail(false, "reporter@app.example", "127.0.0.1", {}, "b", "s", "a@x.example; b@x.example", "",
                            "", ntohs(A.sin_port)));
  auto Took = std::chrono::steady_clock::now() - Start;
  // Ten seconds leaves room over 1500 ms while staying far below one connection's own 30-second
  // wait.
  EXPECT_LT(Took, std::chrono::seconds(10));
  EXPECT_EQ(LastErrorCode(), eeEmailSMTPError);
  EXPECT_NE(LastErrorMessage().find("Socket timeout."), std::string::npos) << LastErrorMessage();
}

TEST_F(TarvikSmtp, DirectToTheMailExchanger) {
  TFakeDnsServer Dns([](unsigned Id, const std::string&) {
    return MxReply(Id, "dest.example", {{5, "localhost"}});
  });
  TFakeDnsServer Spoofed([](unsigned Id, const std::string&) { return MxReply(Id + 1, "dest.example", {{5, "x"}}); });
  {
    TDnsServersScope S({{"127.0.0.1", Dns.Port()}});
    // In direct mode the host argument is empty. The MX lookup yields localhost, and delivery uses
    // the suite's port, so the loopback server receives the message.
    EXPECT_TRUE(Send("someone@dest.example", "s", "b", {}, "", "", "", true));
    ASSERT_EQ(Messages().size(), 1u);
  }
  {
    TDnsServersScope S({{"127.0.0.1", Spoofed.Port()}});
    // The reply's id is one off, so the lookup fails. The one query shows the second recipient of
    // the same domain was never looked up.
    EXPECT_FALSE(Send("someone@dest.example; other@dest.example", "s", "b", {}, "", "", "", true));
    EXPECT_EQ(LastErrorMessage(), "[SMTP] Cannot resolve the \"dest.example\" MX record.");
    EXPECT_EQ(Spoofed.Queries(), 1);  // the lookup's failure stops the rest
    EXPECT_EQ(Messages().size(), 1u);
  }
}

TEST_F(TarvikSmtp, ReportByMailThroughTheServer) {
  // The options select the SMTP-server mode on the suite's loopback server.
  TTarvikModuleOptions O("", 0);
  O.SetMailSendMode(msSmtpServer);
  O.SetSmtpHost("127.0.0.1");
  O.SetSmtpPort(uint16_t(Port));
  O.SetMailRecipients("dev@x.example");
  O.SetMailSubject("Erro");
  O.SetMailText("Veja o anexo.");
  TTarvikReport Report;
  Report.MailText = "the report\nline 2";
  TMailRequest R;
  R.Options = &O;
  R.Report = &Report;
  std::vector<std::string> Codes;
  R.Action = [&](int Code, bool&) { Codes.push_back("action " + std::to_string(Code)); };
  // The handler sees code 4 and then code 5. The report goes as an attachment named after
  // OutputLogFile, with its LF turned into CRLF and a closing CRLF added.
  EXPECT_TRUE(SendReportByMail(R));
  EXPECT_EQ(Codes, (std::vector<std::string>{"action 4", "action 5"}));
  auto M = Messages();
  ASSERT_EQ(M.size(), 1u);
  EXPECT_EQ(One(M[0], "body"), "Veja o anexo.\r\n");
  EXPECT_EQ(One(M[0], "attachment_name"), ExtractFileName(O.OutputLogFile()));
  EXPECT_EQ(One(M[0], "attachment"), "the report\r\nline 2\r\n");

  // The report in the body; a handler that clears the flag at 4 stops the mail.
  O.SetMailLogInBody(true);
  // With MailLogInBody set, the report follows the mail text after blank lines, and nothing is
  // attached.
  R.Action = nullptr;
  EXPECT_TRUE(SendReportByMail(R));
  M = Messages();
  ASSERT_EQ(M.size(), 2u);
  EXPECT_EQ(LfLines(One(M[1], "body")), "Veja o anexo.\n\n\nthe report\nline 2");
  EXPECT_EQ(One(M[1], "attachment_name"), "<none>");
  R.Action = [](int Code, bool& Flag) {
    if (Code == 4) Flag = false;
  };
  // A handler that clears the flag at code 4 makes the call return false with no message sent.
  EXPECT_FALSE(SendReportByMail(R));
  EXPECT_EQ(Messages().size(), 2u);
}

// ---- The desktop's mail program ----

class TarvikMailClient : public TMailClientStubs {};

TEST_F(TarvikMailClient, HandsTheMailToXdgEmail) {
  Stub("xdg-email", 0);
  Stub("xdg-open", 0);
  TTestTempFiles Shots;
  std::string Shot = Shots.Path("Screenshot.png");
  WriteFile(Shot, "png");
  TMailRequest R = Request();
  R.ScreenshotPath = Shot;
  EXPECT_TRUE(SendReportByMail(R));
  std::vector<std::string> A = Args("xdg-email");
  // The arguments are --utf8, the subject, the body, two --attach pairs, and then the recipients.
  ASSERT_EQ(A.size(), 11u);
  EXPECT_EQ(std::vector<std::string>(A.begin(), A.begin() + 5),
            (std::vector<std::string>{"--utf8", "--subject", "Erro & aviso", "--body", "Texto & mais"}));
  EXPECT_EQ(A[5], "--attach");
  EXPECT_EQ(ExtractFileName(A[6]), ExtractFileName(O.OutputLogFile()));
  EXPECT_FALSE(FileExists(A[6]));  // the temporary copy is gone
  EXPECT_EQ(A[7], "--attach");
  EXPECT_EQ(A[8], Shot);
  // An entry that would read as an option is left out.
  EXPECT_EQ(std::vector<std::string>(A.begin() + 9, A.end()),
            (std::vector<std::string>{"dev@x.example", "ops@y.example"}));
  EXPECT_EQ(ReadFile(Dir + "/attached"), "report\r\n.\r\npng");
  EXPECT_FALSE(FileExists(Dir + "/xdg-open.args"));
}

TEST_F(TarvikMailClient, FallsBackToAMailtoUrl) {
  Stub("xdg-email", 3);
  Stub("xdg-open", 0);
  TMailRequest R = Request();
  // xdg-email exits with 3, which records eeEmailMAPIError. The call then falls back to xdg-open
  // with a mailto URL and still returns true.
  EXPECT_TRUE(SendReportByMail(R));
  EXPECT_EQ(LastErrorCode(), eeEmailMAPIError);
  EXPECT_EQ(LastErrorMessage(), "The mail program \"xdg-email\" ended with code 3.");
  std::vector<std::string> A = Args("xdg-open");
  ASSERT_EQ(A.size(), 1u);
  // The URL's body is the mail text, blank lines and the report, with CRLF endings.
  EXPECT_EQ(A[0], MailtoUrl(O.MailRecipients(), "Erro & aviso", "Texto & mais\r\n\r\n\r\nreport\r\n.\r\n"));

  // Neither program: a failure, and a retry when the handler asks for one.
  fs::remove(Dir + "/xdg-email");
  fs::remove(Dir + "/xdg-open");
  int Tries = 0;
  // With both programs gone, ActionError gets code 5. Setting Retry true on the first call makes
  // it try once more, two tries in all, before it gives up with eeEmailShellError.
  R.ActionError = [&](int Code, bool& Retry) {
    EXPECT_EQ(Code, 5);
    Retry = ++Tries < 2;
  };
  EXPECT_FALSE(SendReportByMail(R));
  EXPECT_EQ(Tries, 2);
  EXPECT_EQ(LastErrorCode(), eeEmailShellError);
  EXPECT_EQ(LastErrorMessage().rfind("Cannot start the mail program \"xdg-open\": ", 0), 0u);
}
