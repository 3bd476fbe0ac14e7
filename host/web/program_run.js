// The page's side of the web host: one run of one program in a fresh
// worker (host/web/run_worker.js). Classic script; defines ProgramRun.
//
//   const run = new ProgramRun('pcxdot', files, {changes, exit});
//   run.input(bytes); run.end(); run.interrupt();
//   run.put(nameBytes, bytes); run.remove(nameBytes);
//
// `files` is the working folder as [[nameBytes, bytes], ...]. `changes(ops)`
// gets what the run did, in order (see run_worker.js); `exit(code,
// failure)` is called once: the exit code and null, with 255 for a run
// ended by interrupt() (Ctrl-C), which ends it at once, whatever it is
// doing; or null and the words of a failure for a run that could not start
// or whose program failed.
//
// Why a worker with Asyncify, not a worker blocking on Atomics.wait: the
// second needs a SharedArrayBuffer, which a browser gives only to a page
// served with cross-origin isolation headers, and a plain static server
// sends none. Asyncify lets the program wait for a typed line on any
// server. The run is in a worker all the same, so that a long print leaves
// the page free (the row count shows as it goes) and Ctrl-C can end the
// run at any moment by ending its worker, not only at a question.
'use strict';

class ProgramRun {
  // The compiled program, fetched once per page: every run instantiates it
  // anew. Relative to the page, so that any static server serves it.
  static compiled(program) {
    return ProgramRun.once('wasm ' + program, () => fetch(program + '.wasm')
        .then((response) => {
          if (!response.ok) throw new Error(program + '.wasm: ' + response.status);
          return response.arrayBuffer();
        })
        .then((bytes) => WebAssembly.compile(bytes)));
  }

  // A script fetched once per page and kept as a local object URL, so that
  // a run's worker starts without asking the server (or the cache) again.
  static script(name) {
    return ProgramRun.once('script ' + name, () => fetch(name)
        .then((response) => {
          if (!response.ok) throw new Error(name + ': ' + response.status);
          return response.text();
        })
        .then((text) => URL.createObjectURL(new Blob([text], {type: 'text/javascript'}))));
  }

  // What `make` gives, made once; one that failed (the server could not be
  // reached, the file was missing) is made again when next asked for.
  static once(key, make) {
    ProgramRun.cache = ProgramRun.cache || new Map();
    if (!ProgramRun.cache.has(key)) {
      const made = make();
      ProgramRun.cache.set(key, made);
      made.catch(() => {
        if (ProgramRun.cache.get(key) === made) ProgramRun.cache.delete(key);
      });
    }
    return ProgramRun.cache.get(key);
  }

  static newWorker() {
    return ProgramRun.script('run_worker.js').then((url) => new Worker(url));
  }

  // A fresh worker for a run: the one started in advance for it, if any.
  static freshWorker() {
    const worker = ProgramRun.spare || ProgramRun.newWorker();
    ProgramRun.spare = null;
    return worker;
  }

  // Starts a worker in advance for the next run, once a run has started:
  // never after a run that could not start, so that no worker waits for a
  // run that may never come of it.
  static startSpare() {
    if (!ProgramRun.spare) ProgramRun.spare = ProgramRun.newWorker();
    ProgramRun.spare.catch(() => {});
  }

  constructor(program, files, handlers) {
    this.program = program;
    this.handlers = handlers;
    this.ended = false;
    this.worker = null;
    this.queued = [];  // messages for the worker before it has started
    const fresh = ProgramRun.freshWorker();
    Promise.all([fresh, ProgramRun.compiled(program),
                 ProgramRun.script(program + '.js')]).then(([worker, module, script]) => {
      if (this.ended) {
        worker.terminate();
        return;
      }
      ProgramRun.startSpare();
      this.worker = worker;
      worker.onmessage = (event) => this.received(event.data);
      worker.onerror = (event) => {
        event.preventDefault();
        this.fail(event.message || 'the worker failed');
      };
      worker.postMessage({type: 'start', script, module, files});
      for (const message of this.queued.splice(0)) worker.postMessage(message);
    }, (error) => {
      // The program or its script could not be had: the worker made for
      // the run, if one was, ends with it.
      fresh.then((worker) => worker.terminate(), () => {});
      this.fail(String(error.message || error));
    });
  }

  send(message) {
    if (this.ended) return;
    if (this.worker) this.worker.postMessage(message);
    else this.queued.push(message);
  }

  input(bytes) { this.send({type: 'input', bytes}); }

  end() { this.send({type: 'end'}); }

  // The user's changes to the folder during the run: the program sees them
  // from its next wait for input on.
  put(name, bytes) { this.send({type: 'put', name, bytes}); }

  remove(name) { this.send({type: 'remove', name}); }

  interrupt() { this.finish(255, null); }

  received(message) {
    switch (message.type) {
      case 'changes':
        this.handlers.changes(message.ops);
        break;
      case 'exit':
        this.finish(message.code, null);
        break;
      case 'failed':
        this.fail(message.message);
        break;
    }
  }

  fail(message) { this.finish(null, message); }

  finish(code, failure) {
    if (this.ended) return;
    this.ended = true;
    if (this.worker) this.worker.terminate();
    this.handlers.exit(code, failure);
  }
}
