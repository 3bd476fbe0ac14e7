// One run of one program, in a worker of its own: the page starts a fresh
// worker for every run (host/web/program_run.js), so that nothing of one run
// is left for the next, and ends it at once for Ctrl-C.
//
// The page sends, in order:
//   {type: 'start', script, module, files: [[nameBytes, bytes], ...]}
//   {type: 'input', bytes}   typed bytes: at most one line end each
//   {type: 'end'}            the end of the input (Ctrl-D at a line start)
//   {type: 'put', name, bytes}  a file the user added during the run
//   {type: 'remove', name}   a file the user took out of the folder
// The worker sends:
//   {type: 'changes', ops}   what the run did since the last changes:
//                            ['create', name] and ['write', name, bytes] in
//                            the order done, then ['printer', bytes] and
//                            ['out', bytes] (console); a name as a string of
//                            its bytes (one character each)
//   {type: 'exit', code}     the run ended with that exit code
//   {type: 'failed', message} the program's code failed (a fault of ours)
// Changes go out before the program waits for input, at its end, and while
// it runs at every 256th write that comes FlushMs or more after the last
// send (the clock is read only that often), so that the page shows the
// console and holds the files and the printer stream as they are made.
'use strict';

const FlushMs = 20;

// The changes not yet sent. The console and the printer are streams of
// their own, each gathered in one growing buffer; the files' changes keep
// their order, a file's consecutive writes in one buffer.
class Gathered {
  constructor() {
    this.bytes = new Uint8Array(4096);
    this.size = 0;
  }
  add(bytes) {
    if (this.size + bytes.length > this.bytes.length) {
      let capacity = this.bytes.length * 2;
      while (capacity < this.size + bytes.length) capacity *= 2;
      const larger = new Uint8Array(capacity);
      larger.set(this.bytes.subarray(0, this.size));
      this.bytes = larger;
    }
    this.bytes.set(bytes, this.size);
    this.size += bytes.length;
  }
  // The bytes gathered, in a buffer of their own; empties this.
  take() {
    const taken = this.bytes.slice(0, this.size);
    this.size = 0;
    return taken;
  }
}

const consoleOut = new Gathered();
const printerOut = new Gathered();
let fileOps = [];  // ['create', name] and ['write', name, Gathered]
let lastFlush = 0;
let callsSinceCheck = 0;

function added() {
  if (++callsSinceCheck >= 256) {
    callsSinceCheck = 0;
    if (performance.now() - lastFlush >= FlushMs) flush();
  }
}

function flush() {
  lastFlush = performance.now();
  const ops = [];
  for (const op of fileOps) {
    ops.push(op[0] === 'write' ? ['write', op[1], op[2].take()] : op);
  }
  fileOps = [];
  if (printerOut.size > 0) ops.push(['printer', printerOut.take()]);
  if (consoleOut.size > 0) ops.push(['out', consoleOut.take()]);
  if (ops.length === 0) return;
  const buffers = ops.filter((op) => op[0] !== 'create').map((op) => op[op.length - 1].buffer);
  self.postMessage({type: 'changes', ops}, buffers);
}

// Typed input not yet read: byte arrays, and null for an end of input.
const typed = [];
let waiting = null;  // {size, wake} while the program waits for input

function giveInput() {
  if (!waiting || typed.length === 0) return;
  const {size, wake} = waiting;
  waiting = null;
  const first = typed[0];
  if (first === null) {
    typed.shift();
    wake(new Uint8Array(0));
    return;
  }
  if (first.length <= size) {
    typed.shift();
    wake(first);
    return;
  }
  typed[0] = first.subarray(size);
  wake(first.subarray(0, size));
}

// The exception that web_exit throws to leave the program's code.
const ended = {ended: true};
let finished = false;

function finish(message) {
  if (finished) return;
  finished = true;
  flush();
  self.postMessage(message);
  self.close();
}

const webHost = {
  ended,
  readInput(size, wake) {
    flush();
    waiting = {size, wake};
    giveInput();
  },
  writeOutput(bytes) {
    consoleOut.add(bytes);
    added();
  },
  writePrinter(bytes) {
    printerOut.add(bytes);
    added();
  },
  fileCreated(name) {
    fileOps.push(['create', String.fromCharCode(...name)]);
  },
  fileWritten(nameBytes, bytes) {
    const name = String.fromCharCode(...nameBytes);
    const last = fileOps[fileOps.length - 1];
    if (!last || last[0] !== 'write' || last[1] !== name) {
      fileOps.push(['write', name, new Gathered()]);
    }
    fileOps[fileOps.length - 1][2].add(bytes);
    added();
  },
  exit(code) { finish({type: 'exit', code}); },
};

function failed(error) {
  if (error === ended) return;
  finish({type: 'failed', message: String(error && error.message || error)});
}

// The program once it is ready, and the user's changes to the folder that
// came before that. The program uses the folder only while it runs, and the
// worker takes these messages only while the program waits for input.
let program = null;
const folderChanges = [];

function changeFolder(change) {
  const [kind, name, bytes] = change;
  const namePtr = program._malloc(name.length + 1);
  program.HEAPU8.set(name, namePtr);
  if (kind === 'put') {
    const dataPtr = program._malloc(bytes.length + 1);
    program.HEAPU8.set(bytes, dataPtr);
    program._web_add_file(namePtr, name.length, dataPtr, bytes.length);
    program._free(dataPtr);
  } else {
    program._web_remove_file(namePtr, name.length);
  }
  program._free(namePtr);
}

async function start(message) {
  importScripts(message.script);
  program = await createProgram({
    webHost,
    instantiateWasm(imports, done) {
      WebAssembly.instantiate(message.module, imports)
          .then((instance) => done(instance), failed);
      return {};
    },
    print: () => {},
    printErr: () => {},
    onAbort: (what) => failed(new Error('aborted: ' + what)),
  });
  for (const [name, bytes] of message.files) changeFolder(['put', name, bytes]);
  for (const change of folderChanges.splice(0)) changeFolder(change);
  lastFlush = performance.now();
  // main's own return, should a program return from it, ends the run too.
  const code = await program.ccall('main', 'number', [], [], {async: true});
  finish({type: 'exit', code: code & 0xFF});
}

self.onmessage = (event) => {
  const message = event.data;
  switch (message.type) {
    case 'start':
      start(message).catch(failed);
      break;
    case 'input':
      typed.push(message.bytes);
      giveInput();
      break;
    case 'end':
      typed.push(null);
      giveInput();
      break;
    case 'put':
    case 'remove': {
      const change = [message.type, message.name, message.bytes];
      if (program) changeFolder(change);
      else folderChanges.push(change);
      break;
    }
  }
};
