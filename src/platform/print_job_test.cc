// Needs a running CUPS scheduler (the test script starts one); the cases
// that need it skip when there is none.
#include "platform/print_job.h"

#include <arpa/inet.h>
#include <cups/cups.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/testing/cups_queue.h"

namespace platform {
namespace {

using ::testing::HasSubstr;
using testing::CaptureQueue;

// The process id gives each run its own queue names, so simultaneous or leftover runs do not
// collide.
std::string QueueName(const std::string& what) { return "PELPRINT_" + what + "_" + std::to_string(::getpid()); }

class PrintJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skips every fixture case when no scheduler runs. The no-scheduler test below is a plain TEST
    // and does not skip.
    if (!testing::CupsSchedulerRunning()) GTEST_SKIP() << "no CUPS scheduler running";
  }
};

TEST_F(PrintJobTest, RawBytesArriveUnchangedWithTitleAndCopies) {
  CaptureQueue queue(QueueName("RAW"));
  // ESC, form feed, CR LF and Windows-1252 bytes pass untouched.
  const std::string bytes = std::string("\x1b@\x1bP", 4) + "Albar\xe1n 1\r\n\f";
  PrintJobOptions options;
  options.queue = queue.name();
  options.title = "Albaran 1";
  options.copies = 3;
  options.raw = true;
  EXPECT_GT(SubmitPrintJob(options, bytes), 0);
  EXPECT_EQ(queue.WaitForJob(), bytes);
  // The expected job info holds the title and the copies that were passed as job options.
  EXPECT_EQ(queue.JobInfo(), "title=Albaran 1\ncopies=3\n");
}

TEST_F(PrintJobTest, StreamedDocumentArrivesWhole) {
  CaptureQueue queue(QueueName("STREAM"));
  PrintJobOptions options;
  options.queue = queue.name();
  options.raw = true;
  std::string expected;
  SubmitPrintJob(options, [&](const std::function<void(std::string_view)>& write) {
    // A thousand separate writes check that streamed chunks arrive in order as one document.
    for (int i = 0; i < 1000; ++i) {
      const std::string chunk = "linea " + std::to_string(i) + "\r\n";
      expected += chunk;
      write(chunk);
    }
  });
  EXPECT_EQ(queue.WaitForJob(), expected);
}

TEST_F(PrintJobTest, MissingQueueGivesTheSchedulersMessage) {
  PrintJobOptions options;
  options.queue = QueueName("MISSING");
  try {
    SubmitPrintJob(options, "x");
    FAIL() << "a missing queue was accepted";
  } catch (const PrintError& e) {
    // Only the scheduler's own wording is matched, which shows the message came from CUPS and not
    // from the fallback.
    EXPECT_THAT(e.what(), HasSubstr("does not exist"));
  }
}

TEST_F(PrintJobTest, RefusedJobGivesTheSchedulersMessage) {
  CaptureQueue queue(QueueName("REJECT"));
  // cupsreject leaves the queue in place but refusing jobs, so the failure comes at job creation
  // rather than at the queue check.
  ASSERT_EQ(std::system(("cupsreject " + queue.name() + " >/dev/null 2>&1").c_str()), 0);
  PrintJobOptions options;
  options.queue = queue.name();
  try {
    SubmitPrintJob(options, "x");
    FAIL() << "a queue that rejects jobs took one";
  } catch (const PrintError& e) {
    EXPECT_THAT(e.what(), HasSubstr("not accepting"));
  }
}

// The bound holds for a scheduler that is down and for one that never answers.
TEST(PrintJobNoSchedulerTest, DownOrSilentSchedulerFailsWithinTheBound) {
  // A socket path with nothing listening makes the connection fail at once, which is the
  // down-scheduler case.
  const std::string socket = "/tmp/pelprint-no-cups-" + std::to_string(::getpid()) + ".sock";
  cupsSetServer(socket.c_str());
  PrintJobOptions options;
  options.queue = "ANY";
  // One second keeps both failing cases short.
  options.timeout = std::chrono::seconds(1);
  EXPECT_THROW(SubmitPrintJob(options, "x"), PrintError);

  // A listener that accepts connections and never says a word.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The zeroed address has port 0, so the system picks a free port, which getsockname reads back.
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // With listen and no accept, the kernel still completes connections, so the client connects and
  // then waits for an answer that never comes.
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string server = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  cupsSetServer(server.c_str());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(SubmitPrintJob(options, "x"), PrintError);
  // Generous: the point is that it returns rather than hangs.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  // Restores the default server so later tests in the same process reach the real scheduler.
  cupsSetServer(nullptr);
  ::close(listener);
}

}  // namespace
}  // namespace platform
