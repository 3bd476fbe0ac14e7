// A print queue of the system's print service standing for LPT1, for the
// POSIX host: the same printer calls as a device, the bytes sent as one raw
// job. A queue build links the print service's library (cups_queue.cpp);
// every other build links none (no_queue.cpp), and its LPT1 is a device.
#pragma once

#include <cstddef>
#include <cstdint>

class PrintQueue {
 public:
  virtual ~PrintQueue() = default;

  // Looks the queue up, waiting at most 10 s for the service: 0, 2 for an
  // unknown queue or no default destination, 5 for one the user may not
  // print to, 152 for one that is stopped or refuses jobs, or a service
  // that does not answer. A job still open is cancelled first.
  [[nodiscard]] virtual int Open() = 0;
  // The image that the job will be named after (with the program), as
  // typed; the last one given before the first byte names it.
  virtual void NameJob(const char* image) = 0;
  // Sends all `size` bytes. The first write makes the job (152 when the
  // queue was stopped or began refusing jobs since the open); a write that
  // the queue refuses is 160, one the service went away from 152; 6 when
  // the queue is not open.
  [[nodiscard]] virtual int Write(const std::uint8_t* data,
                                  std::size_t size) = 0;
  // Ends the job and checks that the queue took it whole: 0, or 160; 6 when
  // the queue is not open. A queue opened and never written to makes no job.
  [[nodiscard]] virtual int Close() = 0;
};

// The queue that the printer path `path` names ("cups:" for the user's
// default destination, "cups:QUEUE" for another), in a build with the print
// service's library; null for any other path or build. One queue for the
// process, made at the first call.
PrintQueue* PrintQueueFor(const char* path);
