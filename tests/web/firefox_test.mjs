// The page's main paths in Firefox (Debian's firefox-esr), driven by
// puppeteer-core over WebDriver BiDi, held against the Linux programs as
// page_test.py holds Chromium's: the sample round trip, both prints,
// Ctrl-C at a question and during a print, the folder kept through a
// reload and a closed tab, and the spreadsheet route.
//
//   node firefox_test.mjs DIST BUILD WORK MODULES
//
// DIST is dist/web, BUILD the native build (bin/ and the test builds
// tests/test_pcxdot and _pcxlaser, whose LPT1 is the file LPT1 of the
// folder they run in), WORK a scratch folder, MODULES
// the node_modules folder holding puppeteer-core (scripts/web test).
import assert from 'node:assert/strict';
import {execFileSync, spawn} from 'node:child_process';
import fs from 'node:fs';
import {createRequire} from 'node:module';
import path from 'node:path';
import {after, before, test} from 'node:test';
import {fileURLToPath} from 'node:url';

const [dist, build, work, modules] = process.argv.slice(2).map((arg) => path.resolve(arg));
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const samples = path.join(root, 'examples');
const puppeteer = createRequire(path.join(modules, 'x.js'))('puppeteer-core');
const WaitMs = 30000;  // the longest any awaited event may take on a loaded machine

const KdtPrompt = 'NAME OF PLIX CONSTANTS FILE TO CONVERT?';
const DbfSavePrompt = 'NAME OF DBASEIII FILE TO SAVE TO?';
const DbfPrompt = 'NAME OF DBASEIII FILE TO CONVERT?';
const KdtSavePrompt = 'NAME OF PLIX CONSTANTS FILE TO SAVEAS?';
const PcxPrompt = 'Which PCX file to print?';
const ReadyPrompt = 'Printer Ready, Continue? Y/N';

let server;
let url;
let browser;
let page;
const problems = [];  // the page's errors and refusals by its policy

// The page's folder served as web/serve.py serves it, with the test hooks
// added to the page (tests/web/test_server.py), on a port of its own.
function startServer() {
  return new Promise((resolve, reject) => {
    const child = spawn('python3', [path.join(root, 'tests', 'web', 'test_server.py'), dist, '0'],
                        {stdio: ['ignore', 'pipe', 'inherit']});
    let said = '';
    child.stdout.on('data', (data) => {
      said += data;
      const port = /localhost:(\d+)\//.exec(said);
      if (port) resolve({child, url: `http://127.0.0.1:${port[1]}/`});
    });
    child.on('exit', (code) => reject(new Error('serve.py ended with ' + code)));
  });
}

// The Linux program in a fresh folder holding `files`, `typed` its input.
function linuxRun(program, typed, files, name, printer = null) {
  const folder = path.join(work, name);
  fs.rmSync(folder, {recursive: true, force: true});
  fs.mkdirSync(folder, {recursive: true});
  for (const file of files) fs.copyFileSync(file, path.join(folder, path.basename(file)));
  if (printer) fs.writeFileSync(path.join(folder, printer), '');
  const console = execFileSync(program, {input: typed, cwd: folder, timeout: WaitMs});
  return {console, folder};
}

// A PCX image of 640 x ROWS pixels, a black byte on each row's diagonal
// (as page_test.py's make_tall_pcx): a print long enough to stop.
function tallPcx(rows) {
  const header = Buffer.alloc(128);
  header.set([0x0a, 0x05, 0x01, 0x01]);
  header.writeUInt16LE(639, 8);
  header.writeUInt16LE(rows - 1, 10);
  header[65] = 1;
  header.writeUInt16LE(80, 66);
  const body = [];
  const run = (count, byte) => {
    for (; count > 0; count -= 63) body.push(0xC0 | Math.min(count, 63), byte);
  };
  for (let row = 0; row < rows; row++) {
    run(row % 80, 0xFF);
    run(1, 0x00);
    run(79 - row % 80, 0xFF);
  }
  return Buffer.concat([header, Buffer.from(body)]);
}

// The page on an empty folder (what earlier tests kept is taken out).
async function open(fragment = '', query = '?fresh') {
  await page.goto('about:blank');
  await page.goto(url + query + fragment);
  await page.waitForFunction(() => !!window.toolsetPage && toolsetPage.ready, {timeout: WaitMs});
}

const runs = () => page.evaluate(() => toolsetPage.runs.length);

async function waitPrompt(prompt, count) {
  await page.waitForFunction((prompt, count) => {
    if (toolsetPage.runs.length !== count) return false;
    const lines = toolsetPage.screen().split('\n').filter((line) => line.trim());
    return lines.length > 0 && lines[lines.length - 1].trimEnd() === prompt;
  }, {timeout: WaitMs, polling: 20}, prompt, count);
}

// Typed as a user types at the terminal: the keys go to what has the focus.
async function type(text) {
  await page.focus('.xterm-helper-textarea');
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
}

async function finished() {
  const handle = await page.waitForFunction(() => {
    const run = toolsetPage.lastRun;
    return run && (run.code !== null || run.failure) ? [run.code, run.failure] : null;
  }, {timeout: WaitMs, polling: 20});
  return handle.jsonValue();
}

async function choose(program) {
  const before = await runs();
  await page.click(`button[data-program="${program}"]`);
  await page.waitForFunction((n) => toolsetPage.runs.length === n, {timeout: WaitMs}, before + 1);
}

// Files chosen in the file chooser: done once the folder holds each of
// them, byte for byte.
async function addFiles(...files) {
  const input = await page.$('#pick');
  await input.uploadFile(...files);
  for (const file of files) {
    const want = Array.from(fs.readFileSync(file));
    await page.waitForFunction((name, want) => {
      const bytes = toolsetPage.bytes(name);
      return bytes && bytes.length === want.length && bytes.every((byte, i) => byte === want[i]);
    }, {timeout: WaitMs, polling: 20}, path.basename(file), want);
  }
}

// The server's named points (tests/web/test_server.py): is a run waiting
// at NAME, and letting it go on.
async function held(name) {
  return (await (await fetch(`${url}test-held/${name}`)).text()) === '1';
}

async function release(name) {
  await fetch(`${url}test-release/${name}`, {method: 'POST'});
}

async function consoleBytes() {
  return Buffer.from(await page.evaluate(() => {
    const parts = toolsetPage.lastRun.console;
    const all = new Uint8Array(parts.reduce((n, part) => n + part.length, 0));
    let at = 0;
    for (const part of parts) {
      all.set(part, at);
      at += part.length;
    }
    return Array.from(all);
  }));
}

async function folderBytes(name) {
  const bytes = await page.evaluate((name) => {
    const bytes = toolsetPage.bytes(name);
    return bytes && Array.from(bytes);
  }, name);
  return bytes && Buffer.from(bytes);
}

before(async () => {
  fs.rmSync(work, {recursive: true, force: true});
  fs.mkdirSync(work, {recursive: true});
  ({child: server, url} = await startServer());
  browser = await puppeteer.launch({
    browser: 'firefox',
    protocol: 'webDriverBiDi',
    executablePath: fs.existsSync('/usr/bin/firefox-esr') ? '/usr/bin/firefox-esr' : 'firefox',
    headless: true,
    userDataDir: fs.mkdtempSync(path.join(work, 'profile-')),
  });
  page = await newTab();
});

// A tab whose errors and refusals by the page's policy are counted.
async function newTab() {
  const tab = await browser.newPage();
  tab.on('console', (message) => {
    if (message.type() === 'error') problems.push(message.text());
  });
  tab.on('pageerror', (error) => problems.push(String(error)));
  // Leaving a page whose folder holds files not downloaded asks first: the
  // tests go on to the next page.
  tab.on('dialog', (dialog) => dialog.accept().catch(() => {}));
  await tab.evaluateOnNewDocument(() => {
    document.addEventListener('securitypolicyviolation', (event) =>
      console.error('refused by the policy: ' + event.effectiveDirective + ' ' + event.blockedURI));
  });
  return tab;
}

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill();
});

test('the sample round trip gives the Linux files', async () => {
  await open();
  await waitPrompt(KdtPrompt, 1);
  await addFiles(path.join(samples, 'sample.kdt'));
  await type('sample.kdt');
  await waitPrompt(DbfSavePrompt, 1);
  await type('sample.dbf');
  assert.deepEqual(await finished(), [0, null]);
  const linux = linuxRun(path.join(build, 'bin', 'const2dbf'), 'sample.kdt\nsample.dbf\n',
                         [path.join(samples, 'sample.kdt')], 'linux-const2dbf');
  assert.deepEqual(await consoleBytes(), linux.console);
  const table = await folderBytes('sample.dbf');
  const linuxTable = fs.readFileSync(path.join(linux.folder, 'sample.dbf'));
  // All but the date of the table: bytes 1 to 3, the browser's today.
  assert.equal(table.length, 17901);
  assert.deepEqual(Buffer.concat([table.subarray(0, 1), table.subarray(4)]),
                   Buffer.concat([linuxTable.subarray(0, 1), linuxTable.subarray(4)]));

  await choose('dbf2const');
  await waitPrompt(DbfPrompt, 2);
  await type('sample.dbf');
  await waitPrompt(KdtSavePrompt, 2);
  await type('back.kdt');
  assert.deepEqual(await finished(), [0, null]);
  assert.deepEqual(await folderBytes('back.kdt'), fs.readFileSync(path.join(samples, 'sample.kdt')));
});

test('both prints give the Linux printer streams, kept in the folder', async () => {
  await open();
  await waitPrompt(KdtPrompt, 1);
  await addFiles(path.join(samples, 'sample.pcx'));
  let count = 1;
  for (const program of ['pcxdot', 'pcxlaser']) {
    count++;
    await choose(program);
    await waitPrompt(PcxPrompt, count);
    await type('sample.pcx');
    await waitPrompt(ReadyPrompt, count);
    await type('y');
    assert.deepEqual(await finished(), [0, null]);
    // The test build prints into LPT1 of the folder it runs in.
    const linux = linuxRun(path.join(build, 'tests', 'test_' + program), 'sample.pcx\ny\n',
                           [path.join(samples, 'sample.pcx')], 'linux-' + program, 'LPT1');
    const capture = path.join(linux.folder, 'LPT1');
    assert.deepEqual(await consoleBytes(), linux.console);
    assert.deepEqual(await folderBytes('sample-' + program + '.prn'), fs.readFileSync(capture));
    // The preview: the page at its dots, and printed at their true size.
    const shown = await page.evaluate(() => {
      const printed = document.getElementById('print-image');
      return [toolsetPage.preview, printed.style.width, printed.style.height];
    });
    assert.deepEqual(shown[0], {name: 'sample-' + program + '.prn', width: 640, height: 480});
    const inches = program === 'pcxdot' ? ['8in', `${480 / 72}in`] : [`${640 / 150}in`, '3.2in'];
    assert.deepEqual(shown.slice(1).map((length) => parseFloat(length).toFixed(4)),
                     inches.map((length) => parseFloat(length).toFixed(4)));
    assert.ok((await folderBytes('sample-' + program + '.png')).length > 0);
  }
});

test('Ctrl-C ends a run with 255', async () => {
  await open('#pcxdot');
  await waitPrompt(PcxPrompt, 1);
  await page.focus('.xterm-helper-textarea');
  await page.keyboard.down('Control');
  await page.keyboard.press('c');
  await page.keyboard.up('Control');
  assert.deepEqual(await finished(), [255, null]);
  assert.match(await page.$eval('#status', (status) => status.textContent), /exit code 255/);
  // The Stop button is Ctrl-C too.
  await page.click('#again');
  await waitPrompt(PcxPrompt, 2);
  await page.click('#stop');
  assert.deepEqual(await finished(), [255, null]);
});

test('Ctrl-C during a print keeps what was sent', async () => {
  const image = path.join(work, 'tall.pcx');
  fs.writeFileSync(image, tallPcx(8000));
  await open('#printpreview');
  await addFiles(image);
  // The print waits just after its first printer bytes went to the page,
  // until Ctrl-C has been pressed.
  await page.evaluate(() => toolsetPage.holdNext('printer'));
  let sent;
  try {
    await choose('pcxdot');
    await waitPrompt(PcxPrompt, 1);
    await type('tall.pcx');
    await waitPrompt(ReadyPrompt, 1);
    await type('y');
    await page.waitForFunction(() => toolsetPage.held.includes('printer'), {timeout: WaitMs, polling: 20});
    assert.ok(await held('printer'));
    sent = await page.evaluate(() => toolsetPage.lastRun.printer.reduce((n, part) => n + part.length, 0));
    assert.ok(sent > 0);
    await page.focus('.xterm-helper-textarea');
    await page.keyboard.down('Control');
    await page.keyboard.press('c');
    await page.keyboard.up('Control');
    assert.deepEqual(await finished(), [255, null]);
  } finally {
    await release('printer');
  }
  const linux = linuxRun(path.join(build, 'tests', 'test_pcxdot'), 'tall.pcx\ny\n', [image],
                         'linux-tall', 'LPT1');
  const whole = fs.readFileSync(path.join(linux.folder, 'LPT1'));
  // Named as a print stopped part-way.
  const kept = await folderBytes('tall-pcxdot-stopped.prn');
  // What had reached the page when the run ended, and no more.
  assert.equal(kept.length, sent);
  assert.ok(sent < whole.length);
  assert.deepEqual(kept, whole.subarray(0, sent));
});

test('the folder is kept through a reload and a closed tab', async () => {
  await open();
  await waitPrompt(KdtPrompt, 1);
  await addFiles(path.join(samples, 'sample.kdt'));
  await type('sample.kdt');
  await waitPrompt(DbfSavePrompt, 1);
  await type('made.dbf');
  assert.deepEqual(await finished(), [0, null]);
  const made = await folderBytes('made.dbf');
  const want = [['sample.kdt', 5964, true], ['made.dbf', 17901, false]];
  const listing = () => page.evaluate(() => toolsetPage.folder.list().map((f) => [f.name, f.size, f.saved]));
  assert.deepEqual(await listing(), want);
  for (const how of ['reload', 'closed tab']) {
    await page.waitForFunction(() => toolsetPage.kept, {timeout: WaitMs, polling: 20});
    if (how === 'reload') {
      // The page's own address, without the test's ?fresh.
      await page.evaluate(() => history.replaceState(null, '', location.pathname + location.hash));
      await page.reload();
    } else {
      const old = page;
      page = await newTab();
      await old.close();
      await page.goto(url + '#dbf2const');
    }
    await page.waitForFunction(() => !!window.toolsetPage && toolsetPage.ready, {timeout: WaitMs});
    await page.waitForFunction((want) => JSON.stringify(toolsetPage.folder.list().map(
      (f) => [f.name, f.size, f.saved])) === want, {timeout: WaitMs, polling: 20}, JSON.stringify(want));
    assert.deepEqual(await folderBytes('made.dbf'), made, how);
    assert.deepEqual(await folderBytes('sample.kdt'), fs.readFileSync(path.join(samples, 'sample.kdt')), how);
  }
});

test('the spreadsheet route gives the Linux tools\' tables', async () => {
  const folder = path.join(work, 'sheet');
  fs.rmSync(folder, {recursive: true, force: true});
  fs.mkdirSync(folder, {recursive: true});
  const bin = (name) => path.join(build, 'bin', name);
  execFileSync(bin('const2dbf'), {cwd: folder, input: path.join(samples, 'sample.kdt') + '\nsample.dbf\n'});
  execFileSync(bin('dbf2sheet'), ['sample.dbf', 'native.xlsx'], {cwd: folder});
  execFileSync(bin('sheet2dbf'), ['--against', 'sample.dbf', 'native.xlsx', 'native.dbf'], {cwd: folder});
  await open('#dbfcheck');
  await addFiles(...['sample.dbf', 'native.xlsx'].map((name) => path.join(folder, name)));
  const act = async (action, setup) => {
    // The files among the choices first.
    await page.waitForFunction((setup) => Object.entries(setup).every(([id, value]) =>
      document.getElementById(id).tagName !== 'SELECT' ||
      [...document.getElementById(id).options].some((option) => option.value === value)),
    {timeout: WaitMs, polling: 20}, setup);
    await page.evaluate((setup) => {
      for (const [id, value] of Object.entries(setup)) document.getElementById(id).value = value;
      toolsetPage.sheet = null;
    }, setup);
    await page.click('#sheet-' + action);
    await page.waitForFunction(() => toolsetPage.sheet, {timeout: WaitMs, polling: 20});
    return page.evaluate(() => toolsetPage.sheet);
  };
  // The page's workbook, read back by the Linux sheet2dbf: the table (all
  // but its date).
  const out = await act('xlsx', {'check-file': 'sample.dbf'});
  assert.equal(out.status, 0);
  fs.writeFileSync(path.join(folder, 'page.xlsx'), await folderBytes('sample.xlsx'));
  execFileSync(bin('sheet2dbf'), ['page.xlsx', 'back.dbf'], {cwd: folder});
  const table = fs.readFileSync(path.join(folder, 'sample.dbf'));
  const back = fs.readFileSync(path.join(folder, 'back.dbf'));
  assert.deepEqual(Buffer.concat([back.subarray(0, 1), back.subarray(4)]),
                   Buffer.concat([table.subarray(0, 1), table.subarray(4)]));
  // The Linux workbook imported in the page against the sample: the Linux
  // sheet2dbf's table, byte for byte, and its report.
  const imported = await act('import', {'sheet-file': 'native.xlsx', 'check-original': 'sample.dbf',
                                        'sheet-out': 'native.dbf', 'sheet-mark': '0'});
  assert.equal(imported.status, 0);
  assert.equal(imported.report, execFileSync(bin('sheet2dbf'), ['--against', 'sample.dbf', 'native.xlsx', 'again.dbf'],
                                             {cwd: folder}).toString().replaceAll('again.dbf', 'native.dbf'));
  assert.deepEqual(await folderBytes('native.dbf'), fs.readFileSync(path.join(folder, 'native.dbf')));
});

test('the page reported no error', () => {
  assert.deepEqual(problems, []);
});
