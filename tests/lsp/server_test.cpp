// vsc-language-server through its protocol: the built program on pipes, as an editor starts it.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lsp/protocol.h"
#include "tests/support/temp_dir.h"

using nlohmann::json;
using ::testing::HasSubstr;

namespace {

// The server as a child process. Reads wait until a whole message has come; a bound far above
// any answer's time keeps a hung server from hanging the test.
class Server {
 public:
  // One pipe feeds the child's standard input, the other brings its standard output back; standard
  // error stays shared with the test. If a pipe can't be made, the descriptors and pid_ keep their
  // -1, and the destructor has nothing to undo.
  explicit Server(std::vector<std::string> args = {}) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      // The child drops the parent's ends. Were it to keep in[1], it would hold a writer to its
      // own input open, and closing to_ in wait_exit() would never show it an end of input.
      close(in[1]);
      close(out[0]);
      // execv wants writable char pointers and a null at the end. The pointers lead into args, a
      // copy owned by this constructor, so they stay valid up to the call.
      std::vector<char*> argv = {const_cast<char*>(LSP_SERVER_PATH)};
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(LSP_SERVER_PATH, argv.data());
      // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied
      // from the test process, which would otherwise run or print a second time.
      _exit(127);
    }
    // The parent's copy of out[1] has to go too: while a writer is left, read() in next() sees no
    // end of file, and a server that has ended would look like a silent one until the poll runs
    // out.
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
    // Writing to a server that has ended then fails with an error instead of killing the whole
    // test program; raw() returns, and the test notices by the null that next() gives. The setting
    // holds for the process, not just this object.
    signal(SIGPIPE, SIG_IGN);
  }
  ~Server() {
    if (to_ >= 0) close(to_);
    if (from_ >= 0) close(from_);
    // The pid must be above zero, since kill() with -1 addresses every process it may signal.
    // After wait_exit() the pid is no longer ours and may belong to another process, hence
    // reaped_.
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // Sends bytes as they are, so a test can also send broken framing; send() is the way for
  // well-formed messages. A pipe may take only part of a write, so the loop goes on from where the
  // last one stopped.
  void raw(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(to_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
  void send(const json& j) { raw(frame(j.dump())); }
  void request(int id, const std::string& method, json params = json::object()) {
    send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
  }
  // Without an id this is a notification in JSON-RPC, which gets no response; don't wait for one
  // with reply().
  void notify(const std::string& method, json params = json::object()) {
    send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
  }

  // The next message; null when the server has closed its output.
  json next() {
    // A read may bring half a message or several at once, so the buffer is tried before the pipe
    // is read again. With "Content-Length: 17" the header ends at 18, the body starts at 22, and
    // the message is whole once 39 bytes are there. The number is taken after the first colon, so
    // Content-Length has to be the first header field.
    for (;;) {
      const size_t end = buffered_.find("\r\n\r\n");
      if (end != std::string::npos) {
        const size_t length = std::stoul(buffered_.substr(buffered_.find(':') + 1));
        if (buffered_.size() >= end + 4 + length) {
          json j = json::parse(buffered_.substr(end + 4, length));
          buffered_.erase(0, end + 4 + length);
          return j;
        }
      }
      pollfd p{from_, POLLIN, 0};
      // The bound of 60 seconds is for one wait, not for a whole message. When it runs out the
      // caller gets the same null as for a closed output.
      if (poll(&p, 1, 60000) <= 0) return nullptr;
      char chunk[65536];
      const ssize_t n = read(from_, chunk, sizeof chunk);
      if (n <= 0) return nullptr;
      buffered_.append(chunk, static_cast<size_t>(n));
    }
  }
  // The next message that is no diagnostics notification.
  json reply() {
    // Responses carry no method, so the default "" lets them through. Diagnostics skipped here are
    // dropped for good: a test that wants them calls diagnostics() before reply().
    for (;;) {
      json j = next();
      if (j.is_null() || j.value("method", "") != "textDocument/publishDiagnostics") return j;
    }
  }
  // The counterpart of reply(): it drops responses and other notifications until diagnostics come,
  // so read an expected response first.
  json diagnostics() {
    for (;;) {
      json j = next();
      if (j.is_null() || j.value("method", "") == "textDocument/publishDiagnostics") return j;
    }
  }
  // Closes the server's input first, so that one still reading sees its end, then waits without a
  // time limit. Gives the exit status, or -1 when a signal ended the server. Nothing can be sent
  // afterwards.
  int wait_exit() {
    close(to_);
    to_ = -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  bool reaped_ = false;
  // Bytes read but not yet handed out; between calls of next() it starts at the header of a
  // message.
  std::string buffered_;
};

const char script[] =
    "menu \"%5,5%@7,112@ Read \xE2\x94\x80 @YELOW@mail\"\n"
    "  hotkey R\n"
    "  downgoto 2\n"
    "menu \"%5,6%@7,112@ Files\"\n";
const char uri[] = "file:///tmp/vandrel-lsp-test/MAIN.VSC";

json open_params() {
  return {
      {"textDocument", {{"uri", uri}, {"languageId", "vsc"}, {"version", 1}, {"text", script}}}};
}

json at(int line, int character) {
  return {{"textDocument", {{"uri", uri}}},
          {"position", {{"line", line}, {"character", character}}}};
}

// Brings a server to the state most requests need: initialized, with the script open. The
// diagnostics for the opening are left unread; reply() passes over them, but next() would return
// them.
void start(Server& s, json capabilities = json::object()) {
  s.request(1, "initialize", {{"capabilities", capabilities}});
  ASSERT_TRUE(s.reply().contains("result"));
  s.notify("initialized");
  s.notify("textDocument/didOpen", open_params());
}

}  // namespace

// The diagnostics an editor gets on opening and on a change, in its units.
TEST(ServerTest, DiagnosticsOnOpenAndChange) {
  for (const bool utf8 : {false, true}) {
    Server s;
    json caps = json::object();
    // Only a client that offers UTF-8 may get it; one that says nothing gets UTF-16, the
    // protocol's default.
    if (utf8) caps = {{"general", {{"positionEncodings", {"utf-8", "utf-16"}}}}};
    s.request(1, "initialize", {{"capabilities", caps}});
    const json init = s.reply();
    EXPECT_EQ(init["result"]["capabilities"]["positionEncoding"], utf8 ? "utf-8" : "utf-16");
    s.notify("textDocument/didOpen", open_params());
    const json d = s.diagnostics();
    ASSERT_FALSE(d.is_null());
    ASSERT_EQ(d["params"]["diagnostics"].size(), 1u) << d.dump();
    const json& first = d["params"]["diagnostics"][0];
    EXPECT_EQ(first["code"], "code");
    // Severity 2 is a warning in the protocol.
    EXPECT_EQ(first["severity"], 2);
    // The colour word after the box-drawing character: one UTF-16 unit, three UTF-8 bytes.
    EXPECT_EQ(first["range"]["start"], json({{"line", 0}, {"character", utf8 ? 29 : 27}}));
    // A change without a range replaces the whole text, so the YELOW finding must be gone. The
    // innermost braces make an object, the next ones the array around it.
    s.notify("textDocument/didChange",
             {{"textDocument", {{"uri", uri}, {"version", 2}}},
              {"contentChanges", {{{"text", "menu \"Fine\"\n  hotkee F\n"}}}}});
    const json changed = s.diagnostics();
    ASSERT_EQ(changed["params"]["diagnostics"].size(), 2u) << changed.dump();
    // The one misspelt keyword gives two findings at the same place, compared in either order.
    // dump() sorts the keys, which puts "character" before "line".
    std::vector<std::string> seen;
    for (const json& c : changed["params"]["diagnostics"])
      seen.push_back(c["code"].get<std::string>() + " " + c["range"]["start"].dump());
    EXPECT_THAT(seen, ::testing::UnorderedElementsAre(R"(load {"character":2,"line":1})",
                                                      R"(keyword {"character":2,"line":1})"));
    s.request(9, "shutdown");
    EXPECT_TRUE(s.reply()["result"].is_null());
    s.notify("exit");
    EXPECT_EQ(s.wait_exit(), 0);
  }
}

// Each hostile input gets the protocol's answer, and the server answers the request after it.
TEST(ServerTest, HostileInputsGetTheirErrorAndTheServerGoesOn) {
  // One byte over the limit, and sent in full: the server has to get past the whole body to find
  // the next header.
  const std::string big(max_message_bytes + 1, ' ');
  struct Case {
    const char* what;
    std::string bytes;
    int error;          // the error code of the answer; 0: a result; 1: no answer at all
    // Null is for messages whose id can't be read. The malformed JSON holds an id of 5 in its
    // text, yet its answer carries null.
    json id = nullptr;  // the id the answer carries
  } cases[] = {
      {"oversized", "Content-Length: " + std::to_string(big.size()) + "\r\n\r\n" + big,
       rpc_error::invalid_request},
      {"a header that is none", "Nonsense\r\n\r\n", rpc_error::parse_error},
      {"no Content-Length", "Content-Type: x\r\n\r\n", rpc_error::parse_error},
      {"a length that is no number", "Content-Length: 12x\r\n\r\n", rpc_error::parse_error},
      {"a negative length", "Content-Length: -5\r\n\r\n", rpc_error::parse_error},
      {"malformed JSON", frame("{\"jsonrpc\":\"2.0\",\"id\":5,"), rpc_error::parse_error},
      {"JSON that is no message", frame("[1,2,3]"), rpc_error::invalid_request},
      {"no method", frame(R"({"jsonrpc":"2.0","id":6})"), rpc_error::invalid_request, 6},
      {"an id that is an object", frame(R"({"jsonrpc":"2.0","id":{},"method":"shutdown"})"),
       rpc_error::invalid_request},
      {"an unknown method", frame(R"({"jsonrpc":"2.0","id":7,"method":"textDocument/nothing"})"),
       rpc_error::method_not_found, 7},
      {"an unknown notification", frame(R"({"jsonrpc":"2.0","method":"workspace/nothing"})"), 1},
      {"a notification with bad params",
       frame(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":3}})"),
       1},
      {"a line past the end",
       frame(json({{"jsonrpc", "2.0"},
                   {"id", 8},
                   {"method", "textDocument/hover"},
                   {"params", at(9999, 0)}})
                 .dump()),
       0, 8},
      {"a character past the line",
       frame(json({{"jsonrpc", "2.0"},
                   {"id", 9},
                   {"method", "textDocument/completion"},
                   {"params", at(1, 9999)}})
                 .dump()),
       0, 9},
      {"a negative character",
       frame(json({{"jsonrpc", "2.0"},
                   {"id", 10},
                   {"method", "textDocument/hover"},
                   {"params", at(0, -1)}})
                 .dump()),
       rpc_error::invalid_params, 10},
      {"a position that is a string",
       frame(
           R"({"jsonrpc":"2.0","id":11,"method":"textDocument/definition","params":{"textDocument":{"uri":"file:///tmp/vandrel-lsp-test/MAIN.VSC"},"position":"0:0"}})"),
       rpc_error::invalid_params, 11},
      {"a document not open",
       frame(
           R"({"jsonrpc":"2.0","id":12,"method":"textDocument/hover","params":{"textDocument":{"uri":"file:///nowhere.vsc"},"position":{"line":0,"character":0}}})"),
       rpc_error::invalid_params, 12},
      {"initialize again", frame(R"({"jsonrpc":"2.0","id":13,"method":"initialize","params":{}})"),
       rpc_error::invalid_request, 13},
  };
  Server s;
  start(s);
  ASSERT_FALSE(s.diagnostics().is_null());
  // Starts above the ids used in the cases, so a leftover answer can't pass for the one to the
  // hover.
  int next_id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s.raw(c.bytes);
    // A case that expects silence is checked by the hover below: an unwanted answer would come
    // first, and its id would not match.
    if (c.error != 1) {
      const json answer = s.reply();
      ASSERT_FALSE(answer.is_null()) << "the server stopped";
      EXPECT_EQ(answer["id"], c.id);
      if (c.error == 0) {
        EXPECT_TRUE(answer.contains("result")) << answer.dump();
      } else {
        EXPECT_EQ(answer["error"]["code"], c.error) << answer.dump();
      }
    }
    // The next request is answered: a hover on the hotkey.
    const int id = next_id++;
    s.request(id, "textDocument/hover", at(1, 9));
    const json answer = s.reply();
    ASSERT_FALSE(answer.is_null()) << "the server stopped";
    EXPECT_EQ(answer["id"], id);
    EXPECT_THAT(answer["result"]["contents"]["value"].get<std::string>(),
                HasSubstr("Chooses option 1"));
  }
}

// Before initialize and after shutdown, requests are refused; exit without shutdown is status 1.
TEST(ServerTest, LifeCycle) {
  Server s;
  // The refusal must leave the server usable, as start() initializes the same process next.
  s.request(1, "textDocument/hover", at(0, 0));
  EXPECT_EQ(s.reply()["error"]["code"], rpc_error::server_not_initialized);
  start(s);
  s.request(2, "shutdown");
  EXPECT_TRUE(s.reply().contains("result"));
  s.request(3, "textDocument/hover", at(0, 0));
  EXPECT_EQ(s.reply()["error"]["code"], rpc_error::invalid_request);
  s.notify("exit");
  EXPECT_EQ(s.wait_exit(), 0);

  Server t;
  start(t);
  t.notify("exit");
  EXPECT_EQ(t.wait_exit(), 1);
}

// A message that stops halfway is given up once its time is over, and the server ends.
TEST(ServerTest, AStalledMessageEndsTheServer) {
  Server s({"--message-timeout=100"});
  start(s);
  // Promises 100 bytes and sends 11. The pipe stays open, so only the time limit can tell the
  // server that the rest isn't coming.
  s.raw("Content-Length: 100\r\n\r\n{\"jsonrpc\":");
  // The diagnostics for the opened script are ahead in the pipe and must be taken first, or next()
  // would return them instead of the null.
  EXPECT_FALSE(s.diagnostics().is_null());
  EXPECT_TRUE(s.next().is_null());  // the server closed its output
  EXPECT_EQ(s.wait_exit(), 1);
}

// Hover, completion, definition, outline and code actions as JSON.
TEST(ServerTest, Answers) {
  Server s;
  start(s);
  s.request(2, "textDocument/hover", at(0, 13));
  EXPECT_THAT(s.reply()["result"]["contents"]["value"].get<std::string>(),
              HasSubstr("normal: LIGHTGRAY on BLACK (7)"));
  s.request(3, "textDocument/definition", at(2, 11));
  const json def = s.reply()["result"];
  ASSERT_EQ(def.size(), 1u);
  EXPECT_EQ(def[0]["uri"], uri);
  EXPECT_EQ(def[0]["range"]["start"]["line"], 3);
  s.request(4, "textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}});
  const json symbols = s.reply()["result"];
  ASSERT_EQ(symbols.size(), 2u);
  // The name is the option's text with the position and colour codes taken out and the leading
  // blank trimmed.
  EXPECT_EQ(symbols[0]["name"], "Read \xE2\x94\x80 mail");
  EXPECT_EQ(symbols[1]["name"], "Files");
  // The range runs past the line's 38 units and so covers the misspelt colour. The context lists
  // no diagnostics, so the one attached to the action comes from the server itself.
  s.request(
      5, "textDocument/codeAction",
      {{"textDocument", {{"uri", uri}}},
       {"range",
        {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 40}}}}},
       {"context", {{"diagnostics", json::array()}}}});
  const json actions = s.reply()["result"];
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0]["kind"], "quickfix");
  EXPECT_EQ(actions[0]["edit"]["changes"][uri][0]["newText"], "YELLOW");
  EXPECT_EQ(actions[0]["diagnostics"][0]["code"], "code");
  s.request(6, "textDocument/completion", at(1, 2));
  const json items = s.reply()["result"]["items"];
  EXPECT_FALSE(items.empty());
}

// The program gives the art doctor's findings on the screen files, as vsccheck does: a row drawn
// to column 80 and then a line end is one row lower on the player's screen than on a terminal
// of today. Mended on disk, the finding goes with the next change.
TEST(ServerTest, ScreenFilesGetTheArtDoctorsFindings) {
  TempDir dir;
  const std::string art = dir.path() + "/MAIN.ANS";
  dir.write("MAIN.ANS", "\x1b[2J\x1b[H" + std::string(80, '=') + "\r\nsecond row");
  // The script is never written to disk, its text travels in didOpen; only the screen file must
  // really lie in that directory.
  const std::string script_uri = path_uri(dir.path() + "/MAIN.VSC");
  const std::string text = "show \"MAIN\"\nmenu \"%5,5%Files\"\n";
  Server s;
  // start() is not used here because it would open the fixed script instead of this one.
  s.request(1, "initialize", {{"capabilities", json::object()}});
  ASSERT_TRUE(s.reply().contains("result"));
  s.notify("textDocument/didOpen",
           {{"textDocument",
             {{"uri", script_uri}, {"languageId", "vsc"}, {"version", 1}, {"text", text}}}});
  const json d = s.diagnostics();
  ASSERT_FALSE(d.is_null());
  // The checker's own finding on the player's screen, and the doctor's on a terminal of today.
  std::vector<std::string> doctor;
  for (const json& f : d["params"]["diagnostics"]) {
    // Other findings on this script are no concern of this test; those on the screen file sit at
    // the show line that names it.
    if (f["code"] != "screen-file") continue;
    EXPECT_EQ(f["range"]["start"], json({{"line", 0}, {"character", 0}}));
    doctor.push_back(f["message"].get<std::string>());
  }
  ASSERT_EQ(doctor.size(), 2u) << d.dump();
  EXPECT_THAT(doctor[0], HasSubstr("MAIN.ANS: its line 1 ends right after a full 80-column row"));
  EXPECT_THAT(doctor[1], HasSubstr("row 1 is drawn to column 80 and then a line end follows"));
  EXPECT_THAT(doctor[1], HasSubstr("a terminal of today (modern) keeps it on column 80"));

  // The line end is replaced by a cursor move to row 2, column 1, which gives the same row
  // wherever the cursor stood after column 80.
  dir.write("MAIN.ANS", "\x1b[2J\x1b[H" + std::string(80, '=') + "\x1b[2;1Hsecond row");
  // Writing the file sends the server nothing; the added comment line gives it a change to check
  // the script again.
  s.notify("textDocument/didChange", {{"textDocument", {{"uri", script_uri}, {"version", 2}}},
                                      {"contentChanges", {{{"text", text + "; mended\n"}}}}});
  const json after = s.diagnostics();
  for (const json& f : after["params"]["diagnostics"])
    EXPECT_NE(f["code"], "screen-file") << after.dump();
}
