// LPT1 as a CUPS queue ("cups:" or "cups:QUEUE"): the bytes go to the queue
// as one raw job (application/vnd.cups-raw), made at the first byte, closed
// and checked at the printer's close. A run that ends before that (Ctrl-C, a
// signal, a run-time error) cancels its job through a watcher process that
// holds a pipe to the run: the pipe closes when the run ends however it
// ends, and the watcher then cancels the job unless the run said that it
// finished. The signal handlers stay as they are, and nothing of the queue
// runs in them.
#include <cups/cups.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "common/dos_errors.h"
#include "host/job_name.h"
#include "host/posix/print_queue.h"

namespace {

using namespace DosError;

constexpr char QueuePrefix[] = "cups:";
constexpr std::size_t QueuePrefixLength = sizeof QueuePrefix - 1;

// The longest wait for the print service while a queue is looked up, in
// seconds; writes wait for it as for a device.
constexpr double LookupSeconds = 10.0;

// A request of IPP failed: the DOS error of a lookup. A queue that the
// service does not know is not found; one the user may not use, access
// denied; anything else (a service that stopped, went away or is busy) is
// a printer that is not ready.
int LookupError(ipp_status_t status) {
  switch (status) {
    case IPP_STATUS_ERROR_NOT_FOUND:
    case IPP_STATUS_ERROR_GONE:
      return FileNotFound;
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
      return AccessDenied;
    default:
      return NotReady;
  }
}

// The errors of a connection that the service closed or that broke: the
// service went away, as a printer that is switched off.
bool ServiceGone(int error) {
  return error == EPIPE || error == ECONNRESET || error == ECONNREFUSED ||
         error == ENOTCONN || error == ETIMEDOUT || error == ECONNABORTED;
}

double Now() {
  timespec now = {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) +
         static_cast<double>(now.tv_nsec) / 1e9;
}

// Whether the user `user` is in the group `group` (a "@group" entry of a
// queue's lists), by the system's group database.
bool InGroup(const char* user, const char* name) {
  const struct group* entry = ::getgrnam(name);
  if (entry == nullptr) return false;
  for (char* const* member = entry->gr_mem; *member != nullptr; ++member) {
    if (std::strcmp(*member, user) == 0) return true;
  }
  const passwd* account = ::getpwnam(user);
  return account != nullptr && account->pw_gid == entry->gr_gid;
}

// Whether one of the names of `list` (users, "@group"s, "all") is `user`.
bool Lists(ipp_attribute_t* list, const char* user) {
  for (int i = 0; i < ippGetCount(list); ++i) {
    const char* name = ippGetString(list, i, nullptr);
    if (name == nullptr) continue;
    if (std::strcmp(name, "all") == 0) return true;
    if (name[0] == '@' ? InGroup(user, name + 1) : strcasecmp(name, user) == 0) {
      return true;
    }
  }
  return false;
}

class CupsQueue final : public PrintQueue {
 public:
  explicit CupsQueue(const char* name) {
    std::snprintf(queue_, sizeof queue_, "%s", name);
    MakeJobName(ProgramName(), "", jobName_);
  }
  ~CupsQueue() override { Abandon(); }

  int Open() override;
  void NameJob(const char* image) override {
    MakeJobName(ProgramName(), image, jobName_);
  }
  int Write(const std::uint8_t* data, std::size_t size) override;
  int Close() override;

 private:
  static const char* ProgramName();
  // The timeout callback of the connection: while a queue is looked up,
  // give up at the deadline; afterwards, wait as a device write waits.
  static int KeepWaiting(http_t*, void* queue) {
    const auto* self = static_cast<const CupsQueue*>(queue);
    return !self->lookingUp_ || Now() < self->deadline_;
  }
  // The queue's state for a print: 0, 5 when the user may not print to
  // it, 152 when it is stopped or refuses jobs, or the error of the
  // request.
  int CheckState();
  // Makes the job and starts its document: 0, 152 or 160.
  int StartJob();
  // Starts the watcher of the job: whether it runs.
  bool StartWatcher();
  // Lets the job go, cancelled unless finished; closes the connection.
  void Abandon();
  // Tells the watcher that the job is finished, and waits for it to end.
  void ReleaseWatcher();
  int WriteError() const {
    return ServiceGone(httpError(http_)) ? NotReady : WriteFault;
  }

  char queue_[1024] = {};        // as configured; empty for the default
  char destination_[1024] = {};  // the queue found
  char uri_[2048] = {};          // its printer-uri
  JobNameText jobName_ = {};
  http_t* http_ = nullptr;
  bool lookingUp_ = false;
  double deadline_ = 0;
  bool open_ = false;
  int job_ = 0;              // the job's id, 0 for none yet
  bool documentOpen_ = false;
  bool startFailed_ = false;
  int watcherPipe_ = -1;     // the write end held by the run
  pid_t watcher_ = -1;
};

const char* CupsQueue::ProgramName() {
#if defined(__GLIBC__)
  return program_invocation_short_name;
#else
  return getprogname();
#endif
}

int CupsQueue::Open() {
  Abandon();
  lookingUp_ = true;
  deadline_ = Now() + LookupSeconds;
  http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC,
                       cupsEncryption(), 1,
                       static_cast<int>(LookupSeconds * 1000), nullptr);
  if (http_ == nullptr) return NotReady;
  httpSetTimeout(http_, 1.0, KeepWaiting, this);
  cups_dest_t* dest =
      cupsGetNamedDest(http_, queue_[0] != '\0' ? queue_ : nullptr, nullptr);
  if (dest == nullptr) {
    const ipp_status_t status = cupsLastError();
    Abandon();
    // No queue of that name, or no default destination at all.
    return status <= IPP_STATUS_OK_EVENTS_COMPLETE ? FileNotFound
                                                   : LookupError(status);
  }
  std::snprintf(destination_, sizeof destination_, "%s", dest->name);
  const char* uri =
      cupsGetOption("printer-uri-supported", dest->num_options, dest->options);
  if (uri != nullptr) {
    std::snprintf(uri_, sizeof uri_, "%s", uri);
  } else {
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri_, sizeof uri_, "ipp", nullptr,
                     "localhost", ippPort(), "/printers/%s", destination_);
  }
  cupsFreeDests(1, dest);
  if (const int error = CheckState()) {
    Abandon();
    return error;
  }
  lookingUp_ = false;
  open_ = true;
  return 0;
}

int CupsQueue::CheckState() {
  static const char* const Wanted[] = {
      "printer-state", "printer-is-accepting-jobs",
      "requesting-user-name-allowed", "requesting-user-name-denied"};
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri",
               nullptr, uri_);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME,
               "requesting-user-name", nullptr, cupsUser());
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD,
                "requested-attributes", sizeof Wanted / sizeof Wanted[0],
                nullptr, Wanted);
  ipp_t* response = cupsDoRequest(http_, request, "/");
  const ipp_status_t status = cupsLastError();
  if (response == nullptr || status > IPP_STATUS_OK_EVENTS_COMPLETE) {
    ippDelete(response);
    return LookupError(status);
  }
  int error = 0;
  const char* user = cupsUser();
  if (ipp_attribute_t* allowed = ippFindAttribute(
          response, "requesting-user-name-allowed", IPP_TAG_ZERO);
      allowed != nullptr && !Lists(allowed, user)) {
    error = AccessDenied;
  }
  if (ipp_attribute_t* denied = ippFindAttribute(
          response, "requesting-user-name-denied", IPP_TAG_ZERO);
      denied != nullptr && Lists(denied, user)) {
    error = AccessDenied;
  }
  ipp_attribute_t* state =
      ippFindAttribute(response, "printer-state", IPP_TAG_ENUM);
  if (error == 0 && state != nullptr &&
      ippGetInteger(state, 0) == IPP_PSTATE_STOPPED) {
    error = NotReady;
  }
  ipp_attribute_t* accepting =
      ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
  if (error == 0 && accepting != nullptr && !ippGetBoolean(accepting, 0)) {
    error = NotReady;
  }
  ippDelete(response);
  return error;
}

int CupsQueue::StartJob() {
  // The queue may have been stopped, or begun to refuse jobs, while the
  // user answered the questions: it is not ready then, as at the open.
  if (const int error = CheckState()) {
    return error == NotReady ? NotReady : WriteFault;
  }
  // The watcher runs before the job exists, so that no job is ever left
  // without one.
  if (!StartWatcher()) return WriteFault;
  job_ = cupsCreateJob(http_, destination_, jobName_, 0, nullptr);
  if (job_ == 0) {
    const ipp_status_t status = cupsLastError();
    return status == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS ||
                   status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE ||
                   ServiceGone(httpError(http_))
               ? NotReady
               : WriteFault;
  }
  char line[32];
  const int length = std::snprintf(line, sizeof line, "%d\n", job_);
  if (::write(watcherPipe_, line, static_cast<std::size_t>(length)) != length) {
    return WriteFault;
  }
  if (cupsStartDocument(http_, destination_, job_, jobName_, CUPS_FORMAT_RAW,
                        1) != HTTP_STATUS_CONTINUE) {
    return WriteError();
  }
  documentOpen_ = true;
  return 0;
}

int CupsQueue::Write(const std::uint8_t* data, std::size_t size) {
  if (!open_) return InvalidHandle;
  if (!documentOpen_) {
    // A job that failed to start is not started again: its watcher, if
    // any, cancels what was made of it when the run ends.
    if (startFailed_) return WriteFault;
    if (const int error = StartJob()) {
      startFailed_ = true;
      return error;
    }
  }
  // libcups takes the bytes in blocks of an int's size at most.
  constexpr std::size_t Block = 64 * 1024;
  for (std::size_t sent = 0; sent < size;) {
    const std::size_t n = size - sent < Block ? size - sent : Block;
    if (cupsWriteRequestData(http_, reinterpret_cast<const char*>(data + sent),
                             n) != HTTP_STATUS_CONTINUE) {
      return WriteError();
    }
    sent += n;
  }
  return 0;
}

int CupsQueue::Close() {
  if (!open_) return InvalidHandle;
  open_ = false;
  if (job_ == 0) {
    // Nothing was printed, no job was made: fine, unless a job was to be
    // made and could not be.
    const bool failed = startFailed_;
    Abandon();
    return failed ? WriteFault : 0;
  }
  if (!documentOpen_) {
    // A job made whose document never started: cancelled.
    Abandon();
    return WriteFault;
  }
  documentOpen_ = false;
  // The queue has the whole job once it answers the document's end.
  const ipp_status_t status = cupsFinishDocument(http_, destination_);
  if (status > IPP_STATUS_OK_EVENTS_COMPLETE) {
    Abandon();
    return WriteFault;
  }
  ReleaseWatcher();
  job_ = 0;
  Abandon();
  return 0;
}

// The watcher: a child of the run that reads the job's id from the pipe,
// then waits for its end. The byte 'F' says that the job is finished; the
// end of the pipe without it (the run ended, however) cancels the job. It
// ignores the terminal's signals, which reach the run's whole process
// group, so that a Ctrl-C ends the run and leaves the watcher to cancel.
[[noreturn]] void Watch(int pipe, const char* destination) {
  for (const int signal : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGTSTP}) {
    ::signal(signal, SIG_IGN);
  }
  // No descriptor of the run stays open in the watcher: a parent that
  // waits for the end of the run's output, or a printer file, is not held.
  if (pipe != 3) {
    ::dup2(pipe, 3);
    pipe = 3;
  }
  ::close_range(4, ~0U, 0);
  const int null = ::open("/dev/null", O_RDWR);
  for (int fd = 0; fd <= 2; ++fd) {
    if (null >= 0 && null != fd) ::dup2(null, fd);
  }
  if (null > 2) ::close(null);
  int job = 0;
  bool haveId = false;
  char byte = 0;
  for (;;) {
    const ssize_t n = ::read(pipe, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (!haveId && byte >= '0' && byte <= '9') {
      job = job * 10 + (byte - '0');
      continue;
    }
    if (!haveId && byte == '\n') {
      haveId = true;
      continue;
    }
    if (byte == 'F') ::_exit(0);
  }
  if (haveId && job > 0) {
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC,
                                cupsEncryption(), 1,
                                static_cast<int>(LookupSeconds * 1000), nullptr);
    if (http != nullptr) {
      static_cast<void>(cupsCancelJob2(http, destination, job, 0));
      httpClose(http);
    }
  }
  ::_exit(0);
}

bool CupsQueue::StartWatcher() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(ends[0]);
    ::close(ends[1]);
    return false;
  }
  if (pid == 0) {
    ::close(ends[1]);
    Watch(ends[0], destination_);
  }
  ::close(ends[0]);
  watcherPipe_ = ends[1];
  watcher_ = pid;
  return true;
}

void CupsQueue::ReleaseWatcher() {
  if (watcherPipe_ < 0) return;
  const char finished = 'F';
  static_cast<void>(::write(watcherPipe_, &finished, 1));
  ::close(watcherPipe_);
  watcherPipe_ = -1;
  while (::waitpid(watcher_, nullptr, 0) < 0 && errno == EINTR) {
  }
  watcher_ = -1;
}

void CupsQueue::Abandon() {
  if (watcherPipe_ >= 0) {
    // Closed without the word that it finished: the watcher cancels the
    // job, if any, and ends by itself.
    ::close(watcherPipe_);
    watcherPipe_ = -1;
    while (::waitpid(watcher_, nullptr, 0) < 0 && errno == EINTR) {
    }
    watcher_ = -1;
  }
  job_ = 0;
  documentOpen_ = false;
  startFailed_ = false;
  open_ = false;
  if (http_ != nullptr) httpClose(http_);
  http_ = nullptr;
}

}  // namespace

PrintQueue* PrintQueueFor(const char* path) {
  if (std::strncmp(path, QueuePrefix, QueuePrefixLength) != 0) return nullptr;
  static CupsQueue queue(path + QueuePrefixLength);
  return &queue;
}
