// The page's side of the web host: one run of one program in a fresh
// worker (host/web/run_worker.js). Classic script; defines ProgramRun.
//
//   const run = new ProgramRun('pcxdot', files, {changes, exit});
//   run.input(bytes); run.end(); run.interrupt();
//   run.put(nameBytes, bytes); run.remove(nameBytes);
//
// `files` is the working folder as [[nameBytes, bytes], ...]. `changes(ops)`
// gets what the run did, in order (see run_worker.js); `exit(code)` is
// called once, with 255 for a run ended by interrupt() (Ctrl-C), which ends
// it at once, whatever it is doing.
'use strict';

class ProgramRun {
  // The compiled program, fetched once per page: every run instantiates it
  // anew. Relative to the page, so that any static server serves it.
  static compiled(program) {
    ProgramRun.cache = ProgramRun.cache || new Map();
    if (!ProgramRun.cache.has(program)) {
      ProgramRun.cache.set(program, fetch(program + '.wasm')
          .then((response) => {
            if (!response.ok) throw new Error(program + '.wasm: ' + response.status);
            return response.arrayBuffer();
          })
          .then((bytes) => WebAssembly.compile(bytes)));
    }
    return ProgramRun.cache.get(program);
  }

  constructor(program, files, handlers) {
    this.program = program;
    this.handlers = handlers;
    this.ended = false;
    this.worker = new Worker('run_worker.js');
    this.worker.onmessage = (event) => this.received(event.data);
    this.worker.onerror = (event) => {
      event.preventDefault();
      this.fail(event.message || 'the worker failed');
    };
    const script = new URL(program + '.js', document.baseURI).href;
    ProgramRun.compiled(program).then((module) => {
      if (this.ended) return;
      this.worker.postMessage({type: 'start', script, module, files});
    }, (error) => this.fail(String(error.message || error)));
  }

  input(bytes) {
    if (!this.ended) this.worker.postMessage({type: 'input', bytes});
  }

  end() {
    if (!this.ended) this.worker.postMessage({type: 'end'});
  }

  // The user's changes to the folder during the run: the program sees them
  // from its next wait for input on.
  put(name, bytes) {
    if (!this.ended) this.worker.postMessage({type: 'put', name, bytes});
  }

  remove(name) {
    if (!this.ended) this.worker.postMessage({type: 'remove', name});
  }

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
    this.worker.terminate();
    this.handlers.exit(code, failure);
  }
}
