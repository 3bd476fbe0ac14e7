#!/usr/bin/python3
"""The browser edition in a real browser: headless Chromium loads the built
page from a static server on this machine, the tests type at its terminal,
add files to its folder and download what the programs made, and hold all of
it against the Linux programs run on the same input here.

    page_test.py DIST BUILD WORK MODULES

DIST is dist/web, BUILD the native build (its bin/ and the test builds
tests/test_pcxdot and _pcxlaser, whose LPT1 is the file LPT1 of the folder
they run in),
WORK a scratch folder: it keeps the screenshots of the page after each print
(print-pcxdot.png, print-pcxlaser.png, print-pcxdot-2.png) and the PDFs that
the browser printed; MODULES the node_modules folder holding axe-core.
Debian's python3 with python3-selenium, chromium and chromium-driver (or
the browser and driver named by CHROMIUM and CHROMEDRIVER); pngtopnm of
netpbm, pdfinfo and pdfimages of poppler-utils. The page is served by
tests/web/test_server.py: as scripts/web serve serves it, with the test
hooks (tests/web/test_hooks.js) added to the page.
"""
import base64
import datetime
import gzip
import io
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.request
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_server  # noqa: E402  (tests/web/test_server.py)
import serve  # noqa: E402  (web/serve.py, which test_server put on the path)
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

DIST = BUILD = WORK = MODULES = None  # set from the arguments
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SAMPLES = os.path.join(ROOT, 'examples')
WAIT_S = 30        # the longest any awaited event may take on a loaded machine
POLL_S = 0.02

# The prompts, as the programs write them.
KDT_PROMPT = 'NAME OF PLIX CONSTANTS FILE TO CONVERT?'
DBF_SAVE_PROMPT = 'NAME OF DBASEIII FILE TO SAVE TO?'
DBF_PROMPT = 'NAME OF DBASEIII FILE TO CONVERT?'
KDT_SAVE_PROMPT = 'NAME OF PLIX CONSTANTS FILE TO SAVEAS?'
PCX_PROMPT = 'Which PCX file to print?'
READY_PROMPT = 'Printer Ready, Continue? Y/N'


def start_server(directory):
    """The page's folder served as scripts/web serve serves it, with the
    test hooks added to the page (tests/web/test_server.py)."""
    server = test_server.make_server(directory)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def start_browser(downloads):
    chromium = (os.environ.get('CHROMIUM') or shutil.which('chromium')
                or shutil.which('chromium-browser'))
    if not chromium:
        raise SystemExit('page_test: no chromium on the PATH')
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    arguments = ['--headless=new', '--disable-gpu', '--disable-quic', '--no-first-run',
                 '--disable-background-networking', '--disable-component-update',
                 '--disable-sync', '--window-size=1400,1700',
                 '--user-data-dir=' + tempfile.mkdtemp(prefix='page-test-profile-')]
    if os.geteuid() == 0:
        arguments.append('--no-sandbox')
    for argument in arguments:
        options.add_argument(argument)
    options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
    # Leaving a page whose folder holds files not downloaded asks first:
    # the tests go on to the next page.
    options.set_capability('unhandledPromptBehavior', 'accept')
    options.add_experimental_option('prefs', {
        'download.default_directory': downloads,
        'download.prompt_for_download': False,
    })
    driver_path = (os.environ.get('CHROMEDRIVER') or shutil.which('chromedriver')
                   or '/usr/bin/chromedriver')
    # CHROMEDRIVER_LOG: the driver's own log of every command, for a run
    # that stops in the driver.
    log = os.environ.get('CHROMEDRIVER_LOG')
    service = Service(driver_path, service_args=['--verbose', '--log-path=' + log] if log else None)
    return webdriver.Chrome(service=service, options=options)


def wait_for(what, check, timeout=WAIT_S):
    """Polls `check` until it gives something true, and returns that."""
    deadline = time.monotonic() + timeout
    while True:
        result = check()
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError('waited in vain for ' + what)
        time.sleep(POLL_S)


BYTES_JS = '''
const base64 = (bytes) => {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000)
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(text);
};
const join = (parts) => {
  const all = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) { all.set(p, at); at += p.length; }
  return all;
};
'''


class Page:
    """The page in the browser, driven as a user drives it."""

    def __init__(self, driver, url, downloads, navigate=True):
        """The page at `url`, once it has started (`navigate`: False for
        the page the browser shows already, just reloaded)."""
        self.driver = driver
        self.downloads = downloads
        if navigate:
            # A blank page first, so that the page loads anew even where
            # only the fragment of the address differs; the next address
            # only once the blank page is there: a navigation begun while
            # the last one is still being committed can be lost (Chromium
            # 150 then never ends it, and the driver waits 300 s for it).
            driver.get('about:blank')
            wait_for('the blank page', lambda: driver.execute_script(
                'return location.href === "about:blank" && document.readyState === "complete"'))
            driver.get(url)
        wait_for('the page', lambda: self.js('return !!window.toolsetPage && toolsetPage.ready'))

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def screen(self):
        return self.js('return toolsetPage.screen()')

    def runs(self):
        return self.js('return toolsetPage.runs.length')

    def wait_prompt(self, prompt, runs=None):
        """Waits until the last line on screen is `prompt`, in run number `runs`."""
        def shown():
            if runs is not None and self.runs() != runs:
                return False
            lines = [line for line in self.screen().split('\n') if line.strip()]
            return lines and lines[-1].rstrip() == prompt
        wait_for('the prompt ' + repr(prompt), shown)

    def type(self, text, end=Keys.ENTER):
        area = self.driver.find_element(By.CSS_SELECTOR, '.xterm-helper-textarea')
        area.send_keys(text + end)

    def control(self, key):
        area = self.driver.find_element(By.CSS_SELECTOR, '.xterm-helper-textarea')
        area.send_keys(Keys.CONTROL + key)

    def choose(self, program):
        before = self.runs()
        self.driver.find_element(By.CSS_SELECTOR, f'button[data-program="{program}"]').click()
        if program != 'printpreview':
            wait_for('a new run', lambda: self.runs() == before + 1)

    def finished(self):
        """Waits for the last run's end: (exit code, failure)."""
        return wait_for('the end of the run', lambda: self.js(
            'const r = toolsetPage.lastRun;'
            'return r && (r.code !== null || r.failure) ? [r.code, r.failure] : null'))

    def console(self):
        return base64.b64decode(self.js(BYTES_JS + 'return base64(join(toolsetPage.lastRun.console))'))

    def lines(self):
        """The terminal's lines, a long line wrapped on screen as one."""
        return self.js('return toolsetPage.lines()')

    def wait_question(self, answered):
        """Waits for the last run's question after `answered` answers: its
        line is the last on screen, with as many lines above it since the
        run began."""
        def asked():
            lines = [line for line in self.lines() if line.strip()]
            starts = [i for i, line in enumerate(lines) if line.startswith('$ ')]
            if not starts:
                return False
            since = lines[starts[-1] + 1:]
            return len(since) > answered and since[-1].rstrip().endswith(('?', 'Y/N'))
        wait_for('the question after %d answers' % answered, asked)

    def add_files(self, *paths):
        """Files chosen in the file chooser: waits until the folder holds
        each of them, byte for byte."""
        self.driver.find_element(By.ID, 'pick').send_keys('\n'.join(paths))
        for path in paths:
            self.wait_file(os.path.basename(path), read(path))

    def wait_file(self, name, data):
        wait_for('%s in the folder' % name, lambda: self.folder_bytes(name) == data)

    def keys(self, *keys):
        """Keys pressed as a keyboard user presses them: to whatever has the focus."""
        actions = ActionChains(self.driver)
        for key in keys:
            # A modifier first is held for the rest, as Shift-Tab or Ctrl-C.
            if key[0] in (Keys.SHIFT, Keys.CONTROL):
                actions.key_down(key[0]).send_keys(key[1:]).key_up(key[0])
            else:
                actions.send_keys(key)
        actions.perform()

    def focused(self):
        """What has the focus: 'terminal', an element's id, or its text."""
        return self.js('''
const e = document.activeElement;
if (e.classList.contains('xterm-helper-textarea')) return 'terminal';
return e.id || e.dataset.program || e.getAttribute('aria-label') || e.textContent;''')

    def wait_focus(self, what):
        wait_for('the focus on ' + what, lambda: self.focused() == what)

    def listing(self):
        """The folder as the page holds it: [name, size, downloaded] of each file."""
        return self.js('return toolsetPage.folder.list().map((f) =>'
                       ' [new TextDecoder().decode(Uint8Array.from(f.name, (c) => c.charCodeAt(0))),'
                       '  f.size, f.saved])')

    def said(self):
        """What the live log has said, a line each."""
        return self.js('return [...document.getElementById("log").children].map((e) => e.textContent)')

    def asked(self):
        """The question of the page's dialog once it is open."""
        return wait_for('the question', lambda: self.js(
            'const d = document.getElementById("ask");'
            'return d.open && document.getElementById("ask-text").textContent'))

    def answer(self, yes, field=None):
        """Answers the dialog's question; done when the dialog is closed,
        or asks another question."""
        question = self.asked()
        if field is not None:
            area = self.driver.find_element(By.ID, 'ask-field')
            area.clear()
            area.send_keys(field)
        self.driver.find_element(By.ID, 'ask-yes' if yes else 'ask-no').click()
        wait_for('the answer taken', lambda: self.js(
            'return !document.getElementById("ask").open ||'
            ' document.getElementById("ask-text").textContent !== arguments[0]', question))

    def folder_bytes(self, name):
        data = self.js(BYTES_JS + 'const b = toolsetPage.bytes(arguments[0]);'
                       'return b && base64(b)', name)
        return None if data is None else base64.b64decode(data)

    def shown_size(self, name):
        return wait_for('the folder row of ' + name, lambda: self.js(
            'const row = document.querySelector(`#files tr[data-name="${arguments[0]}"]`);'
            'return row && row.cells[1].textContent', name))

    def download(self, link, name):
        """Clicks a download link; the file once the browser has written it."""
        path = os.path.join(self.downloads, name)
        if os.path.exists(path):
            os.remove(path)
        link.click()

        def complete():
            if not os.path.exists(path) or os.path.exists(path + '.crdownload'):
                return None
            with open(path, 'rb') as f:
                return f.read() or None
        return wait_for('the download of ' + name, complete)

    def download_from_folder(self, name):
        links = wait_for('the folder row of ' + name, lambda: self.driver.find_elements(
            By.CSS_SELECTOR, f'#files tr[data-name="{name}"] a.download'))
        return self.download(links[0], name)

    def preview_bits(self):
        """The picture shown as the preview, read back from the page: the
        width, the height and PBM rows (1 for a black pixel)."""
        width, height, data = self.js(BYTES_JS + '''
const image = document.getElementById('preview-image');
const canvas = document.createElement('canvas');
canvas.width = image.naturalWidth;
canvas.height = image.naturalHeight;
const context = canvas.getContext('2d');
context.drawImage(image, 0, 0);
const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
const rowBytes = Math.ceil(canvas.width / 8);
const bits = new Uint8Array(rowBytes * canvas.height);
for (let y = 0; y < canvas.height; y++)
  for (let x = 0; x < canvas.width; x++)
    if (pixels[(y * canvas.width + x) * 4] < 128) bits[y * rowBytes + (x >> 3)] |= 0x80 >> (x & 7);
return [canvas.width, canvas.height, base64(bits)];''')
        return b'P4\n%d %d\n' % (width, height) + base64.b64decode(data)


def linux_run(program, typed, files, work, printer=None):
    """Runs a Linux program in a fresh folder holding `files`, with `typed`
    as its standard input: (console bytes, exit code, folder, printer bytes)."""
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    for path in files:
        shutil.copy(path, work)
    if printer:
        printer = os.path.join(work, printer)
        open(printer, 'wb').close()
    done = subprocess.run([program], input=typed, stdout=subprocess.PIPE, cwd=work, timeout=WAIT_S)
    printed = None
    if printer:
        with open(printer, 'rb') as f:
            printed = f.read()
    return done.stdout, done.returncode, work, printed


def make_tall_pcx(path, rows=32760):
    """A PCX image of 640 x `rows` pixels, every row one run of 80 white
    bytes but for a black byte on the diagonal: long enough a print for a
    Ctrl-C to come in its middle."""
    header = bytearray(128)
    header[0:4] = b'\x0a\x05\x01\x01'
    header[8:10] = (639).to_bytes(2, 'little')
    header[10:12] = (rows - 1).to_bytes(2, 'little')
    header[65] = 1
    header[66:68] = (80).to_bytes(2, 'little')
    body = bytearray()

    def run(count, byte):
        while count > 0:
            part = min(count, 63)  # the longest run one code byte holds
            body.extend([0xC0 | part, byte])
            count -= part
    for row in range(rows):
        black = row % 80
        run(black, 0xFF)
        run(1, 0x00)
        run(79 - black, 0xFF)
    with open(path, 'wb') as f:
        f.write(bytes(header) + bytes(body))


# The papers that the page must print the true size on, in inches.
PAPERS = {'A4': (8.27, 11.69), 'Letter': (8.5, 11)}


def printed_pdf(paper, work):
    """The page printed by the browser at its default margins on `paper`:
    (pages, [(width, height, x dpi, y dpi) of each image]), read back from
    the PDF by pdfinfo and pdfimages."""
    width, height = PAPERS[paper]
    pdf = DRIVER.execute_cdp_cmd('Page.printToPDF', {'paperWidth': width, 'paperHeight': height})
    path = os.path.join(work, 'printed-%s.pdf' % paper)
    with open(path, 'wb') as f:
        f.write(base64.b64decode(pdf['data']))
    info = subprocess.run(['pdfinfo', path], stdout=subprocess.PIPE, check=True, text=True).stdout
    pages = int(next(line.split()[1] for line in info.splitlines() if line.startswith('Pages:')))
    listing = subprocess.run(['pdfimages', '-list', path], stdout=subprocess.PIPE, check=True,
                             text=True).stdout.splitlines()[2:]
    images = [(int(f[3]), int(f[4]), int(f[12]), int(f[13])) for f in (line.split() for line in listing)]
    return pages, images


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def setUpModule():
    global SERVER, DRIVER, DOWNLOADS, URL
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    DOWNLOADS = os.path.join(WORK, 'downloads')
    os.makedirs(DOWNLOADS)
    os.makedirs(os.path.join(BUILD, 'tests', 'web'), exist_ok=True)
    SERVER = start_server(DIST)
    URL = 'http://127.0.0.1:%d/' % SERVER.server_port
    DRIVER = start_browser(DOWNLOADS)
    count_violations()


def count_violations():
    """Every page of the tab counts what its Content-Security-Policy refused."""
    DRIVER.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': '''
window.cspViolations = [];
document.addEventListener('securitypolicyviolation', (event) => window.cspViolations.push(
    {effectiveDirective: event.effectiveDirective, blockedURI: event.blockedURI}));'''})


def tearDownModule():
    DRIVER.quit()
    SERVER.shutdown()


def bin_path(name):
    return os.path.join(BUILD, 'bin', name)


def capture_build(program):
    """The test build of a printing program, and its printer: the file LPT1
    of the folder it runs in."""
    return os.path.join(BUILD, 'tests', 'test_' + program), 'LPT1'


class PageTest(unittest.TestCase):
    def tearDown(self):
        # The page's own scripts never fail, and never break its policy.
        violations = DRIVER.execute_script('return window.cspViolations || []')
        errors = [entry['message'] for entry in DRIVER.get_log('browser')
                  if entry['level'] == 'SEVERE']
        self.assertEqual(errors, [])
        self.assertEqual(violations, [])

    def open(self, fragment='', query='?fresh'):
        """The page on an empty folder (what earlier tests kept is taken out)."""
        return Page(DRIVER, URL + query + fragment, DOWNLOADS)

    def scratch(self, name):
        return os.path.join(WORK, self._testMethodName, name)

    def test_sample_round_trip_gives_the_linux_files(self):
        page = self.open()
        page.wait_prompt(KDT_PROMPT, runs=1)
        page.add_files(os.path.join(SAMPLES, 'sample.kdt'))
        page.type('sample.kdt')
        page.wait_prompt(DBF_SAVE_PROMPT)
        page.type('sample.dbf')
        self.assertEqual(page.finished(), [0, None])
        console, code, folder, _ = linux_run(bin_path('const2dbf'), b'sample.kdt\nsample.dbf\n',
                                             [os.path.join(SAMPLES, 'sample.kdt')],
                                             self.scratch('linux-const2dbf'))
        self.assertEqual(code, 0)
        self.assertEqual(page.console(), console)
        table = page.download_from_folder('sample.dbf')
        linux_table = read(os.path.join(folder, 'sample.dbf'))
        self.assertEqual(len(table), 17901)
        self.assertEqual(page.shown_size('sample.dbf'), '17901')
        # All but the date of the table: bytes 1 to 3, the browser's today.
        self.assertEqual(table[:1] + table[4:], linux_table[:1] + linux_table[4:])
        year, month, day = DRIVER.execute_script(
            'const d = new Date(); return [d.getFullYear(), d.getMonth() + 1, d.getDate()]')
        self.assertEqual(list(table[1:4]), [year - 1900, month, day])

        # A second run on the same page, on the file the first one made.
        page.choose('dbf2const')
        page.wait_prompt(DBF_PROMPT, runs=2)
        page.type('sample.dbf')
        page.wait_prompt(KDT_SAVE_PROMPT)
        page.type('back.kdt')
        self.assertEqual(page.finished(), [0, None])
        linux_console, code, linux_folder, _ = linux_run(
            bin_path('dbf2const'), b'sample.dbf\nback.kdt\n', [os.path.join(folder, 'sample.dbf')],
            self.scratch('linux-dbf2const'))
        self.assertEqual(page.console(), linux_console)
        back = page.download_from_folder('back.kdt')
        self.assertEqual(back, read(os.path.join(linux_folder, 'back.kdt')))
        self.assertEqual(back, read(os.path.join(SAMPLES, 'sample.kdt')))

    def print_on_page(self, page, program, runs):
        page.choose(program)
        page.wait_prompt(PCX_PROMPT, runs=runs)
        page.type('sample.pcx')
        page.wait_prompt(READY_PROMPT)
        page.type('y')
        self.assertEqual(page.finished(), [0, None])

    def test_prints_give_the_linux_printer_streams_and_preview(self):
        page = self.open()
        page.wait_prompt(KDT_PROMPT, runs=1)
        page.add_files(os.path.join(SAMPLES, 'sample.pcx'))
        runs = 1
        kept = {}
        # Each print's stream and picture go into the folder, named after
        # the image and the program, under names that no earlier print has.
        for program, base in [('pcxdot', 'sample-pcxdot'), ('pcxlaser', 'sample-pcxlaser'),
                              ('pcxdot', 'sample-pcxdot-2')]:
            with self.subTest(program=program, run=runs + 1):
                runs += 1
                self.print_on_page(page, program, runs)
                reference, capture = capture_build(program)
                console, code, linux, printed = linux_run(
                    reference, b'sample.pcx\ny\n', [os.path.join(SAMPLES, 'sample.pcx')],
                    self.scratch('linux-' + program), printer=capture)
                self.assertEqual(code, 0)
                self.assertEqual(page.console(), console)
                prn = page.download(DRIVER.find_element(By.ID, 'download-prn'), base + '.prn')
                self.assertEqual(prn, printed)
                self.assertEqual(page.folder_bytes(base + '.prn'), printed)

                # The page shown is printpreview's page of the Linux capture,
                # and so is the PNG offered.
                pbm = self.scratch(program + '.pbm')
                subprocess.run([bin_path('printpreview'), os.path.join(linux, capture), pbm],
                               check=True)
                self.assertEqual(page.preview_bits(), read(pbm))
                png = page.download(DRIVER.find_element(By.ID, 'download-png'), base + '.png')
                self.assertEqual(page.folder_bytes(base + '.png'), png)
                kept[base] = (printed, png)
                decoded = subprocess.run(['pngtopnm'], input=png, stdout=subprocess.PIPE,
                                         stderr=subprocess.DEVNULL,
                                         check=True).stdout
                self.assertEqual(decoded, read(pbm))
                # Printed at its true size: inches of dots at the printer's resolution.
                size = DRIVER.execute_script(
                    'const i = document.getElementById("print-image");'
                    'return [i.style.width, i.style.height]')
                inches = [float(length[:-2]) for length in size if length.endswith('in')]
                want = [640 / 80, 480 / 72] if program == 'pcxdot' else [640 / 150, 480 / 150]
                self.assertEqual(len(inches), 2)
                for got, wanted in zip(inches, want):
                    self.assertAlmostEqual(got, wanted, places=4)
                # Printed, the page holds that picture alone, at that size
                # (96 CSS pixels to the inch).
                DRIVER.execute_cdp_cmd('Emulation.setEmulatedMedia', {'media': 'print'})
                try:
                    printed = DRIVER.execute_script(
                        'const r = document.getElementById("print-image").getBoundingClientRect();'
                        'return [r.width, r.height,'
                        '  [...document.querySelectorAll(".screen")].every((e) => e.offsetParent === null)]')
                finally:
                    DRIVER.execute_cdp_cmd('Emulation.setEmulatedMedia', {'media': ''})
                self.assertAlmostEqual(printed[0], want[0] * 96, delta=0.5)
                self.assertAlmostEqual(printed[1], want[1] * 96, delta=0.5)
                self.assertTrue(printed[2])
                # On paper, at the browser's default margins: one page, the
                # picture at the printer's dots per inch.
                dpi = (80, 72) if program == 'pcxdot' else (150, 150)
                for paper in PAPERS:
                    self.assertEqual(printed_pdf(paper, self.scratch('')), (1, [(640, 480) + dpi]), paper)
                DRIVER.find_element(By.ID, 'preview-panel').location_once_scrolled_into_view
                DRIVER.save_screenshot(os.path.join(WORK, 'print-%s.png' % base))
        # The earlier prints' files stay.
        for base, (printed, png) in kept.items():
            self.assertEqual(page.folder_bytes(base + '.prn'), printed)
            self.assertEqual(page.folder_bytes(base + '.png'), png)

    def test_ctrl_c_ends_a_run_with_255(self):
        page = self.open('#pcxdot')
        page.wait_prompt(PCX_PROMPT, runs=1)
        page.control('c')
        self.assertEqual(page.finished(), [255, None])
        self.assertIn('exit code 255', DRIVER.find_element(By.ID, 'status').text)

        # At the printer's question: nothing was sent to the printer.
        page.add_files(os.path.join(SAMPLES, 'sample.pcx'))
        page.choose('pcxlaser')
        page.wait_prompt(PCX_PROMPT, runs=2)
        page.type('sample.pcx')
        page.wait_prompt(READY_PROMPT)
        page.control('c')
        self.assertEqual(page.finished(), [255, None])
        self.assertIn('is empty', DRIVER.find_element(By.ID, 'preview-message').text)

        # The stop button is Ctrl-C too; the next run starts afresh.
        page.choose('const2dbf')
        page.wait_prompt(KDT_PROMPT, runs=3)
        DRIVER.find_element(By.ID, 'stop').click()
        self.assertEqual(page.finished(), [255, None])
        DRIVER.find_element(By.ID, 'again').click()
        page.wait_prompt(KDT_PROMPT, runs=4)
        # Backspace takes back what was typed, as at a terminal.
        page.type('nosuch.kdtx' + Keys.BACKSPACE)
        self.assertEqual(page.finished(), [0, None])
        self.assertEqual(page.console(), b'NAME OF PLIX CONSTANTS FILE TO CONVERT? '
                                         b'nosuch.kdt FILE NOT FOUND OR UNABLE TO OPEN\r\n')

    def test_ctrl_c_during_a_print_keeps_what_was_sent(self):
        image = self.scratch('tall.pcx')
        os.makedirs(os.path.dirname(image), exist_ok=True)
        make_tall_pcx(image)
        reference, capture = capture_build('pcxlaser')
        _, _, _, whole = linux_run(reference, b'tall.pcx\ny\n', [image], self.scratch('linux'),
                                   printer=capture)
        page = self.open('#printpreview')
        page.add_files(image)
        # The print waits just after its first printer bytes went to the
        # page, until the user has pressed Ctrl-C.
        page.js('toolsetPage.holdNext("printer")')
        try:
            page.choose('pcxlaser')
            page.wait_prompt(PCX_PROMPT, runs=1)
            page.type('tall.pcx')
            page.wait_prompt(READY_PROMPT)
            page.type('y')
            self.assertTrue(SERVER.holds.wait_held('printer', WAIT_S), 'the print never waited')
            first = wait_for('the first printer bytes on the page', lambda: page.js(
                'return toolsetPage.lastRun.printer.reduce((n, part) => n + part.length, 0)'))
            wait_for('the page told of the wait', lambda: page.js('return toolsetPage.held') == ['printer'])
            page.control('c')
            self.assertEqual(page.finished(), [255, None])
        finally:
            SERVER.holds.release('printer')
        # Named as a print stopped part-way.
        sent = page.download(DRIVER.find_element(By.ID, 'download-prn'), 'tall-pcxlaser-stopped.prn')
        # What had reached the page when the run ended, and no more.
        self.assertEqual(len(sent), first)
        self.assertLess(len(sent), len(whole))
        self.assertEqual(sent, whole[:len(sent)])
        self.assertEqual(page.folder_bytes('tall-pcxlaser-stopped.prn'), sent)
        self.assertIsNone(page.folder_bytes('tall-pcxlaser.prn'))
        self.assertIn('at its end', DRIVER.find_element(By.ID, 'preview-message').text)

    def test_bad_input_gets_the_programs_own_message(self):
        short_kdt = self.scratch('short.kdt')
        short_pcx = self.scratch('short.pcx')
        os.makedirs(os.path.dirname(short_kdt), exist_ok=True)
        with open(short_kdt, 'wb') as f:
            f.write(read(os.path.join(SAMPLES, 'sample.kdt'))[:100])
        with open(short_pcx, 'wb') as f:
            f.write(read(os.path.join(SAMPLES, 'sample.pcx'))[:100])
        sample_kdt = os.path.join(SAMPLES, 'sample.kdt')
        # A missing file, a file of the wrong kind, files cut short (a
        # run-time error), an empty name and the end of the input (Ctrl-D).
        cases = [
            ('const2dbf', [], ['nosuch.kdt'], b'nosuch.kdt\n'),
            ('const2dbf', [short_kdt], ['short.kdt'], b'short.kdt\n'),
            ('const2dbf', [], [None], b''),
            ('dbf2const', [sample_kdt], ['sample.kdt'], b'sample.kdt\n'),
            ('dbf2const', [], [''], b'\n'),
            ('pcxdot', [short_pcx], ['short.pcx'], b'short.pcx\n'),
            ('pcxlaser', [], ['missing.pcx'], b'missing.pcx\n'),
        ]
        page = self.open('#printpreview')
        for number, (program, files, answers, typed) in enumerate(cases, 1):
            with self.subTest(program=program, typed=typed):
                if files:
                    page.add_files(*files)
                page.choose(program)
                for answered, answer in enumerate(answers):
                    page.wait_question(answered)
                    if answer is None:
                        page.control('d')
                    else:
                        page.type(answer)
                code, failure = page.finished()
                if program in ('pcxdot', 'pcxlaser'):
                    reference, capture = capture_build(program)
                    console, want, _, _ = linux_run(reference, typed, files,
                                                    self.scratch('linux-%d' % number), printer=capture)
                else:
                    console, want, _, _ = linux_run(bin_path(program), typed, files,
                                                    self.scratch('linux-%d' % number))
                self.assertIsNone(failure)
                self.assertEqual(code, want)
                self.assertEqual(page.console(), console)

    def test_long_names_are_used_whole_up_to_the_folders_limit(self):
        # A name is used whole up to the folder's limit of 255 bytes: 79,
        # 80, 200 and 255 characters open and make the files they name.
        # Names of 256 and 300 are refused, though their first 255
        # characters name a file of the folder, which stays as it was: each
        # program's own message, as the Linux programs give it (a name of
        # more than 255 bytes is no name of a Linux folder either), in all
        # four programs.
        kdt255 = self.scratch('Chelator data'.ljust(251, 'k') + '.kdt')
        pcx255 = self.scratch('Scanned page'.ljust(251, 'p') + '.pcx')
        os.makedirs(os.path.dirname(kdt255), exist_ok=True)
        shutil.copy(os.path.join(SAMPLES, 'sample.kdt'), kdt255)
        shutil.copy(os.path.join(SAMPLES, 'sample.pcx'), pcx255)
        kdt, pcx = os.path.basename(kdt255), os.path.basename(pcx255)
        cases = [('const2dbf', [kdt, 'from255.dbf'], b'SUCCESSFUL\r\n'),
                 ('pcxdot', [pcx, 'N'], b'Y/N ')]
        for length in (79, 80, 200, 255):
            cases.append(('const2dbf', [kdt, 'd'.ljust(length - 4, 'd') + '.dbf'],
                          b'SUCCESSFUL\r\n'))
        for extra in ('s', 's' * 45):
            cases += [
                ('const2dbf', [kdt + extra],
                 (kdt + extra)[:80].encode() + b' FILE NOT FOUND OR UNABLE TO OPEN\r\n'),
                ('const2dbf', [kdt, kdt + extra], b'? UNABLE TO CREATE DBase FILE\r\n'),
                ('dbf2const', [kdt + extra], (kdt + extra)[:80].encode() + b' FILE NOT FOUND\r\n'),
                ('pcxdot', [pcx + extra], b'? CANNOT READ FILE ' + pcx[:79].encode() + b'\r\n'),
                ('pcxlaser', [pcx + extra], b'? CANNOT READ FILE ' + pcx[:79].encode() + b'\r\n'),
            ]
        page = self.open('#printpreview')
        page.add_files(kdt255, pcx255)
        for number, (program, answers, ending) in enumerate(cases, 1):
            with self.subTest(program=program, lengths=[len(a) for a in answers]):
                page.choose(program)
                for answered, answer in enumerate(answers):
                    page.wait_question(answered)
                    page.type(answer)
                code, failure = page.finished()
                typed = ''.join(a + '\n' for a in answers).encode()
                reference, capture = (capture_build(program) if program.startswith('pcx')
                                      else (bin_path(program), None))
                console, want, _, _ = linux_run(reference, typed, [kdt255, pcx255],
                                                self.scratch('linux-%d' % number), printer=capture)
                self.assertIsNone(failure)
                self.assertEqual(code, want)
                self.assertEqual(page.console(), console)
                self.assertTrue(console.endswith(ending), console)
                self.assertEqual(page.folder_bytes(kdt), read(kdt255))
        self.assertEqual(len(page.folder_bytes('from255.dbf')), 17901)
        for length in (79, 80, 200, 255):
            self.assertEqual(len(page.folder_bytes('d'.ljust(length - 4, 'd') + '.dbf')), 17901)

    def test_folder_by_drop_names_in_either_case_and_removal(self):
        page = self.open('#printpreview')
        sample = base64.b64encode(read(os.path.join(SAMPLES, 'sample.kdt'))).decode()
        DRIVER.execute_script('''
const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
const files = new DataTransfer();
files.items.add(new File([bytes], 'Sample.KDT'));
document.getElementById('folder-panel').dispatchEvent(
    new DragEvent('drop', {dataTransfer: files, bubbles: true, cancelable: true}));''', sample)
        page.wait_file('Sample.KDT', read(os.path.join(SAMPLES, 'sample.kdt')))
        self.assertEqual(page.shown_size('Sample.KDT'), '5964')
        # A name in other letters finds the file; a file made again keeps
        # the name it was first given.
        for runs, table in [(1, 'OUT.dbf'), (2, 'out.DBF')]:
            page.choose('const2dbf')
            page.wait_prompt(KDT_PROMPT, runs=runs)
            page.type('sample.kdt')
            page.wait_prompt(DBF_SAVE_PROMPT)
            page.type(table)
            self.assertEqual(page.finished(), [0, None])
            self.assertEqual(page.console()[-12:], b'SUCCESSFUL\r\n')
        # The folder's table is drawn at the next frame.
        rows = lambda: DRIVER.execute_script(
            'return [...document.querySelectorAll("#files tbody tr")].map((r) => r.dataset.name)')
        wait_for('the rows of both files', lambda: len(rows()) == 2)
        self.assertEqual(rows(), ['Sample.KDT', 'OUT.dbf'])
        self.assertEqual(page.shown_size('OUT.dbf'), '17901')

        # Letters beyond ASCII match in either case too, as on Windows.
        accented = self.scratch('Échantillon_pH_acidité.kdt')
        os.makedirs(os.path.dirname(accented), exist_ok=True)
        shutil.copy(os.path.join(SAMPLES, 'sample.kdt'), accented)
        page.add_files(accented)
        page.choose('const2dbf')
        page.wait_prompt(KDT_PROMPT, runs=3)
        page.type('échantillon_ph_acidité.kdt')
        page.wait_prompt(DBF_SAVE_PROMPT)
        page.type('ÉTÉ.DBF')
        self.assertEqual(page.finished(), [0, None])
        self.assertEqual(page.console()[-12:], b'SUCCESSFUL\r\n')
        self.assertEqual(len(page.folder_bytes('été.dbf')), 17901)
        self.assertEqual([name for name, _, _ in page.listing()][-1], 'ÉTÉ.DBF')

        # Taken out of the folder while a program waits: it is gone for it.
        page.choose('const2dbf')
        page.wait_prompt(KDT_PROMPT, runs=4)
        DRIVER.find_element(By.CSS_SELECTOR, '#files tr[data-name="Sample.KDT"] button.remove').click()
        wait_for('the file gone', lambda: not DRIVER.find_elements(
            By.CSS_SELECTOR, '#files tr[data-name="Sample.KDT"]'))
        page.type('sample.kdt')
        self.assertEqual(page.finished(), [0, None])
        self.assertEqual(page.console(), b'NAME OF PLIX CONSTANTS FILE TO CONVERT? '
                                         b'sample.kdt FILE NOT FOUND OR UNABLE TO OPEN\r\n')

    def test_an_open_image_keeps_its_bytes_whatever_the_folder_becomes(self):
        sample = os.path.join(SAMPLES, 'sample.pcx')
        reference, capture = capture_build('pcxdot')
        console, code, _, printed = linux_run(reference, b'sample.pcx\ny\n', [sample],
                                              self.scratch('linux'), printer=capture)
        self.assertEqual(code, 0)
        # Another file of the same name, and the image under another name.
        other = self.scratch('other/sample.pcx')
        moved = self.scratch('moved.pcx')
        os.makedirs(os.path.dirname(other))
        with open(other, 'wb') as f:
            f.write(b'not that image' * 100)
        shutil.copy(sample, moved)

        def remove(name):
            # Found and clicked in one turn of the page, which may be
            # drawing the folder's table afresh for the file just added.
            page.js('document.querySelector(arguments[0]).click()',
                    f'#files tr[data-name="{name}"] button.remove')
            wait_for('the file gone', lambda: not DRIVER.find_elements(
                By.CSS_SELECTOR, f'#files tr[data-name="{name}"]'))

        def rename():
            page.add_files(moved)
            remove('sample.pcx')
        changes = [('removed', lambda: remove('sample.pcx')),
                   ('replaced', lambda: page.add_files(other)),
                   ('renamed', rename)]
        page = self.open('#printpreview')
        for runs, (how, change) in enumerate(changes, 1):
            with self.subTest(image=how):
                page.add_files(sample)
                page.choose('pcxdot')
                page.wait_prompt(PCX_PROMPT, runs=runs)
                page.type('sample.pcx')
                # The image is open, its header read; the user changes the
                # folder before the print reads the rest.
                page.wait_prompt(READY_PROMPT)
                change()
                page.type('y')
                self.assertEqual(page.finished(), [0, None])
                self.assertEqual(page.console(), console)
                # Each print's stream is kept in the folder under a name
                # of its own, after the image typed: sample-pcxdot.prn,
                # then sample-pcxdot-2.prn, ...
                name = 'sample-pcxdot.prn' if runs == 1 else f'sample-pcxdot-{runs}.prn'
                prn = page.download(DRIVER.find_element(By.ID, 'download-prn'), name)
                self.assertEqual(prn, printed)

    def test_preview_of_a_capture_file(self):
        reference, capture = capture_build('pcxlaser')
        _, _, linux, _ = linux_run(reference, b'sample.pcx\ny\n',
                                   [os.path.join(SAMPLES, 'sample.pcx')],
                                   self.scratch('linux'), printer=capture)
        stream = self.scratch('laser.prn')
        shutil.copy(os.path.join(linux, capture), stream)
        page = self.open('#printpreview')
        page.add_files(stream, os.path.join(SAMPLES, 'sample.kdt'))
        pbm = self.scratch('laser.pbm')
        subprocess.run([bin_path('printpreview'), stream, pbm], check=True)
        for name in ['laser.prn', 'sample.kdt']:
            with self.subTest(name=name):
                DRIVER.execute_script('document.getElementById("preview-file").value = arguments[0];'
                                      'toolsetPage.preview = null;', name)
                DRIVER.find_element(By.ID, 'preview-show').click()
                wait_for('the preview', lambda: DRIVER.execute_script('return toolsetPage.preview'))
                if name == 'laser.prn':
                    self.assertEqual(page.preview_bits(), read(pbm))
                    continue
                refused = subprocess.run([bin_path('printpreview'), name, 'x.pbm'],
                                         cwd=SAMPLES, stderr=subprocess.PIPE)
                self.assertEqual(refused.returncode, 1)
                self.assertEqual(DRIVER.find_element(By.ID, 'preview-message').text,
                                 refused.stderr.decode().strip())

    def test_a_run_that_cannot_start_leaves_no_worker(self):
        # The page served without pcxdot.wasm, from a server of its own: an
        # origin whose workers are this test's alone.
        dist = self.scratch('dist')
        shutil.copytree(DIST, dist)
        wasm = os.path.join(dist, 'pcxdot.wasm')
        kept = self.scratch('pcxdot.wasm')
        os.rename(wasm, kept)
        server = start_server(dist)
        origin = 'http://127.0.0.1:%d/' % server.server_port

        def workers():
            targets = DRIVER.execute_cdp_cmd('Target.getTargets', {})['targetInfos']
            return len([t for t in targets
                        if t['type'] == 'worker' and t['url'].startswith('blob:' + origin)])
        try:
            page = Page(DRIVER, origin + '#pcxdot', DOWNLOADS)
            for runs in range(1, 4):
                with self.subTest(run=runs):
                    if runs > 1:
                        page.choose('pcxdot')
                    self.assertEqual(page.finished(), [None, 'pcxdot.wasm: 404'])
                    wait_for('no worker left', lambda: workers() == 0)
            # Back on the server, the program runs at the next start: a
            # worker for the run and one waiting for the next, until Ctrl-C
            # ends the run's.
            os.rename(kept, wasm)
            page.choose('pcxdot')
            page.wait_prompt(PCX_PROMPT, runs=4)
            # The spare worker may come a moment after the run's prompt.
            wait_for('the run\'s worker and the spare one', lambda: workers() == 2)
            page.control('c')
            self.assertEqual(page.finished(), [255, None])
            wait_for('the spare worker alone', lambda: workers() == 1)
        finally:
            server.shutdown()
            server.server_close()
        # The page's scripts failed in nothing else than the missing file.
        errors = [entry['message'] for entry in DRIVER.get_log('browser')
                  if entry['level'] == 'SEVERE' and 'pcxdot.wasm' not in entry['message']]
        self.assertEqual(errors, [])

    def test_table_checked_and_mended_as_dbfcheck_does(self):
        # The export as Calc saves it (an end-of-file byte after the
        # records), and one that needs a guess (a decimal comma).
        work = self.scratch('check')
        os.makedirs(work, exist_ok=True)
        subprocess.run([bin_path('const2dbf')], cwd=work, check=True, stdout=subprocess.DEVNULL,
                       input=b'%s\nsample.dbf\n' % os.path.join(SAMPLES, 'sample.kdt').encode())
        table = read(os.path.join(work, 'sample.dbf'))
        with open(os.path.join(work, 'saved.dbf'), 'wb') as f:
            f.write(table + b'\x1a')
        at = 513 + 161 * 11 + 101
        with open(os.path.join(work, 'comma.dbf'), 'wb') as f:
            f.write(table[:at] + b'    8,720' + table[at + 9:])
        page = self.open('#dbfcheck')
        page.add_files(*(os.path.join(work, name) for name in ('saved.dbf', 'comma.dbf')))
        cases = [('saved.dbf', False), ('saved.dbf', True), ('comma.dbf', True)]
        for name, repair in cases:
            with self.subTest(name=name, repair=repair):
                DRIVER.execute_script(
                    'document.getElementById("check-file").value = arguments[0];'
                    'document.getElementById("check-out").value = "mended.dbf";'
                    'toolsetPage.check = null;', name)
                DRIVER.find_element(By.ID, 'check-repair' if repair else 'check-run').click()
                got = wait_for('the check', lambda: DRIVER.execute_script('return toolsetPage.check'))
                if os.path.exists(os.path.join(work, 'mended.dbf')):
                    os.remove(os.path.join(work, 'mended.dbf'))
                linux = subprocess.run([bin_path('dbfcheck')] + (['--repair', name, 'mended.dbf']
                                                                 if repair else [name]),
                                       cwd=work, stdout=subprocess.PIPE)
                self.assertEqual(got['status'], linux.returncode)
                self.assertEqual(got['report'], linux.stdout.decode())
                # The terminal shows the report (wrapped at its 80 columns)
                # and the exit status.
                wait_for('the end of the check on screen', lambda: '[dbfcheck ended, exit code %d]'
                         % linux.returncode in page.screen())
                mended = os.path.join(work, 'mended.dbf')
                if os.path.exists(mended):
                    self.assertEqual(page.folder_bytes('mended.dbf'), read(mended))
                    self.assertEqual(page.download_from_folder('mended.dbf'), table)
        # The comma's check wrote nothing: the table mended before is there.
        self.assertEqual(page.folder_bytes('mended.dbf'), table)

    def sheet_action(self, page, action, sheet='', original='', out='imported.dbf', mark='0'):
        """The spreadsheet route's `action` (xlsx, csv or import) on the
        table chosen for the checker or the sheet `sheet`: its outcome."""
        page.js('document.getElementById("sheet-file").value = arguments[0];'
                'document.getElementById("check-original").value = arguments[1];'
                'document.getElementById("sheet-out").value = arguments[2];'
                'document.getElementById("sheet-mark").value = arguments[3];'
                'toolsetPage.sheet = null;', sheet, original, out, mark)
        DRIVER.find_element(By.ID, 'sheet-' + action).click()
        return wait_for('the spreadsheet route', lambda: page.js('return toolsetPage.sheet'))

    def test_spreadsheet_route_and_change_report_as_the_tools_give_them(self):
        work = self.scratch('sheet')
        os.makedirs(work, exist_ok=True)
        subprocess.run([bin_path('const2dbf')], cwd=work, check=True, stdout=subprocess.DEVNULL,
                       input=b'%s\nsample.dbf\n' % os.path.join(SAMPLES, 'sample.kdt').encode())
        table = read(os.path.join(work, 'sample.dbf'))
        # The sheets that the Linux dbf2sheet writes, and an edit of one
        # value in the CSV (the first record's ML) as a user makes it.
        for name in ('native.xlsx', 'native.csv'):
            subprocess.run([bin_path('dbf2sheet'), 'sample.dbf', name], cwd=work, check=True,
                           stdout=subprocess.DEVNULL)
        lines = read(os.path.join(work, 'native.csv')).split(b'\r\n')
        fields = lines[1].split(b',')
        fields[11] = b'1.234' if fields[11] != b'1.234' else b'2.345'
        lines[1] = b','.join(fields)
        with open(os.path.join(work, 'edited.csv'), 'wb') as f:
            f.write(b'\r\n'.join(lines))
        page = self.open('#dbfcheck')
        # Nothing of the route is fetched before it is used.
        self.assertFalse(page.js('return performance.getEntriesByType("resource").some('
                                 '(e) => /sheet/.test(e.name))'))
        page.add_files(*(os.path.join(work, name)
                         for name in ('sample.dbf', 'native.xlsx', 'native.csv', 'edited.csv')))
        wait_for('the sheets among the choices', lambda: page.js(
            'return [...document.getElementById("sheet-file").options].some((o) => o.value === "edited.csv")'))

        def linux(*args):
            return subprocess.run(list(args), cwd=work, stdout=subprocess.PIPE, stderr=subprocess.PIPE)

        # Out: the page's workbook and CSV file, read back by the Linux
        # sheet2dbf, give the table (all but the header's date); the CSV
        # file is the Linux one, byte for byte.
        page.js('document.getElementById("check-file").value = "sample.dbf";')
        for action, name in (('xlsx', 'sample.xlsx'), ('csv', 'sample.csv')):
            with self.subTest(export=name):
                got = self.sheet_action(page, action)
                made = os.path.join(work, 'made-' + name)
                if os.path.exists(made):
                    os.remove(made)
                native = linux(bin_path('dbf2sheet'), 'sample.dbf', 'made-' + name)
                self.assertEqual(got['status'], native.returncode)
                self.assertEqual(got['report'], native.stdout.decode().replace('made-', ''))
                self.assertEqual(got['command'], 'dbf2sheet sample.dbf ' + name)
                self.assertEqual([e for e in page.listing() if e[0] == name][0][2], False)
                with open(os.path.join(work, 'page-' + name), 'wb') as f:
                    f.write(page.folder_bytes(name))
                if action == 'csv':
                    self.assertEqual(page.folder_bytes(name), read(made))
                back = linux(bin_path('sheet2dbf'), 'page-' + name, 'back.dbf')
                self.assertEqual(back.returncode, 0, back.stderr)
                got_table = read(os.path.join(work, 'back.dbf'))
                self.assertEqual(got_table[:1] + got_table[4:], table[:1] + table[4:])

        # Back: the Linux tool's sheets imported in the page give the Linux
        # tool's tables and reports, with and without ORIGINAL.
        cases = [('native.xlsx', 'sample.dbf', '0'), ('edited.csv', 'sample.dbf', '0'),
                 ('edited.csv', 'sample.dbf', '1'), ('native.csv', '', '0'),
                 ('sample.dbf', '', '0'), ('edited.csv', 'native.csv', '0')]
        for number, (sheet, original, mark) in enumerate(cases):
            with self.subTest(sheet=sheet, original=original, mark=mark):
                # A new name each: the page would ask before it replaced
                # a table that exists only there.
                name = 'imported%d.dbf' % number
                got = self.sheet_action(page, 'import', sheet, original, name, mark)
                options = (['--against', original] if original else []) + \
                    (['--decimal-point'] if mark == '1' else [])
                native = linux(bin_path('sheet2dbf'), *options, sheet, name)
                self.assertEqual(got['status'], native.returncode)
                self.assertEqual(got['report'], (native.stdout + native.stderr).decode())
                self.assertEqual(got['command'], ' '.join(['sheet2dbf'] + options + [sheet, name]))
                # Read out as the checker's report is, and on screen.
                wait_for('the report in the live log', lambda: '[sheet2dbf ended, exit code %d]'
                         % native.returncode in page.said()[-1])
                self.assertIn(got['report'].splitlines()[-1], '\n'.join(page.said()))
                wait_for('the command on screen', lambda: '$ ' + got['command'] in page.screen())
                self.assertEqual(page.folder_bytes(name) is not None, native.returncode == 0)
                if native.returncode == 0:
                    imported = read(os.path.join(work, name))
                    ours = page.folder_bytes(name)
                    self.assertEqual([e for e in page.listing() if e[0] == name][0][2], False)
                    if original:
                        self.assertEqual(ours, imported)
                    else:
                        self.assertEqual(ours[:1] + ours[4:], imported[:1] + imported[4:])

        # The change report of the checker: what importing the edited table
        # changes in the sample, as dbfcheck --against says it, with and
        # without --repair; an ORIGINAL that holds no constants is refused.
        for original, repair in (('sample.dbf', False), ('sample.dbf', True), ('native.csv', False)):
            with self.subTest(against=original, repair=repair):
                page.js('document.getElementById("check-file").value = "imported1.dbf";'
                        'document.getElementById("check-original").value = arguments[0];'
                        'document.getElementById("check-out").value = "mended.dbf";'
                        'toolsetPage.check = null;', original)
                DRIVER.find_element(By.ID, 'check-repair' if repair else 'check-run').click()
                got = wait_for('the check', lambda: page.js('return toolsetPage.check'))
                args = ['--against', original] + (['--repair', 'imported1.dbf', 'mended.dbf']
                                                  if repair else ['imported1.dbf'])
                native = linux(bin_path('dbfcheck'), *args)
                self.assertEqual(got['status'], native.returncode)
                self.assertEqual(got['report'], (native.stdout + native.stderr).decode())
                if original == 'sample.dbf':
                    self.assertIn(', ML: ', got['report'])
                wait_for('the command on screen', lambda: ('$ dbfcheck ' + ' '.join(args)) in page.screen())
        page.js('document.getElementById("check-original").value = "";')

    def test_a_server_that_never_answers_gives_the_kept_copy(self):
        server = start_server(DIST)
        port = server.server_port
        url = 'http://127.0.0.1:%d/' % port
        page = Page(DRIVER, url + '#dbf2const', DOWNLOADS)
        page.wait_prompt(DBF_PROMPT, runs=1)
        wait_for('the service worker', lambda: DRIVER.execute_script(
            'return !!navigator.serviceWorker.controller'))
        wait_for('the cache', lambda: DRIVER.execute_async_script(
            'const done = arguments[arguments.length - 1];'
            'caches.keys().then((names) => Promise.all(names.map((n) => caches.open(n)'
            '.then((c) => c.keys())))).then((lists) => done(lists.flat().length >= 20))'))
        page = Page(DRIVER, url + '#dbf2const', DOWNLOADS)  # the test hooks kept too
        page.wait_prompt(DBF_PROMPT, runs=1)
        wait_for('the test hooks in the cache', lambda: DRIVER.execute_async_script(
            'const done = arguments[arguments.length - 1];'
            'caches.match("test-hooks.js").then((kept) => done(!!kept))'))
        server.shutdown()
        server.server_close()
        # The same address takes connections and never says a word.
        silent = socket.socket()
        silent.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        silent.bind(('127.0.0.1', port))
        silent.listen(64)
        try:
            started = time.monotonic()
            page = Page(DRIVER, url + '#dbf2const', DOWNLOADS)
            page.wait_prompt(DBF_PROMPT, runs=1)
            took = time.monotonic() - started
        finally:
            silent.close()
        # The copy after the first 3 s of silence, and the rest of the page
        # at once: not one wait per file, nor the browser's own minutes.
        self.assertGreaterEqual(took, 3)
        self.assertLess(took, WAIT_S)
        sys.stderr.write('(the page from its copy in %.1f s) ' % took)

    def test_works_offline_once_loaded(self):
        server = start_server(DIST)
        url = 'http://127.0.0.1:%d/' % server.server_port
        page = Page(DRIVER, url + '#dbf2const', DOWNLOADS)
        page.wait_prompt(DBF_PROMPT, runs=1)
        wait_for('the service worker', lambda: DRIVER.execute_script(
            'return !!navigator.serviceWorker.controller'))
        # Every file of the page is cached once the worker is active.
        wait_for('the cache', lambda: DRIVER.execute_async_script(
            'const done = arguments[arguments.length - 1];'
            'caches.keys().then((names) => Promise.all(names.map((n) => caches.open(n)'
            '.then((c) => c.keys())))).then((lists) => done(lists.flat().length >= 20))'))
        # Nothing of the page comes from anywhere but its own server.
        fetched = DRIVER.execute_script(
            'return performance.getEntriesByType("resource").map((e) => e.name)')
        self.assertTrue(fetched)
        self.assertEqual([name for name in fetched
                          if not name.startswith(url) and not name.startswith('blob:')], [])
        # The test hooks, which the page's own list does not hold, are kept
        # when the page loads them through the worker.
        page = Page(DRIVER, url + '#dbf2const', DOWNLOADS)
        page.wait_prompt(DBF_PROMPT, runs=1)
        wait_for('the test hooks in the cache', lambda: DRIVER.execute_async_script(
            'const done = arguments[arguments.length - 1];'
            'caches.match("test-hooks.js").then((kept) => done(!!kept))'))
        server.shutdown()
        server.server_close()
        page = Page(DRIVER, url + '#dbf2const', DOWNLOADS)
        page.wait_prompt(DBF_PROMPT, runs=1)
        page.add_files(os.path.join(SAMPLES, 'sample.kdt'))
        page.type('sample.kdt')
        self.assertEqual(page.finished(), [0, None])
        self.assertIn('NOT A PROPER PLIX DATABASE FILE', page.screen())


    # ---- A folder that lasts, and nothing lost without a word.

    def test_folder_kept_through_reload_closed_tab_and_crash(self):
        page = self.open()
        page.wait_prompt(KDT_PROMPT, runs=1)
        page.add_files(os.path.join(SAMPLES, 'sample.kdt'))
        page.type('sample.kdt')
        page.wait_prompt(DBF_SAVE_PROMPT)
        page.type('made.dbf')
        self.assertEqual(page.finished(), [0, None])
        made = page.folder_bytes('made.dbf')
        self.assertEqual(len(made), 17901)
        want = [['sample.kdt', 5964, True], ['made.dbf', 17901, False]]
        self.assertEqual(page.listing(), want)

        def new_tab():
            """A tab of its own for the page; the old one's handle."""
            old = DRIVER.current_window_handle
            DRIVER.switch_to.new_window('tab')
            fresh = DRIVER.current_window_handle
            DRIVER.switch_to.window(old)
            return old, fresh

        def close(old, fresh):
            try:
                DRIVER.close()
            except Exception:  # the crashed tab's driver may say so
                pass
            DRIVER.switch_to.window(fresh)
            count_violations()

        for how in ['reload', 'closed tab', 'crashed tab']:
            with self.subTest(how=how):
                wait_for('the folder kept', lambda: page.js('return toolsetPage.kept'))
                if how == 'reload':
                    # The page's own address, without the test's ?fresh.
                    page.js('history.replaceState(null, "", location.pathname + location.hash)')
                    DRIVER.refresh()
                    page = Page(DRIVER, None, DOWNLOADS, navigate=False)
                else:
                    old, fresh = new_tab()
                    if how == 'crashed tab':
                        # The renderer ends at once, as a crash ends it.
                        with self.assertRaises(Exception):
                            DRIVER.execute_cdp_cmd('Page.crash', {})
                    close(old, fresh)
                    page = Page(DRIVER, URL + '#dbf2const', DOWNLOADS)
                wait_for('the folder as it was', lambda: page.listing() == want)
                self.assertEqual(page.folder_bytes('made.dbf'), made)
                self.assertEqual(page.folder_bytes('sample.kdt'), read(os.path.join(SAMPLES, 'sample.kdt')))
                # What exists only here says so, as before.
                marked = wait_for('the marks', lambda: page.js(
                    'return [...document.querySelectorAll("#files tr.unsaved")].map((r) => r.dataset.name)'))
                self.assertEqual(marked, ['made.dbf'])
                self.assertIn('a reload, a closed tab or a restart finds them',
                              DRIVER.find_element(By.ID, 'kept').text)
        # A second tab of the page meanwhile has a folder of its own, and
        # says so: it would otherwise write its list over this one's.
        first_tab = DRIVER.current_window_handle
        DRIVER.switch_to.new_window('tab')
        count_violations()
        second = Page(DRIVER, URL + '#printpreview', DOWNLOADS)
        self.assertEqual(second.listing(), [])
        self.assertIn('open in another tab', DRIVER.find_element(By.ID, 'kept').text)
        DRIVER.close()
        DRIVER.switch_to.window(first_tab)
        # The next run is given the folder as it was kept.
        page.wait_prompt(DBF_PROMPT, runs=1)
        page.type('made.dbf')
        page.wait_prompt(KDT_SAVE_PROMPT)
        page.type('back.kdt')
        self.assertEqual(page.finished(), [0, None])
        self.assertEqual(page.folder_bytes('back.kdt'), read(os.path.join(SAMPLES, 'sample.kdt')))

    def test_nothing_lost_without_a_word(self):
        page = self.open()
        page.wait_prompt(KDT_PROMPT, runs=1)
        page.add_files(os.path.join(SAMPLES, 'sample.kdt'))
        self.assertIn('Added sample.kdt to the folder.', page.said())
        page.type('sample.kdt')
        page.wait_prompt(DBF_SAVE_PROMPT)
        page.type('consts.dbf')
        self.assertEqual(page.finished(), [0, None])
        self.assertIn('Made in the folder: consts.dbf.', page.said())
        table = page.folder_bytes('consts.dbf')
        other = self.scratch('CONSTS.DBF')
        os.makedirs(os.path.dirname(other), exist_ok=True)
        with open(other, 'wb') as f:
            f.write(b'another table')

        # A file added over one that exists only here: the page asks.
        for keep in [True, False]:
            with self.subTest(keep=keep):
                DRIVER.find_element(By.ID, 'pick').send_keys(other)
                self.assertIn('consts.dbf exists only here (not downloaded)', page.asked())
                page.answer(yes=not keep)
                if keep:
                    wait_for('the word', lambda: any('Kept consts.dbf' in line for line in page.said()))
                    self.assertEqual(page.folder_bytes('consts.dbf'), table)
                else:
                    page.wait_file('CONSTS.DBF', b'another table')
                    self.assertEqual(page.listing()[-1], ['CONSTS.DBF', 13, True])

        # Removed by its ×, and put back by Undo.
        DRIVER.find_element(By.CSS_SELECTOR, '#files tr[data-name="CONSTS.DBF"] button.remove').click()
        wait_for('the file gone', lambda: page.folder_bytes('CONSTS.DBF') is None)
        self.assertIn('Removed CONSTS.DBF from the folder.', page.said())
        DRIVER.find_element(By.ID, 'undo').click()
        page.wait_file('CONSTS.DBF', b'another table')

        # A table mended by the checker exists only here: marked so.
        DRIVER.find_element(By.CSS_SELECTOR, 'button[data-program="dbfcheck"]').click()
        made = self.scratch('made.dbf')
        subprocess.run([bin_path('const2dbf')], cwd=os.path.dirname(made), check=True,
                       stdout=subprocess.DEVNULL,
                       input=b'%s\nmade.dbf\n' % os.path.join(SAMPLES, 'sample.kdt').encode())
        with open(made, 'ab') as f:
            f.write(b'\x1a')
        page.add_files(made)
        wait_for('the table among the choices', lambda: page.js(
            'return [...document.getElementById("check-file").options].some((o) => o.value === "made.dbf")'))
        page.js('document.getElementById("check-file").value = "made.dbf";'
                'document.getElementById("check-out").value = "mended.dbf"; toolsetPage.check = null;')
        DRIVER.find_element(By.ID, 'check-repair').click()
        wait_for('the check', lambda: page.js('return toolsetPage.check'))
        made_bytes = read(made)[:-1]
        page.wait_file('mended.dbf', made_bytes)
        self.assertEqual(page.listing()[-1], ['mended.dbf', len(made_bytes), False])
        linux = subprocess.run([bin_path('dbfcheck'), '--repair', 'made.dbf', 'mended.dbf'],
                               cwd=os.path.dirname(made), stdout=subprocess.PIPE)
        # The checker's report reaches the live log, line by line.
        said = page.said()
        for line in linux.stdout.decode().splitlines():
            if line.strip():
                self.assertIn(line, said)
        self.assertIn('[dbfcheck ended, exit code %d]' % linux.returncode, said)

        # Rename: a name too long for the programs is refused with its
        # reason; another is taken.
        DRIVER.find_element(By.CSS_SELECTOR, '#files tr[data-name="mended.dbf"] button.rename').click()
        self.assertIn('New name of mended.dbf', page.asked())
        page.answer(yes=True, field='m' * 300)
        self.assertIn('That name is 300 bytes long', page.asked())
        page.answer(yes=True, field='checked.dbf')
        page.wait_file('checked.dbf', made_bytes)
        self.assertIsNone(page.folder_bytes('mended.dbf'))
        self.assertIn('Renamed mended.dbf to checked.dbf.', page.said())

        # A name that no program can open is flagged when it is added.
        long_name = 'é' * 130 + '.kdt'
        DRIVER.execute_script("""
const files = new DataTransfer();
files.items.add(new File([new Uint8Array([1, 2, 3])], arguments[0]));
document.getElementById('folder-panel').dispatchEvent(
    new DragEvent('drop', {dataTransfer: files, bubbles: true, cancelable: true}));""", long_name)
        page.wait_file(long_name, b'\x01\x02\x03')
        flag = wait_for('the flag', lambda: page.js(
            'const row = document.querySelector(`#files tr[data-name="${arguments[0]}"]`);'
            'return row && row.querySelector(".alarm") && row.querySelector(".alarm").textContent', long_name))
        # (the programs' own limit, as the page's names module gives it)
        self.assertIn('name too long for the programs (264 bytes, at most %d)'
                      % page.js('return nameLimit()'), flag)
        self.assertTrue(any('Too long a name for the programs' in line for line in page.said()))

        # A file that cannot be read when it is added (taken away, or
        # unreadable) is named, with the browser's reason.
        page.js('addFiles([{name: "gone.kdt", arrayBuffer: () => Promise.reject(new Error("it is gone"))}])')
        wait_for('the word', lambda: 'Could not read gone.kdt: it is gone' in page.said())
        self.assertIsNone(page.folder_bytes('gone.kdt'))

        # Download all: one .zip of every file, byte for byte; then nothing
        # is marked as existing only here.
        listing = page.listing()
        self.assertTrue(any(not downloaded for _, _, downloaded in listing))
        today = datetime.date.today().isoformat()
        zipped = page.download(DRIVER.find_element(By.ID, 'download-all'), 'folder-%s.zip' % today)
        with zipfile.ZipFile(io.BytesIO(zipped)) as archive:
            self.assertEqual(archive.namelist(), [name for name, _, _ in listing])
            for name, _, _ in listing:
                self.assertEqual(archive.read(name), page.folder_bytes(name), name)
        wait_for('no marks', lambda: all(downloaded for _, _, downloaded in page.listing()))
        self.assertEqual(DRIVER.find_elements(By.CSS_SELECTOR, '#files tr.unsaved'), [])

        # Remove all asks first, and Cancel keeps every file.
        for sure in [False, True]:
            DRIVER.find_element(By.ID, 'remove-all').click()
            self.assertIn('Remove all %d files' % len(listing), page.asked())
            page.answer(yes=sure)
            if not sure:
                self.assertEqual(len(page.listing()), len(listing))
        wait_for('the empty folder', lambda: page.listing() == [])

    # ---- People and screens: the keyboard alone, a screen reader, a phone.

    def test_keyboard_alone_reaches_every_control_and_runs_a_program(self):
        page = self.open()
        page.wait_prompt(KDT_PROMPT, runs=1)
        page.wait_focus('terminal')
        # Tab leaves the terminal, and Tab goes through the page's controls
        # in the page's order, back round to the terminal; each shows that
        # it has the focus.
        controls = page.js('''
return [...document.querySelectorAll('button, a[href], input, select, textarea')]
    .filter((e) => !e.disabled && e.getClientRects().length > 0 || e.id === 'pick')
    .map((e) => e.classList.contains('xterm-helper-textarea') ? 'terminal'
                : e.id || e.dataset.program || e.getAttribute('aria-label') || e.textContent);''')
        start = controls.index('terminal')
        self.assertIn('pick', controls[start:])
        self.assertIn('samples', controls[start:])

        def ring():
            return page.js('''
const e = document.activeElement;
const holder = e.id === 'pick' ? e.parentElement
             : e.classList.contains('xterm-helper-textarea') ? document.getElementById('terminal') : e;
const style = getComputedStyle(holder);
return [style.outlineStyle, parseFloat(style.outlineWidth)];''')
        # Onwards from the terminal to the end of the page, then back from
        # the terminal to the start of the page.
        for key, order in [(Keys.TAB, controls[start + 1:]),
                           (Keys.SHIFT + Keys.TAB, controls[start - 1::-1])]:
            stops = []
            for _ in order:
                page.keys(key)
                stops.append(page.focused())
                style, width = ring()
                self.assertNotEqual(style, 'none', stops[-1])
                self.assertGreaterEqual(width, 2, stops[-1])
            self.assertEqual(stops, order)
            while page.focused() != 'terminal':
                page.keys(Keys.TAB)

        # The file chooser by the keyboard: Tab to it, the file chosen in
        # its dialog, and the typing goes to the waiting program again.
        while page.focused() != 'pick':
            page.keys(Keys.TAB)
        self.assertEqual(page.js('return document.activeElement.labels[0].textContent'),
                         'choose files')
        DRIVER.switch_to.active_element.send_keys(os.path.join(SAMPLES, 'sample.kdt'))
        page.wait_focus('terminal')
        page.keys('sample.kdt' + Keys.ENTER)
        page.wait_prompt(DBF_SAVE_PROMPT)
        page.keys('k.dbf' + Keys.ENTER)
        self.assertEqual(page.finished(), [0, None])
        self.assertEqual(len(page.folder_bytes('k.dbf')), 17901)

        # A program by the keyboard: back from the terminal to its button.
        page.keys(Keys.SHIFT + Keys.TAB)
        while page.focused() != 'dbf2const':
            page.keys(Keys.SHIFT + Keys.TAB)
        page.keys(Keys.ENTER)
        page.wait_prompt(DBF_PROMPT, runs=2)
        page.wait_focus('terminal')
        page.keys(Keys.CONTROL + 'c')
        self.assertEqual(page.finished(), [255, None])

        # "add the samples" by the keyboard, at a program's question: the
        # focus goes back to it, so Enter answers and adds nothing again.
        page.keys(Keys.SHIFT + Keys.TAB)
        while page.focused() != 'const2dbf':
            page.keys(Keys.SHIFT + Keys.TAB)
        page.keys(Keys.ENTER)
        page.wait_prompt(KDT_PROMPT, runs=3)
        while page.focused() != 'samples':
            page.keys(Keys.TAB)
        page.keys(Keys.ENTER)
        page.wait_focus('terminal')
        self.assertEqual(page.shown_size('sample.pcx'), str(os.path.getsize(
            os.path.join(SAMPLES, 'sample.pcx'))))
        page.keys('sample.kdt' + Keys.ENTER)
        page.wait_prompt(DBF_SAVE_PROMPT)
        page.keys(Keys.CONTROL + 'c')
        self.assertEqual(page.finished(), [255, None])

    def accessible_texts(self):
        """Every name and text of the page's accessibility tree."""
        nodes = DRIVER.execute_cdp_cmd('Accessibility.getFullAXTree', {})['nodes']
        texts = []
        for node in nodes:
            if node.get('ignored'):
                continue
            role = node.get('role', {}).get('value')
            values = [node.get(key, {}).get('value') for key in ('name', 'value')]
            for value in [value for value in values if value] or ['']:
                texts.append((role, value))
        return texts

    def test_screen_reader_hears_the_prompts_messages_and_status(self):
        page = self.open()
        page.wait_prompt(KDT_PROMPT, runs=1)
        DRIVER.execute_cdp_cmd('Accessibility.enable', {})
        try:
            wait_for('the prompt in the accessibility tree',
                     lambda: any(KDT_PROMPT in text for _, text in self.accessible_texts()))
            page.type('nosuch.kdt')
            self.assertEqual(page.finished(), [0, None])
            texts = wait_for('the end in the accessibility tree', lambda: (
                lambda texts: any('[const2dbf ended, exit code 0]' in text for _, text in texts)
                and texts)(self.accessible_texts()))
        finally:
            DRIVER.execute_cdp_cmd('Accessibility.disable', {})
        said = [text for role, text in texts if role == 'StaticText']
        # As on the screen: the prompt with the answer typed, then the message.
        self.assertIn(KDT_PROMPT + ' nosuch.kdt', said)
        self.assertIn('nosuch.kdt FILE NOT FOUND OR UNABLE TO OPEN', said)
        self.assertIn('[const2dbf ended, exit code 0]', said)
        # The log is live (a screen reader says what is added to it), and
        # so is the status line.
        live = page.js('''
return ['log', 'status'].map((id) => {
  const e = document.getElementById(id);
  return [e.getAttribute('role'), e.textContent.length > 0];
});''')
        self.assertEqual(live, [['log', True], ['status', True]])
        self.assertIn(('status', ''), texts)
        self.assertIn(('log', 'What the program writes'), texts)

    def axe(self):
        """axe-core's rules on the page as it is: the violations, as text."""
        with open(os.path.join(MODULES, 'axe-core', 'axe.min.js')) as f:
            DRIVER.execute_script(f.read())
        result = DRIVER.execute_async_script(
            'const done = arguments[arguments.length - 1];'
            'axe.run(document).then((r) => done(r.violations.map((v) =>'
            '  v.id + ": " + v.nodes.map((n) => n.target.join(" ")).join(", "))),'
            '  (e) => done(["axe failed: " + e]));')
        return result

    def test_no_accessibility_violation_in_light_dark_or_with_a_print(self):
        page = self.open()
        page.wait_prompt(KDT_PROMPT, runs=1)
        self.assertEqual(self.axe(), [])
        page.add_files(os.path.join(SAMPLES, 'sample.pcx'))
        self.print_on_page(page, 'pcxlaser', 2)
        wait_for('the preview', lambda: page.js('return toolsetPage.preview'))
        # The print's files are marked as existing only here.
        wait_for('the marks', lambda: DRIVER.find_elements(By.CSS_SELECTOR, '#files tr.unsaved'))
        self.assertEqual(self.axe(), [])
        # A question of the page's own: the dialog alone is open to the user.
        DRIVER.find_element(By.ID, 'remove-all').click()
        page.asked()
        self.assertEqual(self.axe(), [])
        self.assertEqual(page.focused(), 'ask-yes')
        page.keys(Keys.ESCAPE)
        wait_for('the dialog closed', lambda: not page.js('return document.getElementById("ask").open'))
        self.assertEqual(len(page.listing()), 3)
        DRIVER.execute_cdp_cmd('Emulation.setEmulatedMedia', {
            'features': [{'name': 'prefers-color-scheme', 'value': 'dark'}]})
        try:
            self.assertEqual(self.axe(), [])
            # The dark scheme follows the system's.
            background = page.js('return getComputedStyle(document.body).backgroundColor')
            shade = [int(part) for part in background[background.index('(') + 1:-1].split(',')[:3]]
            self.assertLess(sum(shade), 3 * 64, background)
        finally:
            DRIVER.execute_cdp_cmd('Emulation.setEmulatedMedia', {'features': []})

    def test_phone_screens_lay_out_without_sideways_scrolling(self):
        try:
            for width, height in [(390, 844), (320, 640)]:
                with self.subTest(width=width):
                    DRIVER.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
                        'width': width, 'height': height, 'deviceScaleFactor': 2, 'mobile': True})
                    DRIVER.execute_cdp_cmd('Emulation.setTouchEmulationEnabled',
                                           {'enabled': True, 'maxTouchPoints': 5})
                    page = self.open()
                    page.wait_prompt(KDT_PROMPT, runs=1)
                    layout = page.js('''
const box = (id) => document.getElementById(id).getBoundingClientRect();
const screen = document.querySelector('#terminal .xterm-screen').getBoundingClientRect();
return {scroll: document.documentElement.scrollWidth, view: document.documentElement.clientWidth,
        right: ['stop', 'again', 'samples', 'pick-label', 'terminal'].map((id) => box(id).right),
        screen: screen.right, terminal: box('terminal').right, cols: toolsetPage.term.cols};''')
                    # Nothing moved as the page came up (the terminal's box
                    # is there before the terminal).
                    shift = DRIVER.execute_async_script('''
const done = arguments[arguments.length - 1];
let total = 0;
new PerformanceObserver((list) => {
  for (const entry of list.getEntries()) if (!entry.hadRecentInput) total += entry.value;
}).observe({type: 'layout-shift', buffered: true});
requestAnimationFrame(() => requestAnimationFrame(() => done(total)));''')
                    self.assertLess(shift, 0.01)
                    self.assertLessEqual(layout['scroll'], layout['view'])
                    for right in layout['right']:
                        self.assertLessEqual(right, layout['view'])
                    self.assertLessEqual(layout['screen'], layout['terminal'])
                    self.assertLess(layout['cols'], 80)
                    # A tap on the terminal, and a phone's keyboard: text that
                    # comes as input, not as key presses, then its Enter key.
                    x, y = page.js('const r = document.getElementById("terminal")'
                                   '.getBoundingClientRect(); return [r.x + r.width / 2, r.y + 20]')
                    for kind in ['touchStart', 'touchEnd']:
                        DRIVER.execute_cdp_cmd('Input.dispatchTouchEvent', {
                            'type': kind, 'touchPoints': [{'x': x, 'y': y}] if kind == 'touchStart' else []})
                    page.wait_focus('terminal')
                    DRIVER.execute_cdp_cmd('Input.insertText', {'text': 'nosuch.kdt'})
                    for kind in ['keyDown', 'keyUp']:
                        DRIVER.execute_cdp_cmd('Input.dispatchKeyEvent', {
                            'type': kind, 'key': 'Enter', 'code': 'Enter', 'windowsVirtualKeyCode': 13,
                            'text': '\r' if kind == 'keyDown' else ''})
                    self.assertEqual(page.finished(), [0, None])
                    self.assertEqual(page.console(), b'NAME OF PLIX CONSTANTS FILE TO CONVERT? '
                                                     b'nosuch.kdt FILE NOT FOUND OR UNABLE TO OPEN\r\n')
                    # A print's preview, below the terminal on a phone, is
                    # brought into view.
                    page.add_files(os.path.join(SAMPLES, 'sample.pcx'))
                    self.print_on_page(page, 'pcxdot', 2)
                    seen = wait_for('the preview in view', lambda: page.js('''
const box = document.getElementById('preview-panel').getBoundingClientRect();
return box.height > 0 && box.top < innerHeight && box.bottom > 0 && [box.top, innerHeight];'''))
                    self.assertGreaterEqual(seen[0], 0)
        finally:
            DRIVER.execute_cdp_cmd('Emulation.setTouchEmulationEnabled', {'enabled': False})
            DRIVER.execute_cdp_cmd('Emulation.clearDeviceMetricsOverride', {})

    # ---- Clean state from run to run.

    def test_every_run_starts_without_an_earlier_print(self):
        page = self.open()
        page.wait_prompt(KDT_PROMPT, runs=1)
        page.add_files(os.path.join(SAMPLES, 'sample.pcx'))
        self.print_on_page(page, 'pcxlaser', 2)
        shown = lambda: page.js(
            'return ["preview-panel", "download-prn", "download-png", "print", "preview-image"]'
            '.filter((id) => document.getElementById(id).getClientRects().length > 0)'
            '.concat(document.getElementById("print-image").hasAttribute("src") ? ["print-image"] : [])')
        self.assertEqual(shown(), ['preview-panel', 'download-prn', 'download-png', 'print',
                                   'preview-image', 'print-image'])
        # A run starts: nothing of the print is left.
        page.choose('pcxlaser')
        page.wait_prompt(PCX_PROMPT, runs=3)
        self.assertEqual(shown(), [])
        # A print refused by the preview (nothing sent): only its message.
        page.type('sample.pcx')
        page.wait_prompt(READY_PROMPT)
        page.control('c')
        self.assertEqual(page.finished(), [255, None])
        self.assertEqual(shown(), ['preview-panel'])
        self.assertIn('is empty', DRIVER.find_element(By.ID, 'preview-message').text)
        # Printing now prints no picture of the earlier print.
        os.makedirs(self.scratch(''), exist_ok=True)
        self.assertEqual(printed_pdf('A4', self.scratch(''))[1], [])
        # Nothing was sent: no file for it; the first print's stay.
        self.assertIsNone(page.folder_bytes('sample-pcxlaser-stopped.prn'))
        self.assertIsNotNone(page.folder_bytes('sample-pcxlaser.prn'))
        self.assertIsNotNone(page.folder_bytes('sample-pcxlaser.png'))
        # The disabled Stop looks disabled.
        self.assertLess(float(page.js('return getComputedStyle(document.getElementById("stop")).opacity')), 1)
        # The table checker shows no earlier preview either.
        self.print_on_page(page, 'pcxlaser', 4)
        self.assertEqual(shown(), ['preview-panel', 'download-prn', 'download-png', 'print',
                                   'preview-image', 'print-image'])
        DRIVER.find_element(By.CSS_SELECTOR, 'button[data-program="dbfcheck"]').click()
        self.assertEqual(shown(), [])

    def test_a_replaced_run_says_only_that_it_ended(self):
        page = self.open('#pcxdot')
        page.wait_prompt(PCX_PROMPT, runs=1)
        page.choose('const2dbf')
        page.wait_prompt(KDT_PROMPT, runs=2)
        self.assertIn('[pcxdot ended]', page.screen())
        self.assertNotIn('Ctrl-C', page.screen())
        # A print's run is done once its (empty) preview is made.
        self.assertEqual(wait_for('the end of the first run', lambda: page.js(
            'return toolsetPage.runs[0].code')), 255)
        # The empty folder says what to do first, and stops saying it.
        note = DRIVER.find_element(By.ID, 'no-files')
        self.assertTrue(note.is_displayed())
        self.assertIn('first', note.text)
        page.add_files(os.path.join(SAMPLES, 'sample.kdt'))
        wait_for('the note gone', lambda: not note.is_displayed())

    # ---- An app: installable, a strict policy, warnings and hints.

    def take_log(self):
        """The browser's messages so far, which tearDown then no longer sees."""
        return [entry['message'] for entry in DRIVER.get_log('browser')]

    def test_installable_with_a_strict_content_security_policy(self):
        page = self.open()
        page.wait_prompt(KDT_PROMPT, runs=1)
        self.assertEqual(DRIVER.execute_cdp_cmd('Page.getInstallabilityErrors', {}),
                         {'installabilityErrors': []})
        manifest = DRIVER.execute_cdp_cmd('Page.getAppManifest', {})
        self.assertEqual(manifest['errors'], [])
        policy = page.js('return document.querySelector(\'meta[http-equiv="Content-Security-Policy"]\').content')
        directives = dict((part.split()[0], part.split()[1:]) for part in policy.split(';') if part.strip())
        self.assertEqual(directives['default-src'], ["'none'"])
        for sources in directives.values():
            for source in sources:
                self.assertNotIn(source, ["'unsafe-inline'", "'unsafe-eval'", '*', 'data:', 'http:', 'https:'])
                self.assertFalse(source.startswith('http'), source)
        # The browser holds the page to it: no inline script, no style
        # attribute's rules, nothing from another origin.
        refused = DRIVER.execute_async_script('''
const done = arguments[arguments.length - 1];
const script = document.createElement('script');
script.textContent = 'window.inlineRan = true;';
document.head.appendChild(script);
const styled = document.createElement('p');
styled.setAttribute('style', 'color: rgb(1, 2, 3)');
document.body.appendChild(styled);
const colour = getComputedStyle(styled).color;
styled.remove();
fetch('http://127.0.0.2:9/').then(() => done([window.inlineRan, colour, 'fetched']),
                                  () => done([window.inlineRan || false, colour, 'refused']));''')
        self.assertEqual(refused[0], False)
        self.assertNotEqual(refused[1], 'rgb(1, 2, 3)')
        self.assertEqual(refused[2], 'refused')
        kinds = wait_for('the violations', lambda: page.js(
            'return cspViolations.length >= 3 && cspViolations.map((v) => v.effectiveDirective)'))
        self.assertEqual(sorted(kinds), ['connect-src', 'script-src-elem', 'style-src-attr'])
        page.js('cspViolations.length = 0')
        self.assertTrue(all('Content Security Policy' in message or '127.0.0.2' in message
                            for message in self.take_log()))

    def test_leaving_warns_while_files_are_neither_kept_nor_downloaded(self):
        warns = lambda: page.js('''
const leaving = new Event('beforeunload', {cancelable: true});
window.dispatchEvent(leaving);
return leaving.defaultPrevented;''')
        # Where the browser keeps nothing (a private window), and where it
        # keeps the folder.
        for query in ['?nostorage', '?fresh']:
            with self.subTest(query=query):
                page = self.open(query=query)
                page.wait_prompt(KDT_PROMPT, runs=1)
                # The user's own files are on the user's disk already.
                page.add_files(os.path.join(SAMPLES, 'sample.kdt'))
                self.assertFalse(warns())
                page.type('sample.kdt')
                page.wait_prompt(DBF_SAVE_PROMPT)
                page.type('made.dbf')
                self.assertEqual(page.finished(), [0, None])
                note = DRIVER.find_element(By.ID, 'kept').text
                if query == '?nostorage':
                    self.assertIn('closing or reloading the tab empties the folder', note)
                    self.assertTrue(warns())
                    page.download_from_folder('made.dbf')
                    self.assertFalse(warns())
                else:
                    self.assertIn('a reload, a closed tab or a restart finds them', note)
                    wait_for('the folder kept', lambda: page.js('return toolsetPage.kept'))
                    self.assertFalse(warns())

    def test_opened_as_a_file_says_how_to_serve_it(self):
        DRIVER.get('about:blank')
        DRIVER.get('file://' + os.path.join(DIST, 'index.html'))
        status = wait_for('the message', lambda: 'serve' in DRIVER.find_element(By.ID, 'status').text
                          and DRIVER.find_element(By.ID, 'status').text)
        self.assertIn('scripts/web serve', status)
        self.assertIn('http://', status)
        self.assertNotIn('fail', status)
        self.assertFalse(DRIVER.find_element(By.CSS_SELECTOR, 'button[data-program="const2dbf"]').is_enabled())
        # The browser's own refusal to read the manifest from the disk is all
        # that it reports.
        for message in self.take_log():
            self.assertIn('manifest', message)

    # ---- Fast on a phone: what the server sends, what the page blocks on.

    def test_server_sends_compressed_files_with_validators(self):
        # web/serve.py itself, as scripts/web serve runs it: no test hooks.
        server = serve.make_server(DIST)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        origin = 'http://127.0.0.1:%d/' % server.server_port

        def get(name, **headers):
            request = urllib.request.Request(origin + name, headers=headers)
            try:
                with urllib.request.urlopen(request, timeout=WAIT_S) as response:
                    return response.status, response.headers, response.read()
            except urllib.error.HTTPError as error:
                return error.code, error.headers, error.read()
        cases = [('', 'index.html', 'text/html', True), ('app.js', 'app.js', 'text/javascript', True),
                 ('const2dbf.wasm', 'const2dbf.wasm', 'application/wasm', True),
                 ('manifest.webmanifest', 'manifest.webmanifest', 'application/manifest+json', True),
                 ('icon-192.png', 'icon-192.png', 'image/png', False)]
        for name, path, kind, compressed in cases:
            with self.subTest(name=name):
                whole = read(os.path.join(DIST, path))
                status, headers, body = get(name, **{'Accept-Encoding': 'gzip, deflate'})
                self.assertEqual(status, 200)
                self.assertTrue(headers['Content-Type'].startswith(kind), headers['Content-Type'])
                self.assertEqual(headers['Cache-Control'], 'no-cache')
                self.assertEqual(headers.get('Content-Encoding'), 'gzip' if compressed else None)
                self.assertEqual(gzip.decompress(body) if compressed else body, whole)
                if compressed:
                    self.assertLess(len(body), len(whole))
                # Asked again with its validator: not sent again.
                status, _, body = get(name, **{'If-None-Match': headers['ETag']})
                self.assertEqual((status, body), (304, b''))
                # A client that takes no compression gets the file itself.
                status, headers, body = get(name)
                self.assertEqual((status, headers.get('Content-Encoding'), body), (200, None, whole))
        self.assertEqual(get('nosuch.js')[0], 404)
        # Nothing outside the folder: the README is two folders up from it.
        self.assertEqual(get('%2e%2e/%2e%2e/README.md')[0], 404)
        # Nothing in the page waits for a script before it is drawn.
        self.open()
        blocking = [e.get_attribute('src') for e in DRIVER.find_elements(By.CSS_SELECTOR, 'script')
                    if e.get_attribute('defer') is None and e.get_attribute('async') is None]
        self.assertEqual(blocking, [])

if __name__ == '__main__':
    if len(sys.argv) < 5:
        raise SystemExit('usage: page_test.py DIST BUILD WORK MODULES [unittest options]')
    DIST, BUILD, WORK, MODULES = (os.path.abspath(a) for a in sys.argv[1:5])
    del sys.argv[1:5]
    unittest.main(verbosity=2)
