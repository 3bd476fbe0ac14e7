// The page: the four programs in a terminal, the working folder, the print
// preview and the table checker. Each run is a ProgramRun (host/web/program_run.js) of the
// program's WebAssembly build. The folder is kept in the browser's private
// storage for this site (the origin private file system), so that a reload,
// a closed tab or a crash finds it as it was; a file that exists only there
// is marked until the user downloads it.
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

// The name as every run's folder matches it (host/web/memory_folder.h:
// letters in either case as Windows folds them), by that folder's own
// code; compiled at once at the first call (the wasm is inside
// web_names.js), since every call of the folder needs it.
let names = null;
function namesModule() {
  if (!names) {
    names = {};
    createNames(names);
  }
  return names;
}

function folderKey(binary) {
  namesModule();
  const size = binary.length;
  const at = names._malloc(size + 4);
  names.HEAPU8.set(bytesOfBinary(binary), at + 4);
  const matched = names._folder_matched_name(at + 4, size, at);
  const key = binaryOf(names.HEAPU8.subarray(matched, matched + names.HEAPU32[at >> 2]));
  names._free(at);
  return key;
}

// ---- The working folder.

// The longest name, in bytes of UTF-8, that the programs open in the
// folder: their own limit (common/platform.h), from the same module.
let knownNameLimit = null;
function nameLimit() {
  if (knownNameLimit === null) knownNameLimit = namesModule()._folder_name_limit();
  return knownNameLimit;
}

class Folder {
  constructor() { this.files = new Map(); }

  // A file added; replaces one of the same name. `saved`: a copy of it is
  // on the user's disk (a file the user added, a sample), not only here.
  put(binary, bytes, saved = true) {
    const key = folderKey(binary);
    this.files.set(key, {name: binary, parts: [bytes], size: bytes.length, saved});
    store.changed(key);
  }

  // A run created (or emptied) a file: it keeps the name it had.
  create(binary) {
    const key = folderKey(binary);
    const old = this.files.get(key);
    this.files.set(key, {name: old ? old.name : binary, parts: [], size: 0, saved: false});
    store.changed(key);
  }

  write(binary, bytes) {
    const key = folderKey(binary);
    const file = this.files.get(key);
    if (!file) return;
    file.parts.push(bytes);
    file.size += bytes.length;
    file.saved = false;
    store.changed(key);
  }

  has(binary) { return this.files.has(folderKey(binary)); }

  get(binary) { return this.files.get(folderKey(binary)) || null; }

  saved(binary) {
    const key = folderKey(binary);
    const file = this.files.get(key);
    if (file && !file.saved) {
      file.saved = true;
      store.changed(key, false);
    }
  }

  // Files that exist only here: made by a run and not downloaded since.
  unsaved() { return this.list().filter((file) => !file.saved); }

  remove(binary) {
    const key = folderKey(binary);
    this.files.delete(key);
    store.changed(key);
  }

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

// Where the folder is kept: a folder "folder" of the origin private file
// system, each file under a number of its own (a program's names are any
// bytes), and "folder.json" listing them in order with their names and
// whether they were downloaded. Changes are written a moment after they
// are made, one batch at a time, each file whole and the list last:
// createWritable() replaces a file only when it is closed, so a crash
// leaves each file and the list as they were before or after.
class FolderStore {
  constructor() {
    this.root = null;      // the storage's folder, once open
    this.kept = false;     // the folder is kept across visits
    this.persisted = false;
    this.ids = new Map();  // folder key -> number of its stored file
    this.nextId = 1;
    this.dirty = new Map(); // folder key -> whether its bytes changed
    this.writing = null;   // the batch being written
    this.failure = null;
    this.onchange = () => {};
  }

  // Opens the storage and gives back the files kept there (none where the
  // browser keeps nothing for the page: a private window, an old browser).
  async open() {
    if (!navigator.storage || !navigator.storage.getDirectory || !self.FileSystemFileHandle ||
        !('createWritable' in FileSystemFileHandle.prototype)) return [];
    // One tab at a time keeps the folder: two would each write their own
    // list over the other's. The lock is held as long as the tab is open.
    // Held by someone else, it is waited for a while: a reloaded page's
    // old document lets it go only once it is gone, later on a busy
    // machine; a second tab then says, after that while, that its folder
    // is its own.
    if (navigator.locks) {
      const hold = (options) => new Promise((resolve) => {
        navigator.locks.request('working-folder', options, (lock) => {
          resolve(lock !== null);
          return lock ? new Promise(() => {}) : null;
        }).catch(() => resolve(false));
      });
      const locked = await hold({ifAvailable: true}) ||
          (self.AbortSignal && AbortSignal.timeout ? await hold({signal: AbortSignal.timeout(10000)}) : false);
      if (!locked) {
        this.elsewhere = true;
        return [];
      }
    }
    try {
      const top = await navigator.storage.getDirectory();
      this.root = await top.getDirectoryHandle('folder', {create: true});
      this.kept = true;
      this.persisted = navigator.storage.persisted ? await navigator.storage.persisted() : false;
      return await this.read();
    } catch (error) {
      this.root = null;
      this.kept = false;
      this.failure = String(error.message || error);
      return [];
    }
  }

  async read() {
    let list = [];
    try {
      const listed = await (await this.root.getFileHandle('folder.json')).getFile();
      list = JSON.parse(await listed.text()).files || [];
    } catch (missing) {
      list = [];  // a new folder
    }
    const files = [];
    for (const entry of list) {
      try {
        const file = await (await this.root.getFileHandle('f' + entry.id)).getFile();
        files.push({name: entry.name, bytes: new Uint8Array(await file.arrayBuffer()),
                    saved: entry.saved, id: entry.id});
        this.nextId = Math.max(this.nextId, entry.id + 1);
      } catch (lost) {
        // Listed but not there: its removal was under way.
      }
    }
    return files;
  }

  adopt(key, id) { this.ids.set(key, id); }

  // A file of the folder changed (`bytes`: its bytes, not only its mark).
  changed(key, bytes = true) {
    if (!this.kept) return;
    this.dirty.set(key, this.dirty.get(key) || bytes);
    // While a program runs its files grow batch by batch: each is written
    // whole, so not at every batch.
    if (!this.timer) this.timer = setTimeout(() => this.write(), run ? 1000 : 100);
  }

  // Whether every change is kept.
  get settled() { return this.dirty.size === 0 && !this.writing; }

  async write() {
    this.timer = null;
    if (this.writing) {
      await this.writing;
      if (this.dirty.size > 0 && !this.timer) this.timer = setTimeout(() => this.write(), 0);
      return;
    }
    const batch = this.dirty;
    this.dirty = new Map();
    this.writing = (async () => {
      try {
        for (const [key, bytes] of batch) {
          const file = folder.files.get(key);
          if (!file) {
            const id = this.ids.get(key);
            this.ids.delete(key);
            if (id) await this.root.removeEntry('f' + id).catch(() => {});
            continue;
          }
          if (!this.ids.has(key)) this.ids.set(key, this.nextId++);
          if (!bytes) continue;
          const writable = await (await this.root.getFileHandle('f' + this.ids.get(key),
                                                                {create: true})).createWritable();
          await writable.write(folder.bytes(file.name));
          await writable.close();
        }
        const files = folder.list().map((file) => ({
          id: this.ids.get(folderKey(file.name)), name: file.name, saved: file.saved}))
            .filter((entry) => entry.id);
        const writable = await (await this.root.getFileHandle('folder.json', {create: true}))
            .createWritable();
        await writable.write(JSON.stringify({files}));
        await writable.close();
        this.failure = null;
      } catch (error) {
        this.failure = String(error.message || error);
        for (const [key, bytes] of batch) this.dirty.set(key, this.dirty.get(key) || bytes);
      }
    })();
    await this.writing;
    this.writing = null;
    this.onchange();
    if (this.dirty.size > 0 && !this.timer) this.timer = setTimeout(() => this.write(), this.failure ? 2000 : 0);
  }

  // Asks the browser to keep the folder when space is short (once).
  async persist() {
    if (!this.kept || this.persisted || this.asked || !navigator.storage.persist) return;
    this.asked = true;
    try {
      this.persisted = await navigator.storage.persist();
    } catch (refused) {
      this.persisted = false;
    }
    this.onchange();
  }
}

const store = new FolderStore();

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

// What the page says of where the files are and what would lose them.
function sizeText(bytes) {
  if (bytes < 1000) return bytes + ' bytes';
  const units = ['kB', 'MB', 'GB', 'TB'];
  let value = bytes / 1000;
  let unit = 0;
  while (value >= 1000 && unit < units.length - 1) {
    value /= 1000;
    unit++;
  }
  return value.toFixed(value < 10 ? 1 : 0) + ' ' + units[unit];
}

// The note's words for the storage's state (index.html holds those of a
// folder that is kept, the usual case, so that the note is there at once).
async function showKept() {
  if (!store.kept) {
    $('kept-where').textContent = store.elsewhere
        ? 'The kept folder is open in another tab of this browser: this tab\'s folder is its own, ' +
          'and closing or reloading the tab empties it. Download what you want to keep.'
        : 'This browser keeps no files for this page (a private window, or its storage is refused): ' +
          'closing or reloading the tab empties the folder. Download what you want to keep.';
    $('kept-risk').textContent = '';
    $('kept-space').textContent = '';
    return;
  }
  $('kept-risk').textContent = 'Clearing this site\'s data in the browser loses them' +
      (store.persisted ? ' (the browser has agreed to keep them when space runs short).'
                       : ', and so may the browser itself when the disk runs short of space.');
  let space = '';
  if (navigator.storage.estimate) {
    try {
      const {usage, quota} = await navigator.storage.estimate();
      if (quota) space = 'Space: ' + sizeText(usage || 0) + ' used of ' + sizeText(quota) + ' allowed.';
    } catch (unknown) {
      // No figures: the rest holds.
    }
  }
  if (store.failure) space += ' The last change could not be kept: ' + store.failure + '.';
  $('kept-space').textContent = space;
}
store.onchange = () => showKept();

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

// A file of the folder, downloaded: it is saved.
function downloadFile(name, bytes, type) {
  download(name, bytes, type);
  folder.saved(binaryOf(utf8.encode(name)));
}

// The names of a print's stream and picture, after the image and the
// program: sample-pcxdot.prn and sample-pcxdot.png, then sample-pcxdot-2.prn
// and so on; a print stopped part-way (Ctrl-C, Stop, another program
// chosen) is sample-pcxdot-stopped.prn. `image`: the name typed at the
// program's question, as the folder keeps it where it has it.
function printNames(program, image, stopped) {
  const kept = image === null ? null : folder.get(binaryOf(utf8.encode(image)));
  const named = kept ? shownName(kept.name) : image || '';
  const stem = named.replace(/\.[^.]*$/, '') || named;
  const base = (stem ? stem + '-' : '') + program + (stopped ? '-stopped' : '');
  for (let number = 1; ; number++) {
    const numbered = base + (number === 1 ? '' : '-' + number);
    const prn = numbered + '.prn';
    const png = numbered + '.png';
    if (!folder.has(binaryOf(utf8.encode(prn))) && !folder.has(binaryOf(utf8.encode(png)))) {
      return {prn, png};
    }
  }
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
    $('download-all').disabled = $('remove-all').disabled = files.length === 0;
    const unsaved = files.filter((file) => !file.saved).length;
    $('unsaved-count').textContent = unsaved === 0 ? ''
        : unsaved + (unsaved === 1 ? ' file exists' : ' files exist') + ' only here (not downloaded).';
    for (const file of files) {
      const shown = shownName(file.name);
      const row = body.insertRow();
      row.dataset.name = shown;
      const nameCell = row.insertCell();
      nameCell.textContent = shown;
      if (!file.saved) {
        row.classList.add('unsaved');
        const mark = document.createElement('span');
        mark.className = 'mark';
        mark.textContent = 'not downloaded';
        nameCell.append(' ', mark);
      }
      if (file.name.length > nameLimit()) {
        const flag = document.createElement('span');
        flag.className = 'mark alarm';
        flag.textContent = `name too long for the programs (${file.name.length} bytes, at most ${nameLimit()}): rename it`;
        nameCell.append(' ', flag);
      }
      const size = row.insertCell();
      size.className = 'size';
      size.textContent = String(file.size);
      const get = document.createElement('a');
      get.href = '#';
      get.className = 'download';
      get.textContent = 'download';
      get.setAttribute('aria-label', 'download ' + shown);
      get.onclick = (event) => {
        event.preventDefault();
        download(shown, folder.bytes(file.name));
        folder.saved(file.name);
        showFolder();
      };
      row.insertCell().appendChild(get);
      const actions = row.insertCell();
      actions.className = 'actions';
      const rename = document.createElement('button');
      rename.type = 'button';
      rename.className = 'rename';
      rename.textContent = 'rename';
      rename.setAttribute('aria-label', 'rename ' + shown);
      rename.onclick = () => renameFile(file.name);
      const drop = document.createElement('button');
      drop.type = 'button';
      drop.className = 'remove';
      drop.textContent = '×';
      drop.title = 'remove from the folder';
      drop.setAttribute('aria-label', 'remove ' + shown);
      drop.onclick = () => removeFile(file.name);
      actions.append(rename, drop);
    }
    showPreviewChoices();
    showCheckChoices();
  });
}

// Asks the user, in the page's own dialog: true for `yes`, false for `no`
// (or Escape). `field`: a text to edit, whose value then comes back instead
// of true.
function ask(message, yes, no = 'Cancel', field = null) {
  const dialog = $('ask');
  $('ask-text').textContent = message;
  $('ask-yes').textContent = yes;
  $('ask-no').textContent = no;
  const input = $('ask-field');
  $('ask-field-label').hidden = field === null;
  input.value = field === null ? '' : field;
  const before = document.activeElement;
  return new Promise((resolve) => {
    const close = (answer) => {
      dialog.onclose = null;
      $('ask-form').onsubmit = null;
      $('ask-no').onclick = null;
      if (dialog.open) dialog.close();
      if (before && before.isConnected) before.focus();
      resolve(answer);
    };
    $('ask-form').onsubmit = (event) => {
      event.preventDefault();
      close(field === null ? true : input.value);
    };
    $('ask-no').onclick = () => close(false);
    // Escape closes it; a close event of an earlier question, which comes
    // a moment after, is not this one's.
    dialog.onclose = () => {
      if (!dialog.open) close(false);
    };
    dialog.showModal();
    if (field !== null) {
      input.focus();
      input.select();
    } else {
      $('ask-yes').focus();
    }
  });
}

// The page's word on what it did, read out by a screen reader (the log).
function tell(text) {
  log.say((atLineStart ? '' : '\n') + text + '\n');
  setNotice(text);
}

function setNotice(text, undo = null) {
  $('notice').textContent = text;
  $('undo').hidden = !undo;
  $('undo').onclick = undo && (() => {
    $('undo').hidden = true;
    undo();
  });
}

// A file taken out of the folder, with a way back.
function removeFile(binary) {
  const file = folder.get(binary);
  if (!file) return;
  const bytes = folder.bytes(binary);
  folder.remove(binary);
  if (run) run.remove(bytesOfBinary(binary));
  showFolder();
  const shown = shownName(binary);
  tell('Removed ' + shown + ' from the folder.');
  setNotice('Removed ' + shown + '.', () => {
    if (folder.has(binary)) return;
    folder.put(binary, bytes, file.saved);
    if (run) run.put(bytesOfBinary(binary), bytes);
    showFolder();
    tell('Put back ' + shown + '.');
  });
}

async function removeAll() {
  const files = folder.list();
  if (files.length === 0) return;
  const unsaved = files.filter((file) => !file.saved).length;
  const sure = await ask('Remove all ' + files.length + ' files from the folder?' +
                         (unsaved ? ' ' + unsaved + ' of them exist only here (not downloaded) and are lost.' : ''),
                         'Remove all');
  if (!sure) return;
  for (const file of files) {
    folder.remove(file.name);
    if (run) run.remove(bytesOfBinary(file.name));
  }
  showFolder();
  tell('Removed all ' + files.length + ' files from the folder.');
}

// The name a file may be given in the folder, or why not.
function nameProblem(name, oldBinary) {
  if (name.length === 0) return 'A name is needed.';
  if (name.includes('/')) return 'The folder holds no folders: a name has no "/".';
  if (name === '.' || name === '..') return 'That name is the folder itself.';
  const binary = binaryOf(utf8.encode(name));
  if (binary.length > nameLimit()) {
    return `That name is ${binary.length} bytes long; the programs open names of at most ${nameLimit()}.`;
  }
  if (folder.has(binary) && (oldBinary === null || folderKey(binary) !== folderKey(oldBinary))) {
    return 'The folder has a file of that name already.';
  }
  return null;
}

async function renameFile(binary) {
  let name = shownName(binary);
  let problem = null;
  for (;;) {
    const asked = await ask((problem ? problem + ' ' : '') + 'New name of ' + shownName(binary) + ':',
                            'Rename', 'Cancel', name);
    if (asked === false) return;
    name = asked;
    problem = nameProblem(name, binary);
    if (!problem) break;
  }
  const file = folder.get(binary);
  if (!file) return;
  const newBinary = binaryOf(utf8.encode(name));
  if (newBinary === binary) return;
  const bytes = folder.bytes(binary);
  folder.remove(binary);
  folder.put(newBinary, bytes, file.saved);
  if (run) {
    run.remove(bytesOfBinary(binary));
    run.put(bytesOfBinary(newBinary), bytes);
  }
  showFolder();
  tell('Renamed ' + shownName(binary) + ' to ' + name + '.');
}

// A file the user added: into the folder, and into a running program's.
// One of that name that exists only here is replaced only if the user says
// so; false when it is kept instead.
async function putFile(name, bytes, saved = true) {
  const binary = binaryOf(name);
  const old = folder.get(binary);
  if (old && !old.saved) {
    const sure = await ask(shownName(old.name) + ' exists only here (not downloaded). Replace it with the ' +
                           'new ' + shownName(binary) + ' (' + bytes.length + ' bytes)?',
                           'Replace', 'Keep the old one');
    if (!sure) {
      tell('Kept ' + shownName(old.name) + '; ' + shownName(binary) + ' was not added.');
      return false;
    }
  }
  folder.put(binary, bytes, saved);
  if (run) run.put(name, bytes);
  return true;
}

async function addFiles(fileList) {
  store.persist();
  const added = [];
  for (const file of fileList) {
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      tell('Could not read ' + file.name + ': ' + (error.message || error));
      continue;
    }
    if (await putFile(utf8.encode(file.name), bytes)) added.push(file.name);
  }
  showFolder();
  if (added.length > 0) {
    const long = added.filter((name) => utf8.encode(name).length > nameLimit());
    tell('Added ' + added.join(', ') + ' to the folder.' +
         (long.length ? ' Too long a name for the programs: ' + long.join(', ') + ' (rename it).' : ''));
  }
  backToProgram();
}

// A program waits for an answer that needs the files just added: the
// typing goes to it again.
function backToProgram() {
  if (run) term.focus();
}

async function addSamples() {
  store.persist();
  const added = [];
  for (const name of Samples) {
    const response = await fetch('samples/' + name);
    if (!response.ok) continue;
    if (await putFile(utf8.encode(name), new Uint8Array(await response.arrayBuffer()))) added.push(name);
  }
  showFolder();
  if (added.length > 0) tell('Added ' + added.join(', ') + ' to the folder.');
  backToProgram();
}

// Every file of the folder in one .zip (by fflate, loaded at the first
// use); every file is then downloaded.
let zipper = null;
function zipLibrary() {
  zipper = zipper || new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = 'vendor/fflate.js';
    script.onload = () => resolve(self.fflate);
    script.onerror = () => {
      zipper = null;
      reject(new Error('vendor/fflate.js could not be loaded'));
    };
    document.head.appendChild(script);
  });
  return zipper;
}

async function downloadAll() {
  const files = folder.list();
  if (files.length === 0) return;
  let fflate;
  try {
    fflate = await zipLibrary();
  } catch (error) {
    tell('Cannot make the .zip: ' + error.message);
    return;
  }
  const entries = {};
  const now = new Date();
  for (const file of files) entries[shownName(file.name)] = [folder.bytes(file.name), {mtime: now}];
  const zip = fflate.zipSync(entries, {level: 6});
  const day = now.getFullYear() + '-' + String(now.getMonth() + 1).padStart(2, '0') + '-' +
              String(now.getDate()).padStart(2, '0');
  download('folder-' + day + '.zip', zip, 'application/zip');
  for (const file of files) folder.saved(file.name);
  showFolder();
  tell('Downloaded all ' + files.length + ' files as folder-' + day + '.zip.');
}

// ---- The terminal and its line editing, as a terminal's own: typed
// characters are echoed, Backspace and Ctrl-U edit the line, Enter sends it
// with its line end, Ctrl-D ends the input (at the start of a line) or sends
// the line so far, Ctrl-Z types the DOS end-of-input byte 1Ah, Ctrl-C ends
// the run.

// The page's Content-Security-Policy allows no inline style, and xterm.js
// writes the styles it measures (the cell size, the colours) into <style>
// elements of its own. It gets elements whose text goes into a constructed
// style sheet of the document instead: the same rules, and nothing inline.
function styleSheetElement() {
  const element = document.createElement('template');
  const sheet = new CSSStyleSheet();
  let text = '';
  document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
  for (const property of ['textContent', 'innerText']) {
    Object.defineProperty(element, property, {
      get: () => text,
      set: (value) => {
        text = String(value);
        sheet.replaceSync(text);
      },
    });
  }
  element.remove = () => {
    document.adoptedStyleSheets = document.adoptedStyleSheets.filter((kept) => kept !== sheet);
    Element.prototype.remove.call(element);
  };
  return element;
}
{
  const createElement = document.createElement;
  document.createElement = function (name, options) {
    if (String(name).toLowerCase() === 'style') return styleSheetElement();
    return createElement.call(this, name, options);
  };
}

// The terminal fills its box (fixed by style.css): 80 columns where they
// fit at the usual size, else a smaller font, and fewer columns on the
// narrowest screens, where a long line wraps. Measured before the terminal
// is made, so that it is drawn once, at its size.
const TerminalFont = 'DejaVu Sans Mono, Menlo, Consolas, monospace';

function cellSize(fontSize) {
  const probe = document.createElement('span');
  probe.style.position = 'absolute';
  probe.style.visibility = 'hidden';
  probe.style.whiteSpace = 'pre';
  probe.style.fontFamily = TerminalFont;
  probe.style.fontSize = fontSize + 'px';
  probe.textContent = 'W'.repeat(40);
  document.body.appendChild(probe);
  const box = probe.getBoundingClientRect();
  probe.remove();
  return {width: box.width / 40, height: box.height};
}

function terminalFit() {
  const box = $('terminal');
  const width = box.clientWidth - 8;   // its padding
  const height = box.clientHeight - 8;
  if (width <= 0 || height <= 0) return null;
  const usual = cellSize(15);
  const fontSize = usual.width * 80 <= width ? 15 : 12;
  const cell = fontSize === 15 ? usual : cellSize(fontSize);
  return {
    fontSize,
    cols: Math.max(20, Math.min(80, Math.floor(width / cell.width))),
    rows: Math.max(5, Math.floor(height / Math.ceil(cell.height))),
  };
}

const term = new Terminal({cols: 80, rows: 25, fontSize: 15, ...terminalFit(),
                           scrollback: 5000, cursorBlink: true, fontFamily: TerminalFont});
// Drawn into the page in a task of its own (see the start below).
function openTerminal() {
  if (!term.element) term.open($('terminal'));
}
// The programs never need a typed Tab: Tab and Shift-Tab move the focus on,
// as everywhere else on the page, and never stay in the terminal.
term.attachCustomKeyEventHandler((event) => event.key !== 'Tab');

function fitTerminal() {
  const fit = terminalFit();
  if (!fit) return;
  if (term.options.fontSize !== fit.fontSize) term.options.fontSize = fit.fontSize;
  if (fit.cols !== term.cols || fit.rows !== term.rows) term.resize(fit.cols, fit.rows);
}
let fitting = false;
window.addEventListener('resize', () => {
  if (fitting) return;
  fitting = true;
  requestAnimationFrame(() => {
    fitting = false;
    fitTerminal();
  });
});

// What the programs write, for assistive technology: the terminal's own
// rows are drawn for the eye only, so the same text goes as lines into a
// live log (the prompts too, which end without a line end). A carriage
// return starts its line anew, as on the screen (a print's row count).
const log = {
  decoder: new TextDecoder(),
  line: null,
  fresh: false,
  kept: 200,       // lines: older ones leave the log
  newLine() {
    this.line = document.createElement('div');
    $('log').appendChild(this.line);
    while ($('log').childElementCount > this.kept) $('log').firstElementChild.remove();
    this.fresh = false;
  },
  // At most one change of the log per line of `text`: a print that counts
  // its rows writes thousands of carriage returns a second.
  say(text) {
    const lines = text.replace(/\r\n/g, '\n').split('\n');
    lines.forEach((part, index) => {
      if (index > 0) {
        if (!this.line) this.newLine();
        this.line = null;
      }
      const lastCr = part.lastIndexOf('\r');
      if (lastCr >= 0) {
        this.fresh = true;
        part = part.slice(lastCr + 1);
      }
      // Only what can be read: no control characters or escape codes.
      const shown = part.replace(/\x1b\[[0-9;]*[A-Za-z]/g, '').replace(/[\x00-\x1f\x7f]/g, '');
      if (shown.length === 0) return;
      if (!this.line) this.newLine();
      this.line.textContent = (this.fresh ? '' : this.line.textContent) + shown;
      this.fresh = false;
    });
  },
  sayBytes(bytes) { this.say(this.decoder.decode(bytes, {stream: true})); },
};

let line = [];        // the characters typed since the last line end
let lastWasCr = false;

function sendLine(text, ending) {
  if (!run) return;
  run.input(utf8.encode(text + ending));
  const record = state.lastRun;
  if (record) record.answers.push(text);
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
      log.say(line.join('').replace(/\x1a/g, '^Z') + '\n');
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
        log.say(line.join(''));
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
// The page's record of its runs (only the last keeps its console and
// printer bytes), and the outcome of the last preview and table check.
const state = {
  runs: [], preview: null, check: null,
  get lastRun() { return this.runs[this.runs.length - 1] || null; },
};

function setStatus(text) { $('status').textContent = text; }

function choose(program) {
  current = program;
  for (const button of document.querySelectorAll('#programs button')) {
    button.setAttribute('aria-pressed', String(button.dataset.program === program));
  }
  history.replaceState(null, '', '#' + program);
}

function startRun(program) {
  replace();
  choose(program);
  $('preview-chooser').hidden = true;
  $('check-chooser').hidden = true;
  clearPreview();
  $('stop').disabled = false;
  line = [];
  // Only the last run keeps its console and printer bytes.
  if (state.lastRun) {
    state.lastRun.console = [];
    state.lastRun.printer = [];
  }
  const record = {program, console: [], printer: [], code: null, failure: null, answers: [], made: [],
                  startedAt: performance.now(), firstOutputAt: null, endedAt: null};
  state.runs.push(record);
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
        log.sayBytes(op[1]);
        show(op[1]);
        break;
      case 'printer':
        record.printer.push(op[1]);
        break;
      case 'create':
        folder.create(op[1]);
        if (!record.made.includes(shownName(folder.get(op[1]).name))) {
          record.made.push(shownName(folder.get(op[1]).name));
        }
        filesChanged = true;
        break;
      case 'write':
        folder.write(op[1], op[2]);
        filesChanged = true;
        break;
    }
  }
  if (filesChanged) showFolder();
}

function interrupt() {
  if (run) run.interrupt();
}

// The user chose another program while one ran: it ends, as by Ctrl-C, and
// says only that it ended.
function replace() {
  if (!run) return;
  run.replaced = true;
  run.interrupt();
}

function ended(thisRun, record, code, failure) {
  if (run === thisRun) run = null;
  record.endedAt = performance.now();
  $('stop').disabled = true;
  const how = failure ? 'failed: ' + failure
            : thisRun.replaced ? 'ended'
            : code === 255 ? 'ended by Ctrl-C, exit code 255'
            : 'ended, exit code ' + code;
  setStatus(record.program + ' ' + how);
  // Its end on a line of its own, after whatever the run wrote.
  show((atLineStart ? '' : '\r\n') + dim('[' + record.program + ' ' + how + ']') + '\r\n\r\n');
  log.say((atLineStart ? '' : '\n') + '[' + record.program + ' ' + how + ']\n');
  if (record.made.length > 0) tell('Made in the folder: ' + record.made.join(', ') + '.');
  if (PrintingPrograms.has(record.program)) {
    const stream = joinBytes(record.printer, record.printer.reduce((n, part) => n + part.length, 0));
    record.printer = [stream];
    // What was sent to the printer stays in the folder, under a name that
    // no earlier print (nor a file of the user's) has; with it the picture.
    const names = stream.length > 0
        ? printNames(record.program, record.answers.length > 0 ? record.answers[0] : null,
                     code === 255 || failure !== null)
        : null;
    if (names) {
      folder.put(binaryOf(utf8.encode(names.prn)), stream, false);
      showFolder();
    }
    record.files = names;
    // Only the last run's page is shown: a replaced run's is not.
    const shown = state.lastRun === record
        ? showPreview(names ? names.prn : record.program + '.prn', stream, names && names.png)
        : Promise.resolve();
    shown.catch((error) => {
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

// Bytes the preview answers with: two words, where and how many.
function previewBytes(preview, answer) {
  const [at, size] = preview.HEAPU32.slice(answer >> 2, (answer >> 2) + 2);
  return preview.HEAPU8.slice(at, at + size);
}

// The page as printpreview's PNG file (tools/png_frame.h), its rows
// compressed by the browser's deflate.
async function pagePng(page) {
  const stream = new Blob([page.pngRows]).stream().pipeThrough(new CompressionStream('deflate'));
  const compressed = new Uint8Array(await new Response(stream).arrayBuffer());
  const preview = await previewModule();
  const data = preview._malloc(compressed.length + 1);
  preview.HEAPU8.set(compressed, data);
  const png = previewBytes(preview, preview._preview_png(page.languageCode, page.width, page.height,
                                                          data, compressed.length));
  preview._free(data);
  return png;
}

// The page that `bytes` prints, as printpreview reads it, or its refusal.
async function readStream(bytes) {
  const preview = await previewModule();
  const data = preview._malloc(bytes.length + 1);
  preview.HEAPU8.set(bytes, data);
  const at = preview._preview_read(data, bytes.length, -1) >> 2;
  const words = preview.HEAPU32.slice(at, at + 10);
  preview._free(data);
  const [made, language, width, height, dots, dotsSize, message, messageSize, dpiX, dpiY] = words;
  if (!made) return {message: fromUtf8.decode(preview.HEAPU8.slice(message, message + messageSize))};
  return {
    width, height, dpiX, dpiY, languageCode: language,
    dots: preview.HEAPU8.slice(dots, dots + dotsSize),
    pngRows: previewBytes(preview, preview._preview_png_rows()),
    language: language === 1 ? 'PCL, pcxlaser' : 'ESC/P, pcxdot',
  };
}

// Nothing of an earlier page is left: no picture, no link, no print.
let previewUrl = null;
let previewShown = 0;   // counts the pages asked for: only the last is shown
function clearPreview() {
  previewShown++;
  $('preview-panel').hidden = true;
  $('preview-info').textContent = '';
  $('preview-message').hidden = true;
  $('preview-message').textContent = '';
  $('preview-image').removeAttribute('src');
  $('print-image').removeAttribute('src');
  $('print-image').removeAttribute('style');
  $('print-image').hidden = true;
  $('preview-frame').hidden = true;
  for (const id of ['download-prn', 'download-png', 'print']) $(id).hidden = true;
  $('download-prn').onclick = null;
  $('download-png').onclick = null;
  if (previewUrl) URL.revokeObjectURL(previewUrl);
  previewUrl = null;
  state.preview = null;
}

// `pngName`: the picture goes into the folder under that name too.
async function showPreview(name, bytes, pngName) {
  clearPreview();
  const asked = previewShown;
  const result = await readStream(bytes);
  // A print's picture goes into the folder even when another run has
  // begun meanwhile; the page shows only the last.
  let blob = null;
  let pngBytes = null;
  if (!result.message) {
    pngBytes = await pagePng(result);
    blob = new Blob([pngBytes], {type: 'image/png'});
    if (pngName) {
      folder.put(binaryOf(utf8.encode(pngName)), pngBytes, false);
      showFolder();
    }
  }
  if (asked !== previewShown) return;
  $('preview-panel').hidden = false;
  const prn = $('download-prn');
  // An empty stream (nothing was sent) has nothing to download.
  prn.hidden = bytes.length === 0;
  prn.textContent = 'printer stream: ' + name;
  prn.onclick = (event) => {
    event.preventDefault();
    downloadFile(name, bytes);
  };
  const image = $('preview-image');
  const png = $('download-png');
  if (result.message) {
    // Refused: its message, and no picture (clearPreview took the last).
    $('preview-message').hidden = false;
    $('preview-message').textContent = 'printpreview: ' + name + result.message;
    state.preview = {name, message: $('preview-message').textContent};
    tell($('preview-message').textContent);
    bringIntoView($('preview-panel'));
    return;
  }
  const picture = pngName || name.replace(/\.[^.]*$/, '') + '.png';
  const inches = (dots, dpi) => (dots / dpi).toFixed(2);
  $('preview-info').textContent =
      `${name}: ${result.language}, ${result.width} × ${result.height} dots at ` +
      `${result.dpiX === result.dpiY ? result.dpiX : result.dpiX + ' × ' + result.dpiY} dots per inch, ` +
      `${inches(result.width, result.dpiX)} × ${inches(result.height, result.dpiY)} inches`;
  previewUrl = URL.createObjectURL(blob);
  await new Promise((resolve) => {
    image.onload = resolve;
    image.onerror = resolve;
    image.src = previewUrl;
  });
  if (asked !== previewShown) return;
  // On paper an ESC/P page is a ninth taller than its dots: show it so.
  image.style.aspectRatio = `${result.width / result.dpiX} / ${result.height / result.dpiY}`;
  image.style.maxWidth = `${result.width * 1.25}px`;
  const printed = $('print-image');
  printed.src = previewUrl;
  printed.style.width = `${result.width / result.dpiX}in`;
  printed.style.height = `${result.height / result.dpiY}in`;
  printed.hidden = false;
  $('preview-frame').hidden = false;
  png.hidden = false;
  png.textContent = 'picture: ' + picture;
  png.onclick = (event) => {
    event.preventDefault();
    downloadFile(picture, pngBytes, 'image/png');
  };
  $('print').hidden = false;
  state.preview = {name, width: result.width, height: result.height};
  tell('The page that ' + $('preview-info').textContent + (pngName ? '; its picture is ' + pngName + ' in the folder.' : '.'));
  bringIntoView($('preview-panel'));
}

// On a narrow screen the panel is below the terminal: it is brought up to
// where the user sees it.
function bringIntoView(element) {
  if (!window.matchMedia('(max-width: 60em)').matches) return;
  const box = element.getBoundingClientRect();
  if (box.top >= window.innerHeight || box.bottom <= 0) element.scrollIntoView({block: 'start'});
}

// The folder's files as the choices of `select`, the one chosen kept where
// it is still there; how many there are.
function fillFileChoices(select) {
  const chosen = select.value;
  select.textContent = '';
  for (const file of folder.list()) {
    const option = document.createElement('option');
    option.value = file.name;
    option.textContent = shownName(file.name);
    select.appendChild(option);
  }
  if ([...select.options].some((option) => option.value === chosen)) select.value = chosen;
  return select.options.length;
}

function showPreviewChoices() {
  $('preview-show').disabled = fillFileChoices($('preview-file')) === 0;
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
  const tables = fillFileChoices($('check-file'));
  for (const id of ['check-run', 'check-repair', 'sheet-xlsx', 'sheet-csv']) $(id).disabled = tables === 0;
  // ORIGINAL of the change report: none, or a file of the folder.
  const original = $('check-original');
  const chosen = original.value;
  fillFileChoices(original);
  original.prepend(new Option('none', ''));
  original.value = [...original.options].some((option) => option.value === chosen) ? chosen : '';
  $('sheet-import').disabled = fillFileChoices($('sheet-file')) === 0;
}

function chooseCheck() {
  if (run) interrupt();
  choose('dbfcheck');
  clearPreview();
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
  const originalBinary = $('check-original').value;
  const original = originalBinary ? folder.bytes(originalBinary) : null;
  const originalName = original ? shownName(originalBinary) : null;
  show(dim('$ dbfcheck ' + (original ? '--against ' + originalName + ' ' : '') +
           (repair ? '--repair ' + name + ' ' + outName : name)) + '\r\n');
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
    const pointers = [data, nameAt, outAt];
    if (original) {
      pointers.push(module._malloc(original.length + 1), cString(module, utf8.encode(originalName)));
      module.HEAPU8.set(original, pointers[3]);
    }
    const at = module._check_table(data, bytes.length, nameAt, repair ? 1 : 0, outAt,
                                   original ? pointers[3] : 0, original ? original.length : 0,
                                   original ? pointers[4] : 0) >> 2;
    const [code, reportAt, reportSize, mended, tableAt, tableSize] = module.HEAPU32.slice(at, at + 6);
    report = fromUtf8.decode(module.HEAPU8.slice(reportAt, reportAt + reportSize));
    status = code;
    const table = mended ? module.HEAPU8.slice(tableAt, tableAt + tableSize) : null;
    for (const pointer of pointers) module._free(pointer);
    // A whole new table in place of any file of that name: it exists only
    // here until downloaded.
    if (table && !(await putFile(utf8.encode(outName), table, false))) {
      status = 2;
      report += 'dbfcheck: ' + outName + ' was kept as it was: nothing was written\n';
    }
    showFolder();
  }
  show(report.replace(/\n/g, '\r\n'));
  show(dim('[dbfcheck ended, exit code ' + status + ']') + '\r\n\r\n');
  log.say(report + '[dbfcheck ended, exit code ' + status + ']\n');
  setStatus('dbfcheck ended, exit code ' + status);
  state.check = {name, repair, status, report};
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
// The spreadsheet route (web/sheet.js), fetched at its first use.
const sheetPage = {$, folder, putFile, showFolder, show, dim, log, setStatus, state, shownName,
                   cString, utf8, fromUtf8};
for (const action of ['xlsx', 'csv', 'import']) {
  $('sheet-' + action).onclick = () => import('./sheet.js').then((sheet) => sheet.run(action, sheetPage));
}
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
$('download-all').onclick = downloadAll;
$('remove-all').onclick = removeAll;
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

// Leaving the page while it holds files that exist only here and are not
// (yet) kept in the browser's storage: the browser asks first.
window.addEventListener('beforeunload', (event) => {
  if (folder.unsaved().length === 0 || (store.kept && store.settled && !store.failure)) return;
  event.preventDefault();
  event.returnValue = '';
});

// The folder as it was kept, before the first run is given it.
async function restoreFolder() {
  const files = await store.open();
  for (const file of files) {
    folder.files.set(folderKey(file.name), {name: file.name, parts: [file.bytes],
                                            size: file.bytes.length, saved: file.saved});
    store.adopt(folderKey(file.name), file.id);
  }
  showFolder();
  showKept();
}

showFolder();
if (location.protocol === 'file:') {
  // Browsers run no worker for a page opened from the disk.
  const message = 'Opened as a file, the page cannot run the programs (the browser refuses): ' +
                  'serve its folder with any web server (scripts/web serve) and open the http:// address.';
  openTerminal();
  setStatus(message);
  show(message + '\r\n');
  for (const control of document.querySelectorAll('#programs button, #again, #stop, #samples')) {
    control.disabled = true;
  }
} else {
  // The terminal drawn, the first run started, then the other programs
  // fetched and compiled ahead of their runs: each a task of its own, so
  // that the page answers the user in between.
  setTimeout(openTerminal, 0);
  // The first program fetched and compiled while the kept folder is read.
  const asked = location.hash.slice(1);
  const first = Programs.includes(asked) ? asked : asked === 'printpreview' || asked === 'dbfcheck' ? null
                                                 : 'const2dbf';
  if (first) {
    ProgramRun.compiled(first).catch(() => {});
    ProgramRun.script(first + '.js').catch(() => {});
  }
  restoreFolder().catch(() => {}).then(() => {
    if (first) startRun(first);
    else if (asked === 'printpreview') choosePreview();
    else chooseCheck();
    setTimeout(() => {
      for (const program of Programs) {
        ProgramRun.compiled(program).catch(() => {});
        ProgramRun.script(program + '.js').catch(() => {});
      }
      setTimeout(previewModule, 0);
      setTimeout(checkModule, 0);
    }, 0);
  });
}
