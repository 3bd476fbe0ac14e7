// What the tests see of the page and how they hold a run, added to the page
// by the test server (tests/web/test_server.py) before app.js; the page as
// built and shipped has none of it.
//
//   toolsetPage.ready          app.js has run and chosen its first program
//   toolsetPage.runs, .lastRun the page's records of its runs
//   toolsetPage.screen()       the terminal's rows as text; lines(): the
//                              same with wrapped rows joined
//   toolsetPage.bytes(name)    a file of the folder, or null
//   toolsetPage.type(text)     typed at the terminal, as keys are
//   toolsetPage.start(program) a run started, as by its button
//   toolsetPage.holdNext(name) the next run that starts waits at the point
//                              NAME, until the test posts to the server's
//                              /test-release/NAME; points: 'printer' (just
//                              after its first printer bytes went to the
//                              page); toolsetPage.held lists the points
//                              where a run has waited, in order
//   toolsetPage.firstPromptAt  when the terminal first drew a run's output
//   toolsetPage.kept           every change of the folder is in storage
//   ?fresh in the address      the page starts on an empty folder;
//   ?nostorage                 the page finds no storage (a private window)
'use strict';

(() => {
  // The worker's side, put before run_worker.js in the worker's script.
  function workerHooks() {
    let holds = new Set();
    let printerSent = false;
    const post = self.postMessage.bind(self);
    function hold(name) {
      if (!holds.delete(name)) return;
      post({type: 'test-held', name});
      // A synchronous request: the program's code waits right here, in the
      // middle of whatever it does, until the server answers.
      const request = new XMLHttpRequest();
      request.open('POST', location.origin + '/test-hold/' + encodeURIComponent(name), false);
      request.send();
    }
    self.postMessage = (message, transfer) => {
      post(message, transfer);
      if (message.type === 'changes' && !printerSent &&
          message.ops.some((op) => op[0] === 'printer')) {
        printerSent = true;
        hold('printer');
      }
    };
    self.addEventListener('message', (event) => {
      if (event.data.type === 'start') holds = new Set(event.data.testHolds || []);
    });
  }

  const armed = new Set();
  const held = [];
  ProgramRun.newWorker = () => ProgramRun.once('test worker', () => fetch('run_worker.js')
      .then((response) => {
        if (!response.ok) throw new Error('run_worker.js: ' + response.status);
        return response.text();
      })
      .then((text) => URL.createObjectURL(new Blob(['(' + workerHooks + ')();\n' + text],
                                                   {type: 'text/javascript'}))))
      .then((url) => {
        const worker = new Worker(url);
        const post = worker.postMessage.bind(worker);
        worker.postMessage = (message, transfer) => {
          if (message.type === 'start') {
            message = {...message, testHolds: [...armed]};
            armed.clear();
          }
          post(message, transfer);
        };
        worker.addEventListener('message', (event) => {
          if (event.data.type === 'test-held') held.push(event.data.name);
        });
        return worker;
      });

  // The first time the terminal has drawn what a run wrote.
  const write = Terminal.prototype.write;
  Terminal.prototype.write = function (data, done) {
    let drawn = done;
    if (toolsetPage.firstPromptAt === null && state.runs.some((run) => run.console.length > 0)) {
      drawn = () => {
        if (toolsetPage.firstPromptAt === null) toolsetPage.firstPromptAt = performance.now();
        if (done) done();
      };
    }
    return write.call(this, data, drawn);
  };

  // ?fresh: the page starts on an empty folder (what earlier tests kept
  // in the browser's storage is taken out first); ?nostorage: the page
  // finds no storage, as in a private window.
  const asked = new URLSearchParams(location.search);
  if (asked.has('nostorage') && navigator.storage) {
    navigator.storage.getDirectory = undefined;
  } else if (asked.has('fresh') && navigator.storage && navigator.storage.getDirectory) {
    const getDirectory = navigator.storage.getDirectory.bind(navigator.storage);
    let emptied = null;
    navigator.storage.getDirectory = () => (emptied = emptied || getDirectory().then(async (root) => {
      // A file that the tab's page before this one still has open is
      // removed once that page lets it go (on a busy machine, later than
      // this page starts): each removal is tried again until then, for at
      // most 20 s.
      const until = Date.now() + 20000;
      for await (const name of root.keys()) {
        for (;;) {
          try {
            await root.removeEntry(name, {recursive: true});
            break;
          } catch (error) {
            if (Date.now() > until) throw error;
            await new Promise((resolve) => setTimeout(resolve, 50));
          }
        }
      }
      return root;
    }));
  }

  window.toolsetPage = {
    get ready() {
      try {
        return current !== null;
      } catch (notYet) {
        return false;  // app.js has not run yet
      }
    },
    get runs() { return state.runs; },
    get lastRun() { return state.lastRun; },
    get preview() { return state.preview; },
    set preview(value) { state.preview = value; },
    get check() { return state.check; },
    set check(value) { state.check = value; },
    get sheet() { return state.sheet; },
    set sheet(value) { state.sheet = value; },
    // Every change of the folder is kept in the browser's storage.
    get kept() { return store.kept && store.settled && !store.failure; },
    get term() { return term; },
    get folder() { return folder; },
    firstPromptAt: null,
    held,
    screen() {
      const buffer = term.buffer.active;
      const lines = [];
      for (let i = 0; i < buffer.length; i++) lines.push(buffer.getLine(i).translateToString(true));
      return lines.join('\n');
    },
    lines() {
      const buffer = term.buffer.active;
      const lines = [];
      for (let i = 0; i < buffer.length; i++) {
        const row = buffer.getLine(i);
        const text = row.translateToString(false);
        if (row.isWrapped && lines.length > 0) lines[lines.length - 1] += text;
        else lines.push(text);
      }
      return lines.map((line) => line.trimEnd());
    },
    bytes: (name) => folder.bytes(binaryOf(utf8.encode(name))),
    type: (text) => typed(text),
    start: (program) => startRun(program),
    holdNext: (name) => armed.add(name),
  };
})();
