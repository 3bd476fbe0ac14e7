// The page: the four programs in a terminal, the working folder, the print
// preview and the table checker. Each run is a ProgramRun (host/web/program_run.js) of the
// program's WebAssembly build; the folder and every file that a run makes
// stay in this tab until the user downloads them.
'use strict';

const Programs = ['const2dbf', 'dbf2const', 'pcxdot', 'pcxlaser'];
const PrintingPrograms = new Set(['pcxdot', 'pcxlaser']);
const Samples = ['sample.kdt', 'sample.pcx'];
const utf8 = new TextEncoder();
const fromUtf8 = new TextDecoder();

const $ = (id) => document.getElementById(id);

// ---- Names: the bytes a program uses, kept as a string of byte values.

function binaryOf(bytes) {
  let text = '';
  for (const byte of bytes) text += String.fromCharCode(byte);
  return text;
}

function bytesOfBinary(text) {
  return Uint8Array.from(text, (c) => c.charCodeAt(0));
}

function shownName(binary) {
  return fromUtf8.decode(bytesOfBinary(binary));
}

// A to Z match a to z, as in the host's folder (host/web/memory_folder.h).
function folderKey(binary) {
  return binary.replace(/[A-Z]/g, (c) => c.toLowerCase());
}

// ---- The working folder.

class Folder {
  constructor() { this.files = new Map(); }

  // A file the user added; replaces one of the same name.
  put(binary, bytes) {
    this.files.set(folderKey(binary), {name: binary, parts: [bytes], size: bytes.length});
  }

  // A run created (or emptied) a file: it keeps the name it had.
  create(binary) {
    const key = folderKey(binary);
    const old = this.files.get(key);
    this.files.set(key, {name: old ? old.name : binary, parts: [], size: 0});
  }

  write(binary, bytes) {
    const file = this.files.get(folderKey(binary));
    if (!file) return;
    file.parts.push(bytes);
    file.size += bytes.length;
  }

  remove(binary) { this.files.delete(folderKey(binary)); }

  bytes(binary) {
    const file = this.files.get(folderKey(binary));
    if (!file) return null;
    if (file.parts.length !== 1) file.parts = [joinBytes(file.parts, file.size)];
    return file.parts[0];
  }

  // Oldest first, as added.
  list() { return [...this.files.values()]; }

  // What a run gets: [[nameBytes, bytes], ...].
  forRun() { return this.list().map((file) => [bytesOfBinary(file.name), this.bytes(file.name)]); }
}

function joinBytes(parts, size) {
  const all = new Uint8Array(size);
  let at = 0;
  for (const part of parts) {
    all.set(part, at);
    at += part.length;
  }
  return all;
}

const folder = new Folder();

function download(name, bytes, type) {
  const url = URL.createObjectURL(new Blob([bytes], {type: type || 'application/octet-stream'}));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

let folderShown = false;
function showFolder() {
  if (folderShown) return;
  folderShown = true;
  requestAnimationFrame(() => {
    folderShown = false;
    const body = $('files').tBodies[0];
    body.textContent = '';
    const files = folder.list();
    $('no-files').hidden = files.length > 0;
    for (const file of files) {
      const row = body.insertRow();
      row.dataset.name = shownName(file.name);
      row.insertCell().textContent = shownName(file.name);
      const size = row.insertCell();
      size.className = 'size';
      size.textContent = String(file.size);
      const get = document.createElement('a');
      get.href = '#';
      get.className = 'download';
      get.textContent = 'download';
      get.onclick = (event) => {
        event.preventDefault();
        download(shownName(file.name), folder.bytes(file.name));
      };
      row.insertCell().appendChild(get);
      const drop = document.createElement('button');
      drop.type = 'button';
      drop.className = 'remove';
      drop.textContent = '×';
      drop.title = 'remove from the folder';
      drop.onclick = () => {
        folder.remove(file.name);
        if (run) run.remove(bytesOfBinary(file.name));
        showFolder();
      };
      row.insertCell().appendChild(drop);
    }
    showPreviewChoices();
    showCheckChoices();
  });
}

// A file the user added: into the folder, and into a running program's.
function putFile(name, bytes) {
  folder.put(binaryOf(name), bytes);
  if (run) run.put(name, bytes);
}

async function addFiles(fileList) {
  for (const file of fileList) {
    putFile(utf8.encode(file.name), new Uint8Array(await file.arrayBuffer()));
  }
  showFolder();
  page.filesAdded += fileList.length;
}

async function addSamples() {
  for (const name of Samples) {
    const response = await fetch('samples/' + name);
    if (!response.ok) continue;
    putFile(utf8.encode(name), new Uint8Array(await response.arrayBuffer()));
  }
  showFolder();
}

// ---- The terminal and its line editing, as a terminal's own: typed
// characters are echoed, Backspace and Ctrl-U edit the line, Enter sends it
// with its line end, Ctrl-D ends the input (at the start of a line) or sends
// the line so far, Ctrl-Z types the DOS end-of-input byte 1Ah, Ctrl-C ends
// the run.

const term = new Terminal({cols: 80, rows: 25, scrollback: 5000, cursorBlink: true,
                           fontFamily: 'DejaVu Sans Mono, Menlo, Consolas, monospace', fontSize: 15});
term.open($('terminal'));

let line = [];        // the characters typed since the last line end
let lastWasCr = false;

function sendLine(text, ending) {
  if (run) run.input(utf8.encode(text + ending));
}

function typed(data) {
  if (data.startsWith('\x1b')) return;  // cursor and function keys
  for (const ch of data) {
    const afterCr = lastWasCr;
    lastWasCr = ch === '\r';
    if (!run) continue;
    if (ch === '\n' && afterCr) continue;  // a pasted CR LF is one line end
    if (ch === '\r' || ch === '\n') {
      show('\r\n');
      sendLine(line.join(''), '\n');
      line = [];
    } else if (ch === '\x7f' || ch === '\b') {
      if (line.length > 0) {
        line.pop();
        show('\b \b');
      }
    } else if (ch === '\x15') {
      show('\b \b'.repeat(line.length));
      line = [];
    } else if (ch === '\x03') {
      show('^C');
      interrupt();
    } else if (ch === '\x04') {
      if (line.length === 0) {
        run.end();
      } else {
        sendLine(line.join(''), '');
        line = [];
      }
    } else if (ch === '\x1a') {
      line.push(ch);
      show('^Z');
    } else if (ch >= ' ') {
      line.push(ch);
      show(ch);
    }
  }
}

term.onData(typed);

// Everything goes to the terminal through here, so that the page knows
// whether the cursor is at the start of a line.
let atLineStart = true;
function show(data, done) {
  if (data.length > 0) {
    const last = data[data.length - 1];
    atLineStart = last === '\n' || last === '\r' || last === 10 || last === 13;
  }
  term.write(data, done);
}

function dim(text) { return '\x1b[2m' + text + '\x1b[0m'; }

// ---- Runs.

let run = null;
let current = null;
const page = {
  term, folder, runs: [], firstPromptAt: null, filesAdded: 0,
  get lastRun() { return this.runs[this.runs.length - 1] || null; },
  screen() {
    const buffer = term.buffer.active;
    const lines = [];
    for (let i = 0; i < buffer.length; i++) lines.push(buffer.getLine(i).translateToString(true));
    return lines.join('\n');
  },
  bytes: (name) => folder.bytes(binaryOf(utf8.encode(name))),
  type: (text) => typed(text),
  // Tests: called after each batch of a run's changes is applied.
  afterChanges: null,
  start: (program) => startRun(program),
};
window.toolsetPage = page;

function setStatus(text) { $('status').textContent = text; }

function choose(program) {
  current = program;
  for (const button of document.querySelectorAll('#programs button')) {
    button.setAttribute('aria-pressed', String(button.dataset.program === program));
  }
  history.replaceState(null, '', '#' + program);
}

function startRun(program) {
  if (run) interrupt();
  choose(program);
  $('preview-chooser').hidden = true;
  $('check-chooser').hidden = true;
  $('stop').disabled = false;
  line = [];
  // Only the last run keeps its console and printer bytes.
  if (page.lastRun) {
    page.lastRun.console = [];
    page.lastRun.printer = [];
  }
  const record = {program, console: [], printer: [], code: null, failure: null,
                  startedAt: performance.now(), firstOutputAt: null, endedAt: null};
  page.runs.push(record);
  show(dim('$ ' + program) + '\r\n');
  setStatus(program + ' is running');
  const thisRun = new ProgramRun(program, folder.forRun(), {
    changes: (ops) => applyChanges(record, ops),
    exit: (code, failure) => ended(thisRun, record, code, failure),
  });
  run = thisRun;
  term.focus();
  return record;
}

function applyChanges(record, ops) {
  let filesChanged = false;
  for (const op of ops) {
    switch (op[0]) {
      case 'out':
        if (record.firstOutputAt === null) record.firstOutputAt = performance.now();
        record.console.push(op[1]);
        show(op[1], () => {
          if (page.firstPromptAt === null) page.firstPromptAt = performance.now();
        });
        break;
      case 'printer':
        record.printer.push(op[1]);
        break;
      case 'create':
        folder.create(op[1]);
        filesChanged = true;
        break;
      case 'write':
        folder.write(op[1], op[2]);
        filesChanged = true;
        break;
    }
  }
  if (filesChanged) showFolder();
  if (page.afterChanges) page.afterChanges(record);
}

function interrupt() {
  if (run) run.interrupt();
}

function ended(thisRun, record, code, failure) {
  if (run === thisRun) run = null;
  record.endedAt = performance.now();
  $('stop').disabled = true;
  const how = failure ? 'failed: ' + failure
            : code === 255 ? 'ended by Ctrl-C, exit code 255'
            : 'ended, exit code ' + code;
  setStatus(record.program + ' ' + how);
  // Its end on a line of its own, after whatever the run wrote.
  show((atLineStart ? '' : '\r\n') + dim('[' + record.program + ' ' + how + ']') + '\r\n\r\n');
  if (PrintingPrograms.has(record.program)) {
    const stream = joinBytes(record.printer, record.printer.reduce((n, part) => n + part.length, 0));
    record.printer = [stream];
    showPreview(record.program + '.prn', stream).catch((error) => {
      $('preview-panel').hidden = false;
      $('preview-message').hidden = false;
      $('preview-message').textContent = 'The page cannot show the preview: ' + (error.message || error);
    }).finally(() => {
      record.code = code;
      record.failure = failure;
    });
  } else {
    record.code = code;
    record.failure = failure;
  }
}

// ---- The print preview.

let previewer = null;
function previewModule() {
  previewer = previewer || createPreview();
  return previewer;
}

// The page that `bytes` prints, as printpreview reads it, or its refusal.
async function readStream(bytes) {
  const preview = await previewModule();
  const data = preview._malloc(bytes.length + 1);
  preview.HEAPU8.set(bytes, data);
  const at = preview._preview_read(data, bytes.length, -1) >> 2;
  const words = preview.HEAPU32.slice(at, at + 8);
  preview._free(data);
  const [made, language, width, height, dots, dotsSize, message, messageSize] = words;
  if (!made) return {message: fromUtf8.decode(preview.HEAPU8.slice(message, message + messageSize))};
  return {
    width, height,
    dots: preview.HEAPU8.slice(dots, dots + dotsSize),
    dpiX: language === 1 ? 150 : 80,
    dpiY: language === 1 ? 150 : 72,
    language: language === 1 ? 'PCL, pcxlaser' : 'ESC/P, pcxdot',
  };
}

let previewUrl = null;
async function showPreview(name, bytes) {
  const result = await readStream(bytes);
  $('preview-panel').hidden = false;
  const prn = $('download-prn');
  prn.textContent = 'printer stream: ' + name;
  prn.onclick = (event) => {
    event.preventDefault();
    download(name, bytes);
  };
  const image = $('preview-image');
  const png = $('download-png');
  const pngName = name.replace(/\.[^.]*$/, '') + '.png';
  if (previewUrl) URL.revokeObjectURL(previewUrl);
  previewUrl = null;
  if (result.message) {
    $('preview-message').hidden = false;
    $('preview-message').textContent = 'printpreview: ' + name + result.message;
    $('preview-info').textContent = '';
    image.removeAttribute('src');
    $('print-image').removeAttribute('src');
    $('preview-frame').hidden = true;
    png.hidden = true;
    $('print').hidden = true;
    page.preview = {name, message: $('preview-message').textContent};
    return;
  }
  $('preview-message').hidden = true;
  const inches = (dots, dpi) => (dots / dpi).toFixed(2);
  $('preview-info').textContent =
      `${name}: ${result.language}, ${result.width} × ${result.height} dots at ` +
      `${result.dpiX === result.dpiY ? result.dpiX : result.dpiX + ' × ' + result.dpiY} dots per inch, ` +
      `${inches(result.width, result.dpiX)} × ${inches(result.height, result.dpiY)} inches`;
  const blob = await pagePng(result);
  previewUrl = URL.createObjectURL(blob);
  await new Promise((resolve) => {
    image.onload = resolve;
    image.onerror = resolve;
    image.src = previewUrl;
  });
  // On paper an ESC/P page is a ninth taller than its dots: show it so.
  image.style.aspectRatio = `${result.width / result.dpiX} / ${result.height / result.dpiY}`;
  image.style.maxWidth = `${result.width * 1.25}px`;
  const printed = $('print-image');
  printed.src = previewUrl;
  printed.style.width = `${result.width / result.dpiX}in`;
  printed.style.height = `${result.height / result.dpiY}in`;
  $('preview-frame').hidden = false;
  png.hidden = false;
  png.textContent = 'picture: ' + pngName;
  png.onclick = (event) => {
    event.preventDefault();
    download(pngName, blob, 'image/png');
  };
  $('print').hidden = false;
  page.preview = {name, width: result.width, height: result.height};
}

function showPreviewChoices() {
  const select = $('preview-file');
  const chosen = select.value;
  select.textContent = '';
  for (const file of folder.list()) {
    const option = document.createElement('option');
    option.value = file.name;
    option.textContent = shownName(file.name);
    select.appendChild(option);
  }
  if ([...select.options].some((option) => option.value === chosen)) select.value = chosen;
  $('preview-show').disabled = select.options.length === 0;
}

function choosePreview() {
  if (run) interrupt();
  choose('printpreview');
  $('check-chooser').hidden = true;
  $('preview-chooser').hidden = false;
  setStatus('printpreview: choose a printer stream of the folder');
  showPreviewChoices();
}

// ---- The table checker: dbfcheck's checks, compiled into the page, on a
// table of the folder; its report in the terminal, as dbfcheck writes it,
// and the mended table into the folder.

let checker = null;
function checkModule() {
  checker = checker || createCheck();
  return checker;
}

function showCheckChoices() {
  const select = $('check-file');
  const chosen = select.value;
  select.textContent = '';
  for (const file of folder.list()) {
    const option = document.createElement('option');
    option.value = file.name;
    option.textContent = shownName(file.name);
    select.appendChild(option);
  }
  if ([...select.options].some((option) => option.value === chosen)) select.value = chosen;
  $('check-run').disabled = $('check-repair').disabled = select.options.length === 0;
}

function chooseCheck() {
  if (run) interrupt();
  choose('dbfcheck');
  $('preview-chooser').hidden = true;
  $('check-chooser').hidden = false;
  $('stop').disabled = true;
  setStatus('dbfcheck: choose a table of the folder');
  showCheckChoices();
}

// The C string of `bytes` in the module's memory; the caller frees it.
function cString(module, bytes) {
  const at = module._malloc(bytes.length + 1);
  module.HEAPU8.set(bytes, at);
  module.HEAPU8[at + bytes.length] = 0;
  return at;
}

async function runCheck(repair) {
  const binary = $('check-file').value;
  const bytes = binary ? folder.bytes(binary) : null;
  if (!bytes) return;
  const name = shownName(binary);
  const outName = $('check-out').value || 'mended.dbf';
  show(dim('$ dbfcheck ' + (repair ? '--repair ' + name + ' ' + outName : name)) + '\r\n');
  let status;
  let report;
  if (repair && outName.includes('/')) {
    // The folder holds no folders.
    status = 2;
    report = 'dbfcheck: ' + outName + ' cannot be made: the folder holds no folders\n';
  } else {
    const module = await checkModule();
    const data = module._malloc(bytes.length + 1);
    module.HEAPU8.set(bytes, data);
    const nameAt = cString(module, utf8.encode(name));
    const outAt = cString(module, utf8.encode(outName));
    const at = module._check_table(data, bytes.length, nameAt, repair ? 1 : 0, outAt) >> 2;
    const [code, reportAt, reportSize, mended, tableAt, tableSize] = module.HEAPU32.slice(at, at + 6);
    report = fromUtf8.decode(module.HEAPU8.slice(reportAt, reportAt + reportSize));
    status = code;
    if (mended) {
      // A whole new table in place of any file of that name.
      putFile(utf8.encode(outName), module.HEAPU8.slice(tableAt, tableAt + tableSize));
      showFolder();
    }
    for (const pointer of [data, nameAt, outAt]) module._free(pointer);
  }
  show(report.replace(/\n/g, '\r\n'));
  show(dim('[dbfcheck ended, exit code ' + status + ']') + '\r\n\r\n');
  setStatus('dbfcheck ended, exit code ' + status);
  page.check = {name, repair, status, report};
}

// ---- Wiring.

for (const button of document.querySelectorAll('#programs button')) {
  const program = button.dataset.program;
  button.onclick = () => (program === 'printpreview' ? choosePreview()
                          : program === 'dbfcheck' ? chooseCheck() : startRun(program));
}
$('stop').onclick = () => {
  show('^C');
  interrupt();
};
$('again').onclick = () => (current === 'printpreview' ? choosePreview()
                            : current === 'dbfcheck' ? chooseCheck() : startRun(current));
$('check-run').onclick = () => runCheck(false);
$('check-repair').onclick = () => runCheck(true);
$('preview-show').onclick = () => {
  const name = $('preview-file').value;
  if (name) showPreview(shownName(name), folder.bytes(name));
};
$('print').onclick = () => window.print();
$('pick').onchange = (event) => {
  addFiles([...event.target.files]);
  event.target.value = '';
};
$('samples').onclick = addSamples;
const drop = $('folder-panel');
drop.addEventListener('dragover', (event) => {
  event.preventDefault();
  $('drop').classList.add('over');
});
drop.addEventListener('dragleave', () => $('drop').classList.remove('over'));
drop.addEventListener('drop', (event) => {
  event.preventDefault();
  $('drop').classList.remove('over');
  addFiles([...event.dataTransfer.files]);
});

// Offline after the first visit, where the browser allows a service worker.
if ('serviceWorker' in navigator && location.protocol.startsWith('http')) {
  navigator.serviceWorker.register('sw.js').catch(() => {});
}

showFolder();
const asked = location.hash.slice(1);
if (asked === 'printpreview') choosePreview();
else if (asked === 'dbfcheck') chooseCheck();
else startRun(Programs.includes(asked) ? asked : 'const2dbf');
for (const program of Programs) {
  ProgramRun.compiled(program).catch(() => {});
  ProgramRun.script(program + '.js').catch(() => {});
}
previewModule();
checkModule();
