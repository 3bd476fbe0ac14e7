// The worker's side of the web host's services (host/web/web_host.cpp),
// linked into each program with --js-library. Each call goes to
// Module.webHost, which host/web/run_worker.js gives the program: this file
// only moves bytes between the program's memory and it.
mergeInto(LibraryManager.library, {
  // Waits (Asyncify) for typed input; wakes with the number of bytes put
  // in the buffer, 0 for the end of the input.
  web_read_input: function (buffer, size) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['webHost'].readInput(size, function (bytes) {
        HEAPU8.set(bytes, buffer);
        wakeUp(bytes.length);
      });
    });
  },
  web_write_output: function (data, size) {
    Module['webHost'].writeOutput(HEAPU8.subarray(data, data + size));
  },
  web_write_printer: function (data, size) {
    Module['webHost'].writePrinter(HEAPU8.subarray(data, data + size));
  },
  web_file_created: function (name, nameSize) {
    Module['webHost'].fileCreated(HEAPU8.slice(name, name + nameSize));
  },
  web_file_written: function (name, nameSize, data, size) {
    Module['webHost'].fileWritten(HEAPU8.slice(name, name + nameSize),
                                  HEAPU8.subarray(data, data + size));
  },
  web_get_date: function (yearMonthDay) {
    var today = new Date();
    HEAP32[yearMonthDay >> 2] = today.getFullYear();
    HEAP32[(yearMonthDay >> 2) + 1] = today.getMonth() + 1;
    HEAP32[(yearMonthDay >> 2) + 2] = today.getDate();
  },
  // Hands the exit code to the worker, which ends the run, then leaves the
  // program's code by an exception that the worker expects.
  web_exit: function (code) {
    Module['webHost'].exit(code);
    throw Module['webHost'].ended;
  },
});
